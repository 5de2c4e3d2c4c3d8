/*
 * Turns the raw argument list into a decision: play with a chosen records folder, or stop with an
 * exit code. Parsing failures come first, then help, version, stray words and an empty folder
 * name, so an earlier case hides the later ones. Text asked for goes to `sortie` with code 0,
 * complaints go to `erreurs` with code 2. Nothing here exits the process; the caller acts on the
 * returned structure.
 */
#include "app/lignecommande.h"

#include "commun/licence.h"
#include "players/dossiereleves.h"
#include "version.h"

#include <QCommandLineParser>
#include <QTextStream>

namespace {

const QString kNom = QStringLiteral("complements");
// The help text below spells this code out as a digit, so the two must change together.
constexpr int kSortieUsage = 2;

constexpr char kAide[] = R"(Utilisation : complements [--dossier DOSSIER]

Jeu de calcul pour l'école primaire : trouver la différence entre deux nombres
par compléments successifs.

Options :
  --dossier DOSSIER   range et lit les fiches des élèves dans DOSSIER.
                      Sans cette option : le dossier donné par la clé
                      « dossier » de la section [General] du fichier
                      /etc/xdg/complements/complements.conf (réglage de
                      l'administrateur pour tout l'ordinateur), sinon
                      ./Eleve/KAVRO/ sous le dossier courant.
  -h, --help          affiche cette aide.
  -v, --version       affiche la version et la licence.

Codes de retour : 0 jeu fermé normalement ; 2 commande mal écrite.
)";

// Qt's own options, which QApplication takes out of the command line itself: they pass.
const QStringList kOptionsQtAvecValeur = {
    QStringLiteral("platform"),        QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"),   QStringLiteral("plugin"),
    QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
    QStringLiteral("qwindowtitle"),    QStringLiteral("style"),
    QStringLiteral("stylesheet"),      QStringLiteral("session"),
    QStringLiteral("display"),         QStringLiteral("geometry")};
const QStringList kOptionsQtSansValeur = {QStringLiteral("reverse"), QStringLiteral("widgetcount")};

// Each refusal returns through here, so a usage error carries `jouer` false and an empty folder.
LigneCommande echouer(QTextStream& erreurs, const QString& message)
{
    erreurs << kNom << QStringLiteral(" : ") << message << Qt::endl;
    erreurs << QStringLiteral("Pour l'aide : %1 --help").arg(kNom) << Qt::endl;
    return {false, kSortieUsage, {}};
}

} // namespace

LigneCommande lireLigneCommande(const QStringList& arguments, const QString& reglage,
                                QTextStream& sortie, QTextStream& erreurs)
{
    QCommandLineParser analyseur;
    // Qt writes its own options with one dash ("-style fusion").
    analyseur.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption aide(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption dossier(QStringLiteral("dossier"), QString(),
                                     QStringLiteral("DOSSIER"));
    analyseur.addOptions({aide, version, dossier});
    // Declared only so that parsing accepts them; their values are never read here. Taking a value
    // matters: in "-style fusion", "fusion" would otherwise count as a stray word and be refused
    // below.
    for (const QString& nom : kOptionsQtAvecValeur)
        analyseur.addOption(QCommandLineOption(nom, QString(), QStringLiteral("valeur")));
    for (const QString& nom : kOptionsQtSansValeur)
        analyseur.addOption(QCommandLineOption(nom));

    // Qt's own messages are in English: say it again in French.
    if (!analyseur.parse(arguments)) {
        const QStringList inconnues = analyseur.unknownOptionNames();
        if (!inconnues.isEmpty())
            return echouer(erreurs,
                           QStringLiteral("option inconnue : %1").arg(inconnues.join(u", ")));
        // An option lacks its value only when nothing follows it, so looking at the last argument
        // is enough: "complements --dossier" ends here, while "--dossier --help" takes "--help" as
        // the folder's name.
        const QString derniere = arguments.isEmpty() ? QString() : arguments.back();
        if (derniere == QLatin1String("--dossier") || derniere == QLatin1String("-dossier"))
            return echouer(erreurs,
                           QStringLiteral("l'option --dossier attend le nom d'un dossier."));
        return echouer(erreurs, QStringLiteral("option mal écrite (%1)").arg(derniere));
    }
    // Tested before stray words, so "--help abc" still prints the help and returns 0.
    if (analyseur.isSet(aide)) {
        sortie << QString::fromUtf8(kAide);
        sortie.flush();
        return {false, 0, {}};
    }
    if (analyseur.isSet(version)) {
        sortie << kNom << u' ' << QLatin1String(kVersion) << u'\n'
               << QString::fromUtf8(kMentionLicence);
        sortie.flush();
        return {false, 0, {}};
    }
    if (!analyseur.positionalArguments().isEmpty())
        return echouer(erreurs, QStringLiteral("argument inattendu : %1")
                                    .arg(analyseur.positionalArguments().join(u' ')));
    // An explicit empty name, as in "--dossier=", is refused here because the call below could not
    // tell it from an absent option.
    if (analyseur.isSet(dossier) && analyseur.value(dossier).isEmpty())
        return echouer(erreurs, QStringLiteral("le nom du dossier donné à --dossier est vide."));
    // The value is empty when the option was not given; `choisirDossierEleves` then has `reglage`
    // to choose from.
    return {true, 0, choisirDossierEleves(analyseur.value(dossier), reglage)};
}
