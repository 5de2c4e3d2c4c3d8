#include "bilan/commande.h"

#include "bilan/classe.h"
#include "bilan/csv.h"
#include "bilan/html.h"
#include "game/erreurs.h"
#include "players/dossiereleves.h"
#include "players/fiche.h"
#include "version.h"

#include <QCommandLineParser>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace {

const QString kNom = QStringLiteral("complements-bilan");
const QString kFichierCsv = QStringLiteral("bilan.csv");
const QString kFichierHtml = QStringLiteral("bilan.html");

constexpr char kAide[] = R"(Utilisation : complements-bilan [options] [dossier]

Établit le bilan d'une classe à partir des fiches des élèves du jeu Compléments :
  bilan.csv   une ligne par partie enregistrée, à ouvrir dans un tableur ;
  bilan.html  le tableau de la classe et la courbe des points de chaque élève,
              à ouvrir dans un navigateur.
Un résumé s'affiche à l'écran. Un fichier qui n'est pas une fiche valide est
signalé et laissé de côté.

Argument :
  dossier                le dossier des fiches, jamais modifié ; par défaut
                         celui du jeu : la clé « dossier » de
                         /etc/xdg/complements/complements.conf, sinon
                         ./Eleve/KAVRO/.

Options :
  -o, --output DOSSIER   écrit le bilan dans ce dossier (par défaut le dossier
                         courant), qui ne peut pas être le dossier des fiches.
  -h, --help             affiche cette aide.
  -v, --version          affiche la version.

Codes de retour : 0 bilan écrit ; 1 aucune fiche lue ou bilan impossible à
écrire ; 2 commande mal écrite.
)";

QString pluriel(qsizetype nombre, const QString& un, const QString& plusieurs)
{
    return QString::number(nombre) + u' ' + (nombre == 1 ? un : plusieurs);
}

int echouer(QTextStream& erreurs, int code, const QString& message)
{
    erreurs << kNom << QStringLiteral(" : ") << message << Qt::endl;
    if (code == kSortieUsage)
        erreurs << QStringLiteral("Pour l'aide : %1 --help").arg(kNom) << Qt::endl;
    return code;
}

// Where a path leads once every link is followed, for a path that need not exist yet.
QString cheminReel(const QString& chemin)
{
    QFileInfo existant(QDir::cleanPath(QDir::current().absoluteFilePath(chemin)));
    QStringList reste;
    while (!existant.exists() && !existant.isRoot()) {
        reste.prepend(existant.fileName());
        existant = QFileInfo(existant.absolutePath());
    }
    QString reel = existant.canonicalFilePath();
    if (reel.isEmpty())
        reel = existant.absoluteFilePath();
    for (const QString& partie : std::as_const(reste))
        reel += u'/' + partie;
    return QDir::cleanPath(reel);
}

// Writing there would put files, or a folder, among the pupils' records.
bool dansLeDossier(const QString& chemin, const QString& dossier)
{
    const QString reel = cheminReel(chemin);
    QString racine = cheminReel(dossier);
    if (reel == racine)
        return true;
    if (!racine.endsWith(u'/'))
        racine += u'/';
    return reel.startsWith(racine);
}

QString raisonEcriture(const QSaveFile& fichier, const QString& chemin)
{
    if (QFileInfo(chemin).isDir())
        return QStringLiteral("un dossier porte ce nom");
    switch (fichier.error()) {
    case QFileDevice::PermissionsError:
        return QStringLiteral("permission refusée");
    case QFileDevice::WriteError:
        return QStringLiteral("erreur d'écriture, le disque est peut-être plein");
    case QFileDevice::OpenError:
        if (!QFileInfo(QFileInfo(chemin).absolutePath()).isWritable())
            return QStringLiteral("permission refusée");
        return QStringLiteral("le fichier ne peut pas être créé");
    default:
        return QStringLiteral("erreur du système");
    }
}

// Replaces the file whole or leaves the old one as it was.
bool ecrire(const QString& chemin, const QByteArray& octets, QString& raison)
{
    QSaveFile fichier(chemin);
    if (fichier.open(QIODevice::WriteOnly) && fichier.write(octets) == octets.size() &&
        fichier.commit())
        return true;
    raison = raisonEcriture(fichier, chemin);
    return false;
}

void resumer(QTextStream& sortie, const Classe& classe)
{
    qsizetype parties = 0;
    qsizetype sansDate = 0;
    for (const Eleve& eleve : classe.eleves) {
        parties += eleve.parties.size();
        for (const Partie& partie : eleve.parties)
            sansDate += partie.date ? 0 : 1;
    }
    sortie << QStringLiteral("Bilan de la classe : %1, %2.")
                  .arg(pluriel(classe.eleves.size(), QStringLiteral("élève"),
                               QStringLiteral("élèves")),
                       pluriel(parties, QStringLiteral("partie enregistrée"),
                               QStringLiteral("parties enregistrées")))
           << Qt::endl;
    if (sansDate > 0)
        sortie << QStringLiteral("Date non reconnue, gardée telle quelle et placée après les "
                                 "autres parties de l'élève : %1.")
                      .arg(pluriel(sansDate, QStringLiteral("partie"), QStringLiteral("parties")))
               << Qt::endl;
    if (!classe.illisibles.isEmpty()) {
        sortie << (classe.illisibles.size() == 1
                       ? QStringLiteral("1 fichier non lu :")
                       : QStringLiteral("%1 fichiers non lus :").arg(classe.illisibles.size()))
               << Qt::endl;
        for (const FicheIllisible& fiche : classe.illisibles)
            sortie << QStringLiteral("  - ") << fiche.raison << Qt::endl;
    }
}

} // namespace

int lancerBilan(const QStringList& arguments, const QLocale& locale, const QDate& jour,
                QTextStream& sortie, QTextStream& erreurs)
{
    QCommandLineParser analyseur;
    const QCommandLineOption aide(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption dossierSortie(
        QStringList{QStringLiteral("o"), QStringLiteral("output")}, QString(),
        QStringLiteral("DOSSIER"));
    analyseur.addOptions({aide, version, dossierSortie});
    analyseur.addPositionalArgument(QStringLiteral("dossier"), QString());

    // Qt's own messages are in English: say it again in French.
    if (!analyseur.parse(arguments)) {
        const QStringList inconnues = analyseur.unknownOptionNames();
        if (!inconnues.isEmpty())
            return echouer(erreurs, kSortieUsage,
                           QStringLiteral("option inconnue : %1").arg(inconnues.join(u", ")));
        const QString derniere = arguments.isEmpty() ? QString() : arguments.back();
        if (derniere == QLatin1String("-o") || derniere == QLatin1String("--output"))
            return echouer(erreurs, kSortieUsage,
                           QStringLiteral("l'option --output attend le nom d'un dossier."));
        return echouer(erreurs, kSortieUsage,
                       QStringLiteral("option mal écrite (%1)").arg(analyseur.errorText()));
    }
    if (analyseur.isSet(aide)) {
        sortie << QString::fromUtf8(kAide);
        sortie.flush();
        return kSortieReussie;
    }
    if (analyseur.isSet(version)) {
        sortie << kNom << u' ' << QLatin1String(kVersion) << Qt::endl;
        return kSortieReussie;
    }
    const QStringList positions = analyseur.positionalArguments();
    if (positions.size() > 1)
        return echouer(erreurs, kSortieUsage,
                       QStringLiteral("un seul dossier de fiches à la fois (reçu : %1).")
                           .arg(positions.join(QStringLiteral(", "))));
    const QString dossier =
        positions.isEmpty() ? choisirDossierEleves({}, dossierDuReglage()) : positions.front();
    const QString destination =
        analyseur.isSet(dossierSortie) ? analyseur.value(dossierSortie) : QStringLiteral(".");
    if (dossier.isEmpty() || destination.isEmpty())
        return echouer(erreurs, kSortieUsage, QStringLiteral("un nom de dossier est vide."));
    if (dansLeDossier(destination, dossier))
        return echouer(erreurs, kSortieUsage,
                       QStringLiteral("le bilan ne s'écrit pas dans le dossier des fiches (%1) ; "
                                      "choisissez-en un autre avec --output.")
                           .arg(dossier));

    Classe classe;
    try {
        classe = lireClasse(dossier, locale);
    } catch (const Erreur& erreur) {
        return echouer(erreurs, kSortieEchec, erreur.message());
    }
    if (classe.eleves.isEmpty()) {
        resumer(erreurs, classe);
        return echouer(erreurs, kSortieEchec,
                       QStringLiteral("aucune fiche d'élève lisible dans %1 ; rien n'est écrit.")
                           .arg(dossier));
    }

    if (!QDir().mkpath(destination))
        return echouer(erreurs, kSortieEchec,
                       QStringLiteral("impossible de créer le dossier %1.").arg(destination));
    const QDir sorties(destination);
    const QString cheminCsv = QDir::cleanPath(sorties.absoluteFilePath(kFichierCsv));
    const QString cheminHtml = QDir::cleanPath(sorties.absoluteFilePath(kFichierHtml));
    QString raison;
    if (!ecrire(cheminCsv, bilanCsv(classe), raison))
        return echouer(erreurs, kSortieEchec,
                       QStringLiteral("impossible d'écrire %1 : %2.").arg(cheminCsv, raison));
    if (!ecrire(cheminHtml, bilanHtml(classe, dossier, jour), raison))
        return echouer(erreurs, kSortieEchec,
                       QStringLiteral("impossible d'écrire %1 : %2.").arg(cheminHtml, raison));

    resumer(sortie, classe);
    sortie << QStringLiteral("Bilan écrit : %1 et %2").arg(cheminCsv, cheminHtml) << Qt::endl;
    return kSortieReussie;
}
