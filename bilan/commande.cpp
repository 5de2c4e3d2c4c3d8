/*
 * Carries one run of the report command from its arguments to its exit code. Control goes straight
 * through lancerBilan: parse, answer help or version, settle the separator and folders, refuse a
 * destination inside the records, read the class, then write the CSV and HTML files and print a
 * summary. The order matters: nothing is created on disk until the arguments have been accepted
 * and at least one pupil found. Each refusal goes through echouer, which prints to the error
 * stream and hands back the code to return.
 */
#include "bilan/commande.h"

#include "bilan/classe.h"
#include "bilan/csv.h"
#include "bilan/html.h"
#include "commun/licence.h"
#include "game/erreurs.h"
#include "players/dossiereleves.h"
#include "players/fiche.h"
#include "version.h"

#include <QCommandLineParser>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QTextStream>

namespace {

const QString kNom = QStringLiteral("complements-bilan");
const QString kFichierCsv = QStringLiteral("bilan.csv");
const QString kFichierHtml = QStringLiteral("bilan.html");
const QString kSeparateursAcceptes =
    QStringLiteral("l'option --separateur attend « ; » (point-virgule) ou « , » (virgule).");

// Written by hand in place of the parser's own help, so an option added or renamed in lancerBilan
// must be changed here too. The text is printed as it stands, line breaks and spaces included.
constexpr char kAide[] = R"(Utilisation : complements-bilan [options] [dossier]

Établit le bilan d'une classe à partir des fiches des élèves du jeu Compléments :
  bilan.csv   une ligne par partie enregistrée, à ouvrir dans un tableur ;
  bilan.html  le tableau de la classe et la courbe des points de chaque élève,
              à ouvrir dans un navigateur.
Un résumé s'affiche à l'écran. Un fichier qui n'est pas une fiche valide est
signalé et laissé de côté.

Argument :
  dossier                le dossier des fiches ; il n'est jamais modifié. Par
                         défaut, celui que l'administrateur a choisi pour le jeu
                         (clé dossier de /etc/xdg/complements/complements.conf),
                         sinon ./Eleve/KAVRO/.

Options :
  -o, --output DOSSIER   écrit le bilan dans ce dossier (par défaut le dossier
                         courant), qui ne peut pas être le dossier des fiches.
  -s, --separateur SÉP   sépare les colonnes de bilan.csv par SÉP : « ; » (ou
                         point-virgule) ou « , » (ou virgule). Par défaut « ; »
                         si la langue de l'ordinateur écrit 2,5 (français),
                         « , » sinon, comme l'attend le tableur.
  -h, --help             affiche cette aide.
  -v, --version          affiche la version et la licence.

Codes de retour : 0 bilan écrit ; 1 aucune fiche lue ou bilan impossible à
écrire ; 2 commande mal écrite.
)";

QString pluriel(qsizetype nombre, const QString& un, const QString& plusieurs)
{
    return QString::number(nombre) + u' ' + (nombre == 1 ? un : plusieurs);
}

// Returns `code` unchanged so that a caller can report and leave in one statement. The pointer to
// --help follows usage errors only, since it is no use when a folder or a disk is at fault.
int echouer(QTextStream& erreurs, int code, const QString& message)
{
    erreurs << kNom << QStringLiteral(" : ") << message << Qt::endl;
    if (code == kSortieUsage)
        erreurs << QStringLiteral("Pour l'aide : %1 --help").arg(kNom) << Qt::endl;
    return code;
}

struct DossierParDefaut {
    QString chemin;
    QString reglage; // the settings file it comes from, empty for the built-in default
};

// An administrator may choose the folder of record files for every session, as for the game:
// [General] dossier=... in /etc/xdg/complements/complements.conf. The command line wins.
DossierParDefaut dossierParDefaut()
{
    const QString dossier = dossierDuReglage();
    if (dossier.isEmpty())
        return {kDossierEleves, QString()};
    return {choisirDossierEleves({}, dossier), fichierDuReglage()};
}

// The separator named on the command line, or 0 when the name is none of those accepted.
char separateurNomme(const QString& nom)
{
    if (nom == QLatin1String(";") || nom == QLatin1String("point-virgule"))
        return ';';
    if (nom == QLatin1String(",") || nom == QLatin1String("virgule"))
        return ',';
    return 0;
}

// Where a path leads once every link is followed, for a path that need not exist yet.
QString cheminReel(const QString& chemin)
{
    QFileInfo existant(QDir::cleanPath(QDir::current().absoluteFilePath(chemin)));
    QStringList reste;
    // Climbs to the nearest ancestor that exists, the part whose links can be resolved, and keeps
    // the missing names in order. If only /home/a exists, /home/a/bilan/mai leaves `reste` as
    // bilan, mai; were /home/a a link to /data/a, the result would be /data/a/bilan/mai.
    while (!existant.exists() && !existant.isRoot()) {
        reste.prepend(existant.fileName());
        existant = QFileInfo(existant.absolutePath());
    }
    QString reel = existant.canonicalFilePath();
    if (reel.isEmpty())
        reel = existant.absoluteFilePath();
    for (const QString& partie : std::as_const(reste))
        reel += u'/' + partie;
    // When the existing part is the root, the join above starts with two slashes; cleaning brings
    // them back to one.
    return QDir::cleanPath(reel);
}

// Writing there would put files, or a folder, among the pupils' records.
bool dansLeDossier(const QString& chemin, const QString& dossier)
{
    const QString reel = cheminReel(chemin);
    QString racine = cheminReel(dossier);
    if (reel == racine)
        return true;
    // Without the final slash, a neighbour such as /classe/KAVRO2 would pass for a folder inside
    // /classe/KAVRO. The root already ends with one.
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
        // QSaveFile first creates a temporary file beside the target, so a parent folder closed to
        // writing is enough to make the opening fail.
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
    // The bytes go to a temporary file that commit() renames over the target. A failed opening or
    // a short write stops before commit(), and the destructor then discards the temporary file.
    // `raison` is set on failure only.
    if (fichier.open(QIODevice::WriteOnly) && fichier.write(octets) == octets.size() &&
        fichier.commit())
        return true;
    raison = raisonEcriture(fichier, chemin);
    return false;
}

// Lines for waiting games, unknown dates and unread files appear only when there are some.
// lancerBilan sends this to the output on success, and to the error stream when no pupil was
// found, so that the list of unread files helps explain the failure.
void resumer(QTextStream& sortie, const Classe& classe)
{
    qsizetype parties = 0;
    qsizetype enAttente = 0;
    qsizetype sansDate = 0;
    for (const Eleve& eleve : classe.eleves) {
        parties += eleve.parties.size();
        enAttente += eleve.enAttente.size();
        for (const Partie& partie : eleve.parties)
            sansDate += partie.date ? 0 : 1;
    }
    sortie << QStringLiteral("Bilan de la classe : %1, %2.")
                  .arg(pluriel(classe.eleves.size(), QStringLiteral("élève"),
                               QStringLiteral("élèves")),
                       pluriel(parties, QStringLiteral("partie enregistrée"),
                               QStringLiteral("parties enregistrées")))
           << Qt::endl;
    if (enAttente > 0)
        sortie << QStringLiteral("Jouées mais pas encore inscrites dans la fiche de l'élève "
                                 "(fiche protégée ou serveur injoignable), marquées « en "
                                 "attente » : %1.")
                      .arg(pluriel(enAttente, QStringLiteral("partie"), QStringLiteral("parties")))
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
        // Only the reason is printed, so a message put in `illisibles` must itself say which file
        // or pupil it concerns.
        for (const FicheIllisible& fiche : classe.illisibles)
            sortie << QStringLiteral("  - ") << fiche.raison << Qt::endl;
    }
}

} // namespace

int lancerBilan(const QStringList& arguments, const QLocale& locale, const QDate& jour,
                QTextStream& sortie, QTextStream& erreurs)
{
    // Used with parse() rather than process(), which would print Qt's own message and end the
    // program itself; here errors have to come back as an exit code.
    QCommandLineParser analyseur;
    const QCommandLineOption aide(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption dossierSortie(
        QStringList{QStringLiteral("o"), QStringLiteral("output")}, QString(),
        QStringLiteral("DOSSIER"));
    const QCommandLineOption separateur(
        QStringList{QStringLiteral("s"), QStringLiteral("separateur")}, QString(),
        QStringLiteral("SEP"));
    analyseur.addOptions({aide, version, dossierSortie, separateur});
    analyseur.addPositionalArgument(QStringLiteral("dossier"), QString());

    // Qt's own messages are in English: say it again in French.
    if (!analyseur.parse(arguments)) {
        const QStringList inconnues = analyseur.unknownOptionNames();
        if (!inconnues.isEmpty())
            return echouer(erreurs, kSortieUsage,
                           QStringLiteral("option inconnue : %1").arg(inconnues.join(u", ")));
        // An option that takes a value swallows the next argument, so a value can be missing only
        // at the end of the line, as in `complements-bilan -o`. The last argument therefore tells
        // which option lacks one.
        const QString derniere = arguments.isEmpty() ? QString() : arguments.back();
        if (derniere == QLatin1String("-o") || derniere == QLatin1String("--output"))
            return echouer(erreurs, kSortieUsage,
                           QStringLiteral("l'option --output attend le nom d'un dossier."));
        if (derniere == QLatin1String("-s") || derniere == QLatin1String("--separateur"))
            return echouer(erreurs, kSortieUsage, kSeparateursAcceptes);
        return echouer(erreurs, kSortieUsage,
                       QStringLiteral("option mal écrite (%1)").arg(analyseur.errorText()));
    }
    // Help wins over version, and both are answered before the folders are looked at, so extra
    // folder names do not matter here.
    if (analyseur.isSet(aide)) {
        sortie << QString::fromUtf8(kAide);
        sortie.flush();
        return kSortieReussie;
    }
    if (analyseur.isSet(version)) {
        sortie << kNom << u' ' << QLatin1String(kVersion) << u'\n'
               << QString::fromUtf8(kMentionLicence);
        sortie.flush();
        return kSortieReussie;
    }
    const QStringList positions = analyseur.positionalArguments();
    if (positions.size() > 1)
        return echouer(erreurs, kSortieUsage,
                       QStringLiteral("un seul dossier de fiches à la fois (reçu : %1).")
                           .arg(positions.join(QStringLiteral(", "))));
    // The locale's default holds unless the option is given; a given but unknown value is an
    // error, not a return to the default.
    char separation = separateurCsv(locale);
    if (analyseur.isSet(separateur)) {
        separation = separateurNomme(analyseur.value(separateur));
        if (separation == 0)
            return echouer(erreurs, kSortieUsage, kSeparateursAcceptes);
    }
    // The administrator's setting is looked up only when no folder was typed. A typed folder
    // leaves `reglage` empty, and the error message below then does not mention the setting.
    const DossierParDefaut parDefaut =
        positions.isEmpty() ? dossierParDefaut() : DossierParDefaut{positions.front(), QString()};
    const QString& dossier = parDefaut.chemin;
    const QString destination =
        analyseur.isSet(dossierSortie) ? analyseur.value(dossierSortie) : QStringLiteral(".");
    // An empty folder name must stop here: lireClasse would add a slash to it and read the root of
    // the file system.
    if (dossier.isEmpty() || destination.isEmpty())
        return echouer(erreurs, kSortieUsage, QStringLiteral("un nom de dossier est vide."));
    // Checked before mkpath(), which could otherwise create a new folder among the records.
    if (dansLeDossier(destination, dossier))
        return echouer(erreurs, kSortieUsage,
                       QStringLiteral("le bilan ne s'écrit pas dans le dossier des fiches (%1) ; "
                                      "choisissez-en un autre avec --output.")
                           .arg(dossier));

    Classe classe;
    try {
        classe = lireClasse(dossier, locale);
    } catch (const Erreur& erreur) {
        // A folder nobody typed must say where it comes from, or the teacher cannot fix it.
        QString message = erreur.message();
        if (!parDefaut.reglage.isEmpty())
            message += QStringLiteral(" Ce dossier est celui du réglage de l'administrateur (clé "
                                      "dossier de %1).")
                           .arg(parDefaut.reglage);
        return echouer(erreurs, kSortieEchec, message);
    }
    // A pupil known only from the journal counts, so a class with nothing but waiting games still
    // gets its report.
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
    // Absolute paths, so that messages show where the files are even when the destination is the
    // default current folder.
    const QString cheminCsv = QDir::cleanPath(sorties.absoluteFilePath(kFichierCsv));
    const QString cheminHtml = QDir::cleanPath(sorties.absoluteFilePath(kFichierHtml));
    QString raison;
    if (!ecrire(cheminCsv, bilanCsv(classe, separation), raison))
        return echouer(erreurs, kSortieEchec,
                       QStringLiteral("impossible d'écrire %1 : %2.").arg(cheminCsv, raison));
    // The files are replaced one after the other: when this one fails, the new CSV is already in
    // place and the exit code still reports a failure.
    if (!ecrire(cheminHtml, bilanHtml(classe, dossier, jour), raison))
        return echouer(erreurs, kSortieEchec,
                       QStringLiteral("impossible d'écrire %1 : %2.").arg(cheminHtml, raison));

    resumer(sortie, classe);
    sortie << QStringLiteral("Bilan écrit : %1 et %2").arg(cheminCsv, cheminHtml) << Qt::endl;
    return kSortieReussie;
}
