/*
 * Reads a teacher's command line, checks it, runs one command on the folder of pupils' records and
 * answers in French. lancerClasse does the checking, against kCommandes, so a badly written
 * command returns kClasseUsage before an ActionsClasse is built or the folder chosen. It then
 * builds the ActionsClasse, sets how long it may wait and passes it to executer, which relies on
 * those checks and lets the rules' errors fly. The two catch clauses of lancerClasse turn them
 * into a message and kClasseRefusee. dossierDeLaFenetre is the separate, earlier question of
 * whether the arguments name no command at all.
 */
#include "classe/commande.h"

#include "classe/fenetre/etat.h"
#include "commun/licence.h"
#include "game/erreurs.h"
#include "game/niveaux.h"
#include "players/actionsclasse.h"
#include "players/dossiereleves.h"
#include "players/liste.h"
#include "players/nomfiche.h"
#include "players/sauvegarde.h"
#include "version.h"

#include <QCommandLineParser>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <chrono>

namespace {

// Stands before error messages and the version, and in the command suggested after a restore,
// which is meant to be typed as shown.
const QString kNom = QStringLiteral("complements-classe");

// Printed as it stands, through fromUtf8 because of its accents. Nothing ties it to the code: a
// command added to kCommandes or an option added in lancerClasse has to be described here by hand,
// and the top level written here as 8 has to follow kNiveauMax.
constexpr char kAide[] = R"(Utilisation : complements-classe [--dossier DOSSIER]
              complements-classe [options] COMMANDE [arguments]

Sans commande, ouvre la fenêtre « La classe » : une ligne par élève, mise à
jour toute seule, et les gestes ci-dessous depuis ses menus.

Les gestes de l'enseignant sur le dossier de la classe du jeu Compléments, chacun
fait en tenant la fiche de l'élève comme un poste la tient : aucune partie et
aucun changement ne se perd. Si un poste tient l'élève, la commande est refusée
et dit lequel et depuis quand (« Ana joue sur poste07 depuis 10 h 02 »).

Commandes :
  etat                    la classe en un coup d'œil, une ligne par élève, les
                          champs séparés par des tabulations : nom, niveau,
                          parties, parties de la semaine, date et points de la
                          dernière partie, verrou (libre, en-pose, joue,
                          abandonne, arrete), poste, depuis (UTC), parties en
                          attente dans la classe puis sur cet ordinateur, fiche
                          (ordinaire, gelee, illisible, lien, absente), pourquoi
                          le serveur ne garderait pas le nom.
  niveau NOM N            met l'élève au niveau N (de 1 à 8).
  note NOM TEXTE          ajoute la ligne « Note : TEXTE » à la fiche ; le jeu
                          la garde et le bilan ne la compte pas comme une partie.
  versions NOM            les copies de secours de la fiche, une par ligne : le
                          nom que prend restaurer, la date, le niveau, le nombre
                          de parties (séparés par des tabulations).
  restaurer NOM VERSION   remet cette version à la place de la fiche et dit ce
                          qui change ; la fiche remplacée devient la plus récente
                          des copies de secours, ce qui permet de revenir en
                          arrière de la même façon.
  liberer NOM             retire le verrou d'un poste arrêté qui retient l'élève.
  geler NOM, degeler NOM  met la fiche en lecture seule, ou la rouvre : le jeu
                          garde en attente les parties d'une fiche gelée.
  inscrire [FICHIER]      inscrit les noms du fichier (l'entrée standard sans
                          fichier), un par ligne, par les règles du jeu ; les
                          noms refusés sont donnés avec leur raison.
  archiver NOM            range la fiche de l'élève, ses copies de secours et
                          ses parties en attente dans le dossier caché .archives.
  desarchiver NOM         la remet dans la classe.
  preparer DOSSIER --groupe GROUPE
                          crée le dossier des fiches d'une classe pour le groupe
                          GROUPE (à lancer en administrateur).

Options :
  --dossier DOSSIER       le dossier des fiches. Par défaut, celui que
                          l'administrateur a choisi pour le jeu (clé dossier de
                          /etc/xdg/complements/complements.conf), sinon
                          ./Eleve/KAVRO/.
  --attendre SECONDES     si un poste tient l'élève, attend au plus SECONDES
                          qu'il la laisse, au lieu de refuser.
  --forcer                avec liberer : retire aussi le verrou d'un poste en
                          marche ; sa partie en cours attendra dans le journal.
  --groupe GROUPE         avec preparer : le groupe des comptes des élèves.
  -h, --help              affiche cette aide.
  -v, --version           affiche la version et la licence.

Codes de retour : 0 fait ; 1 refusé (la raison est écrite) ; 2 commande mal
écrite.
)";

// Writes the message after the program's name and gives back the code it received, so that a
// caller can report and leave in a single return. Only kClasseUsage adds the pointer to --help: a
// refusal by the rules is not a mistake in the writing.
int echouer(QTextStream& erreurs, int code, const QString& message)
{
    erreurs << kNom << QStringLiteral(" : ") << message << Qt::endl;
    if (code == kClasseUsage)
        erreurs << QStringLiteral("Pour l'aide : %1 --help").arg(kNom) << Qt::endl;
    return code;
}

// One row of the table of commands. lancerClasse compares the number of words after the command
// with `arguments`; `facultatif` lowers the minimum by one, so inscrire, with 1 and true, takes
// none or one, while niveau, with 2 and false, takes exactly two.
struct Commande {
    QString nom;
    int arguments;   // how many follow it
    bool facultatif; // the last one may be left out
};

// A row here is what makes a name acceptable, but executer does the work. Its last branch has no
// test and treats whatever name is left as desarchiver, so a new row needs its own branch above
// that one. preparer is here for the count of its arguments; lancerClasse handles it before
// executer is called.
const Commande kCommandes[] = {
    {QStringLiteral("etat"), 0, false},        {QStringLiteral("niveau"), 2, false},
    {QStringLiteral("note"), 2, false},        {QStringLiteral("versions"), 1, false},
    {QStringLiteral("restaurer"), 2, false},   {QStringLiteral("liberer"), 1, false},
    {QStringLiteral("geler"), 1, false},       {QStringLiteral("degeler"), 1, false},
    {QStringLiteral("inscrire"), 1, true},     {QStringLiteral("archiver"), 1, false},
    {QStringLiteral("desarchiver"), 1, false}, {QStringLiteral("preparer"), 1, false},
};

// Compares exactly, capitals included. The pointer is into the constant table, so it stays valid
// for the whole run; an unknown name gives nullptr, which the caller must test.
const Commande* commandeNommee(const QString& nom)
{
    for (const Commande& commande : kCommandes) {
        if (commande.nom == nom)
            return &commande;
    }
    return nullptr;
}

// Both forms are given whole, since the plural isn't built from the singular: 1 gives "1 partie"
// and 12 gives "12 parties".
QString pluriel(qsizetype nombre, const QString& un, const QString& plusieurs)
{
    // French: 0 and 1 take the singular.
    return QString::number(nombre) + u' ' + (nombre <= 1 ? un : plusieurs);
}

// Begins with a space because lancerClasse appends it directly to the message of an ErreurOccupe.
QString conseilOccupe()
{
    return QStringLiteral(" Pour attendre qu'elle soit libre : --attendre SECONDES ; pour la "
                          "libérer : liberer NOM --forcer.");
}

// Runs the command once its arguments are checked; throws the rules' errors.
int executer(const QString& commande, const QStringList& args, ActionsClasse& classe,
             const QString& dossier, const QString& donnees, QTextStream& entree,
             QTextStream& sortie, QTextStream& erreurs, bool forcer)
{
    // The names are tried in turn and each branch returns. args already has the length kCommandes
    // asks for, so at(0) and at(1) need no check in the branches that use them.
    if (commande == QLatin1String("niveau")) {
        bool ok = false;
        // Only text that isn't a whole number is answered here as a usage mistake. A number
        // outside the range passes this test and reaches changerNiveau unchanged.
        const int niveau = args.at(1).toInt(&ok);
        if (!ok)
            return echouer(erreurs, kClasseUsage,
                           QStringLiteral("le niveau est un nombre de 1 à %1 (reçu : %2).")
                               .arg(kNiveauMax)
                               .arg(args.at(1)));
        // The name returned by nomDeFiche serves for both the change and the answer, so the
        // teacher reads the name that was acted on rather than the one typed.
        const QString nom = classe.nomDeFiche(args.at(0));
        classe.changerNiveau(nom, niveau);
        sortie << QStringLiteral("%1 : niveau %2.").arg(nom).arg(niveau) << Qt::endl;
        return kClasseReussie;
    }
    if (commande == QLatin1String("note")) {
        const QString nom = classe.nomDeFiche(args.at(0));
        classe.ajouterNote(nom, args.at(1));
        sortie << QStringLiteral("Note ajoutée à la fiche de %1.").arg(nom) << Qt::endl;
        return kClasseReussie;
    }
    if (commande == QLatin1String("versions")) {
        const QString nom = classe.nomDeFiche(args.at(0));
        for (const VersionFiche& v : classe.versions(nom)) {
            // An invalid date is replaced by words, not left blank, so the column is still filled.
            const QString date = v.date.isValid()
                                     ? v.date.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                                     : QStringLiteral("date inconnue");
            sortie << v.nom << u'\t' << date << u'\t';
            // A non-empty `raison` marks a version that can't be read, and its level and games are
            // then not shown. A readable version gives four columns separated by tabs (name, date,
            // level, games), an unreadable one three, the reason being the last.
            if (v.raison.isEmpty())
                sortie << QStringLiteral("niveau %1").arg(v.niveau) << u'\t'
                       << pluriel(v.parties, QStringLiteral("partie"), QStringLiteral("parties"));
            else
                sortie << QStringLiteral("illisible : ") << v.raison;
            sortie << Qt::endl;
        }
        return kClasseReussie;
    }
    if (commande == QLatin1String("restaurer")) {
        const QString nom = classe.nomDeFiche(args.at(0));
        // The restore is already done when this returns; the figures before and after come from
        // its result and are only reported below.
        const Restauration faite = classe.restaurer(nom, args.at(1));
        sortie << QStringLiteral("%1 : version %2 remise.").arg(nom, args.at(1)) << Qt::endl;
        sortie << QStringLiteral("Niveau : %1 avant, %2 maintenant.")
                      .arg(faite.niveauAvant)
                      .arg(faite.niveauApres)
               << Qt::endl;
        sortie << QStringLiteral("Parties : %1 avant, %2 maintenant.")
                      .arg(faite.partiesAvant)
                      .arg(faite.partiesApres)
               << Qt::endl;
        if (!faite.partiesPerdues.isEmpty()) {
            sortie << QStringLiteral("Ne sont plus dans la fiche :") << Qt::endl;
            for (const QString& ligne : faite.partiesPerdues)
                sortie << QStringLiteral("  ") << ligne << Qt::endl;
        }
        // Listed again after the restore, because the replaced record has only now joined the
        // backup copies. The last entry is taken as that copy and offered as the way back; the
        // test for an empty list is needed because last() requires an element.
        const QStringList apres = sauvegardes(dossier, nom);
        if (!apres.isEmpty())
            sortie << QStringLiteral("La fiche remplacée est gardée : %1 restaurer %2 %3 "
                                     "revient en arrière.")
                          .arg(kNom, nom, apres.last())
                   << Qt::endl;
        return kClasseReussie;
    }
    if (commande == QLatin1String("liberer")) {
        // The typed name is matched against the pupils listed in the folder, not passed through
        // nomDeFiche as it is for niveau or note.
        const QString nom = nomInscrit(args.at(0), listerDossier(dossier).joueurs);
        // `forcer` can be true only in this branch, since lancerClasse refuses --forcer with
        // another command.
        const ResultatLiberation fait = classe.liberer(nom, forcer);
        // The three outcomes differ only in what is said: even a pupil whom no machine was holding
        // counts as a success, so repeating the command does no harm to a script that tests the
        // exit code.
        switch (fait.maniere) {
        case Liberation::Libre:
            sortie << QStringLiteral("%1 n'est retenue par aucun poste.").arg(nom) << Qt::endl;
            break;
        case Liberation::Perime:
            sortie << QStringLiteral("%1 est libérée : le verrou d'un poste arrêté est retiré.")
                          .arg(nom)
                   << Qt::endl;
            break;
        // `detenteur` may be absent, so it is tested before its machine name is read; the name is
        // then left empty in the sentence.
        case Liberation::Force:
            sortie << QStringLiteral("%1 est libérée ; %2 garde sa partie en cours dans le "
                                     "journal des parties en attente.")
                          .arg(nom, fait.detenteur ? fait.detenteur->poste : QString())
                   << Qt::endl;
            break;
        }
        return kClasseReussie;
    }
    // Both directions share the lookup of the name and the exit code; the inner test picks the
    // call and its message.
    if (commande == QLatin1String("geler") || commande == QLatin1String("degeler")) {
        const QString nom = classe.nomDeFiche(args.at(0));
        if (commande == QLatin1String("geler")) {
            classe.geler(nom);
            sortie << QStringLiteral("La fiche de %1 est gelée : le jeu garde ses parties en "
                                     "attente jusqu'au dégel.")
                          .arg(nom)
                   << Qt::endl;
        } else {
            classe.degeler(nom);
            sortie << QStringLiteral("La fiche de %1 est dégelée : ses parties en attente y "
                                     "entrent à son prochain choix.")
                          .arg(nom)
                   << Qt::endl;
        }
        return kClasseReussie;
    }
    if (commande == QLatin1String("inscrire")) {
        QString texte;
        // Without a file the names come from `entree`, read to its end, so nothing is registered
        // until that input is closed.
        if (args.isEmpty()) {
            texte = entree.readAll();
        } else {
            QFile fichier(args.at(0));
            // A file that can't be opened is a refusal (1), not a usage mistake (2): the command
            // itself was well written.
            if (!fichier.open(QIODevice::ReadOnly))
                return echouer(erreurs, kClasseRefusee,
                               QStringLiteral("impossible de lire %1 : %2.")
                                   .arg(args.at(0), fichier.errorString()));
            // The bytes are taken as UTF-8 whatever the system's locale.
            texte = QString::fromUtf8(fichier.readAll());
        }
        // The pair \r\n has to come first among the alternatives: with \r tried before it,
        // "a\r\nb" would split into "a", an empty line and "b". A line end after the last name
        // still leaves an empty last entry, which is passed to inscrire with the others.
        static const QRegularExpression kFins(QStringLiteral("\r\n|\r|\n"));
        const Inscriptions faites = classe.inscrire(texte.split(kFins));
        for (const QString& nom : faites.inscrits)
            sortie << QStringLiteral("Inscrit : ") << nom << Qt::endl;
        // Refusals go to the error stream and registered names to the output, so the two can be
        // redirected apart. Giving both texts to one arg() call fills the places in a single pass,
        // so a refused name containing "%2" is shown as typed.
        for (const Refus& refus : faites.refuses)
            erreurs << QStringLiteral("Refusé : %1 : %2").arg(refus.nom, refus.raison) << Qt::endl;
        sortie << QStringLiteral("%1, %2.").arg(
                      pluriel(faites.inscrits.size(), QStringLiteral("inscrit"),
                              QStringLiteral("inscrits")),
                      pluriel(faites.refuses.size(), QStringLiteral("refusé"),
                              QStringLiteral("refusés")))
               << Qt::endl;
        // One refusal is enough for code 1, even though the accepted names are registered: 24
        // accepted and 1 refused prints "24 inscrits, 1 refusé." and returns kClasseRefusee.
        return faites.refuses.isEmpty() ? kClasseReussie : kClasseRefusee;
    }
    if (commande == QLatin1String("archiver")) {
        const QString nom = classe.nomDeFiche(args.at(0));
        classe.archiver(nom);
        sortie << QStringLiteral("%1 est rangée dans %2 (sa fiche, ses copies de secours et ses "
                                 "parties en attente).")
                      .arg(nom, QLatin1String(kDossierArchives))
               << Qt::endl;
        return kClasseReussie;
    }
    if (commande == QLatin1String("etat")) {
        // commandeEtat writes its table straight to `sortie`, but its complaint into this text, so
        // that echouer can put the program's name in front. The flush comes before the text is
        // read, and trimmed() drops a closing line end because echouer adds its own.
        QString raison;
        QTextStream flot(&raison);
        const int code = commandeEtat(dossier, donnees, sortie, flot);
        flot.flush();
        // Whatever non-zero code commandeEtat gives becomes kClasseRefusee; with zero, anything
        // collected in `raison` is dropped.
        return code == 0 ? kClasseReussie : echouer(erreurs, kClasseRefusee, raison.trimmed());
    }
    // desarchiver
    classe.desarchiver(args.at(0));
    sortie << QStringLiteral("%1 est de retour dans la classe.").arg(args.at(0)) << Qt::endl;
    return kClasseReussie;
}

} // namespace

// Declares --dossier alone, so another option, --help included, makes the parsing fail and leaves
// the arguments to lancerClasse. "--dossier X" gives a folder and no arguments give the default
// one, while "--dossier X etat" gives nothing because of the word left over.
std::optional<QString> dossierDeLaFenetre(const QStringList& arguments)
{
    QCommandLineParser analyseur;
    const QCommandLineOption optionDossier(QStringLiteral("dossier"), QString(),
                                           QStringLiteral("DOSSIER"));
    analyseur.addOption(optionDossier);
    // Anything else, a mistake included, is the command line's to answer.
    if (!analyseur.parse(arguments) || !analyseur.positionalArguments().isEmpty())
        return std::nullopt;
    // Without --dossier the value is an empty text, and the choice falls to choisirDossierEleves
    // with the administrator's setting. lancerClasse makes the same call, so the window and the
    // commands work on the same folder.
    return choisirDossierEleves(analyseur.value(optionDossier), dossierDuReglage());
}

// The checks run in a fixed order and the first that fails answers: options, help, version,
// command name, number of arguments, then which options go with the command. So --help wins over
// an unknown command, but an unknown option wins over --help.
int lancerClasse(const QStringList& arguments, QTextStream& entree, QTextStream& sortie,
                 QTextStream& erreurs, const PosteVerrou& poste, const QString& donnees)
{
    QCommandLineParser analyseur;
    // Help and version are declared as ordinary options because parse(), unlike process(), neither
    // prints nor ends the program; they are answered by hand below, in French and on the streams
    // received.
    const QCommandLineOption aide(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption optionDossier(QStringLiteral("dossier"), QString(),
                                           QStringLiteral("DOSSIER"));
    const QCommandLineOption optionAttendre(QStringLiteral("attendre"), QString(),
                                            QStringLiteral("SECONDES"));
    const QCommandLineOption optionForcer(QStringLiteral("forcer"));
    const QCommandLineOption optionGroupe(QStringLiteral("groupe"), QString(),
                                          QStringLiteral("GROUPE"));
    analyseur.addOptions(
        {aide, version, optionDossier, optionAttendre, optionForcer, optionGroupe});

    // Qt's own messages are in English: say it again in French.
    if (!analyseur.parse(arguments)) {
        // With no unknown name, the failure is reported as a missing value. An option takes the
        // next word as its value, so it can lack one only at the end of the line, which is why the
        // last argument is quoted.
        const QStringList inconnues = analyseur.unknownOptionNames();
        if (!inconnues.isEmpty())
            return echouer(erreurs, kClasseUsage,
                           QStringLiteral("option inconnue : %1").arg(inconnues.join(u", ")));
        return echouer(erreurs, kClasseUsage,
                       QStringLiteral("une option attend une valeur (%1).")
                           .arg(arguments.isEmpty() ? QString() : arguments.back()));
    }
    // Help that was asked for goes to the output with code 0; the same text, when no command is
    // given, goes to the error stream with code 2.
    if (analyseur.isSet(aide)) {
        sortie << QString::fromUtf8(kAide);
        sortie.flush();
        return kClasseReussie;
    }
    if (analyseur.isSet(version)) {
        sortie << kNom << u' ' << QLatin1String(kVersion) << u'\n'
               << QString::fromUtf8(kMentionLicence);
        sortie.flush();
        return kClasseReussie;
    }
    QStringList positions = analyseur.positionalArguments();
    if (positions.isEmpty()) {
        erreurs << QString::fromUtf8(kAide);
        erreurs.flush();
        return kClasseUsage;
    }
    // Taking the name out leaves in `positions` only the command's own arguments, which is what
    // the count below and executer's args.at(0) rely on.
    const QString nomCommande = positions.takeFirst();
    const Commande* commande = commandeNommee(nomCommande);
    if (commande == nullptr)
        return echouer(erreurs, kClasseUsage,
                       QStringLiteral("commande inconnue : %1").arg(nomCommande));
    // The second half lets the optional last argument be missing. "niveau Ana" has one argument
    // where two are needed, and none is optional, so it answers "niveau attend 2 arguments (reçu :
    // Ana)."
    if (positions.size() != commande->arguments &&
        !(commande->facultatif && positions.size() == commande->arguments - 1))
        return echouer(erreurs, kClasseUsage,
                       QStringLiteral("%1 attend %2 (reçu : %3).")
                           .arg(nomCommande,
                                pluriel(commande->arguments, QStringLiteral("argument"),
                                        QStringLiteral("arguments")),
                                positions.isEmpty() ? QStringLiteral("aucun")
                                                    : positions.join(QStringLiteral(", "))));
    const bool preparer = nomCommande == QLatin1String("preparer");
    if (analyseur.isSet(optionForcer) && nomCommande != QLatin1String("liberer"))
        return echouer(erreurs, kClasseUsage, QStringLiteral("--forcer ne va qu'avec liberer."));
    // The two truths must agree, so one test catches both mistakes: preparer without --groupe, and
    // --groupe with another command. The message then tells which it was.
    if (analyseur.isSet(optionGroupe) != preparer)
        return echouer(erreurs, kClasseUsage,
                       preparer ? QStringLiteral("preparer attend --groupe GROUPE.")
                                : QStringLiteral("--groupe ne va qu'avec preparer."));
    // Stays at zero without --attendre, which means no waiting: a pupil held by a machine is
    // refused at once.
    std::chrono::milliseconds attente{0};
    if (analyseur.isSet(optionAttendre)) {
        bool ok = false;
        // Refuses text that isn't a whole number, such as "1.5", and negative numbers; 0 is
        // accepted and amounts to leaving the option out. The conversion to milliseconds is exact:
        // 30 becomes 30000.
        const int secondes = analyseur.value(optionAttendre).toInt(&ok);
        if (!ok || secondes < 0)
            return echouer(erreurs, kClasseUsage,
                           QStringLiteral("--attendre attend un nombre de secondes (reçu : %1).")
                               .arg(analyseur.value(optionAttendre)));
        attente = std::chrono::seconds(secondes);
    }

    try {
        // Handled before the class folder is chosen, because preparer works on the folder given as
        // its argument; --dossier and --attendre have no effect on it.
        if (preparer) {
            const Preparation faite =
                preparerDossier(positions.at(0), analyseur.value(optionGroupe));
            for (const QString& fait : faite.faits)
                sortie << fait << Qt::endl;
            return kClasseReussie;
        }
        const QString dossier =
            choisirDossierEleves(analyseur.value(optionDossier), dossierDuReglage());
        ActionsClasse classe(dossier, donnees, poste);
        // Has to be set before executer, whose calls on `classe` are the ones that may have to
        // wait.
        classe.attendreAuPlus(attente);
        return executer(nomCommande, positions, classe, dossier, donnees, entree, sortie, erreurs,
                        analyseur.isSet(optionForcer));
    } catch (const ErreurOccupe& occupe) {
        // A separate catch, placed before the one for Erreur, so that the advice about --attendre
        // and --forcer is added only when a machine holds the pupil.
        return echouer(erreurs, kClasseRefusee, occupe.message() + conseilOccupe());
    } catch (const Erreur& erreur) {
        return echouer(erreurs, kClasseRefusee, erreur.message());
    }
}
