/*
 * Maintains a folder of pupil records: levels, notes, backups, locks, read-only state, enrolment
 * and archiving. A change to the content of an existing record goes through tenir, which holds
 * that pupil's lock, then reecrire, which backs up the current bytes and replaces the file if it
 * has not changed meanwhile. Freezing and archiving take the same lock but touch the mode or the
 * folder entry instead. Record names are used as given, so typed text passes through nomDeFiche
 * first, except in desarchiver, which does its own matching. Refusals are thrown by refuser;
 * preparerDossier stands apart and builds the folder tree.
 */
#include "players/actionsclasse.h"

#include "game/erreurs.h"
#include "game/niveaux.h"
#include "players/attente.h"
#include "players/citation.h"
#include "players/ecrituredurable.h"
#include "players/fiche.h"
#include "players/ligneresultat.h"
#include "players/liste.h"
#include "players/nomfiche.h"
#include "players/raisons.h"
#include "players/sauvegarde.h"
#include "players/sousdossier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The game's own limit for a record: a version past it is no pupil's.
constexpr qsizetype kTailleFicheMax = 10 * 1024 * 1024;
// A lock file is a few lines.
constexpr qsizetype kTailleVerrouMax = 64 * 1024;
// Not an errno: what the look before the rename says when the record changed.
constexpr int kFicheChangee = -1;
// How many times reecrire starts again on a record that keeps changing between the reading and the
// rename.
constexpr int kEssais = 5;

// Since it never returns, a caller may use what it has just tested right after the call, as
// octetsVersion does with its optional.
[[noreturn]] void refuser(const QString& message)
{
    throw ErreurFichier(message);
}

QByteArray natif(const QString& nom)
{
    return QFile::encodeName(nom);
}

// Later calls work relative to this descriptor, so several steps act on one and the same folder
// even if its path is renamed in between.
Descripteur racineDe(const QString& dossier)
{
    Descripteur racine;
    if (const int code = ouvrirRacine(natif(dossier), racine))
        refuser(QStringLiteral("Impossible d'ouvrir le dossier des fiches « %1 » : %2.")
                    .arg(dossier, raisonSysteme(code)));
    return racine;
}

// Only the level line is rebuilt. The history is carried over as raw bytes, so lines the parser
// does not recognise survive. Level 3 gives "*_*", then "3", each ended by CR LF, then the history
// as it was.
QByteArray octetsFiche(int niveau, const QByteArray& historiqueBrut)
{
    return QByteArrayLiteral("*_*\r\n") + QByteArray::number(niveau) + "\r\n" + historiqueBrut;
}

// Keeps the lines that parse as a game, so notes count neither in the totals nor in the losses of
// a restoration.
QStringList lignesDeParties(const Fiche& fiche)
{
    QStringList parties;
    for (const QString& ligne : fiche.historique()) {
        if (analyserLigneResultat(ligne))
            parties.append(ligne);
    }
    return parties;
}

// The lines of `avant` that `apres` does not hold, each counted as often as it appears.
QStringList manquantes(const QStringList& avant, const QStringList& apres)
{
    QHash<QString, int> restent;
    for (const QString& ligne : apres)
        ++restent[ligne];
    QStringList perdues;
    for (const QString& ligne : avant) {
        // Each line of `apres` cancels one equal line of `avant`. With A, A, B before and a single
        // A after, the first A uses up the count, and the second A and B are lost. A line absent
        // from the hash starts at 0.
        int& n = restent[ligne];
        if (n > 0)
            --n;
        else
            perdues.append(ligne);
    }
    return perdues;
}

// Backup names say the time in UTC after their number; older ones, the local time alone.
QDateTime dateDeVersion(const QString& nom)
{
    // The number before the first underscore is skipped. Without an underscore indexOf gives -1,
    // and mid(0) tries the whole name.
    const qsizetype blanc = nom.indexOf(u'_');
    QDateTime utc =
        QDateTime::fromString(nom.mid(blanc + 1), QStringLiteral("yyyy-MM-ddTHH-mm-ss-zzz'Z'"));
    if (utc.isValid()) {
        // The Z was matched as a quoted literal, so the time was read as local. setTimeSpec
        // relabels the same digits as UTC without shifting them, and toLocalTime then does the
        // real conversion.
        utc.setTimeSpec(Qt::UTC);
        return utc.toLocalTime();
    }
    for (const QString& forme :
         {QStringLiteral("yyyy-MM-ddTHH-mm-ss-zzz"), QStringLiteral("yyyy-MM-ddTHH-mm-ss"),
          QStringLiteral("yyyy-MM-dd_HH-mm-ss-zzz"), QStringLiteral("yyyy-MM-dd_HH-mm-ss")}) {
        const QDateTime locale = QDateTime::fromString(nom, forme);
        if (locale.isValid())
            return locale;
    }
    // A name in none of these forms gives an invalid date, not an error, so the version can still
    // be listed.
    return {};
}

// Whether the record's mode says it is frozen: no write bit left.
bool gelee(mode_t mode)
{
    return (mode & 0222) == 0;
}

// Looks at the entry itself and not at the target of a link, so a link fails the regular file test
// and is refused.
struct stat etatFiche(int racine, const QString& nom)
{
    struct stat etat {};
    if (::fstatat(racine, natif(nom).constData(), &etat, AT_SYMLINK_NOFOLLOW) != 0)
        refuser(QStringLiteral("Impossible de lire la fiche de %1 : %2.")
                    .arg(citation(nom), raisonSysteme(errno)));
    if (!S_ISREG(etat.st_mode))
        refuser(QStringLiteral("La fiche de %1 n'est pas un fichier ordinaire (un lien ou un "
                               "fichier spécial, que le programme ne suit pas) : rien n'est fait.")
                    .arg(citation(nom)));
    return etat;
}

// Moves an entry from one folder to another without ever replacing what is there; a share that
// cannot refuse to replace gets a look first.
int deplacer(int de, const QByteArray& nom, int vers, const QByteArray& nouveau)
{
    if (::renameat2(de, nom.constData(), vers, nouveau.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // These codes say that the kernel or the file system does not offer RENAME_NOREPLACE. Any
    // other, EEXIST included, is the real answer and goes back to the caller.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    struct stat etat {};
    if (::fstatat(vers, nouveau.constData(), &etat, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(de, nom.constData(), vers, nouveau.constData()) == 0 ? 0 : errno;
}

// A dangling link counts as present, since it would still be in the way of a move. Any failure of
// fstatat reads as absent.
bool existe(int dossier, const QByteArray& nom)
{
    struct stat etat {};
    return ::fstatat(dossier, nom.constData(), &etat, AT_SYMLINK_NOFOLLOW) == 0;
}

// The real folder `nom` of `parent`, made when missing and `creer`; an invalid descriptor when
// there is none.
Descripteur sousDossier(int parent, const QByteArray& nom, bool creer, bool collant)
{
    Descripteur ouvert;
    if (creer && creerDossierDans(parent, nom, collant) != 0)
        return ouvert;
    // The returned code is dropped: callers test valide(), and so treat a missing folder and one
    // that cannot be opened alike.
    ouvrirDessous(parent, nom, O_RDONLY | O_DIRECTORY, ouvert);
    return ouvert;
}

// Moves `nom` of the folder `sous` of `de` into the folder `sous` of `vers`, when there is one
// to move: the backups and the journal follow the record.
void deplacerDans(int de, int vers, const char* sous, const QByteArray& nom, bool collant)
{
    const Descripteur depart = sousDossier(de, sous, false, false);
    // Having nothing to move is a normal case. The destination is opened only after this test, so
    // no empty folder is made for a pupil without backups or journal.
    if (!depart.valide() || !existe(depart.fd(), nom))
        return;
    const Descripteur arrivee = sousDossier(vers, sous, true, collant);
    if (!arrivee.valide())
        refuser(QStringLiteral("Impossible de créer le dossier %1 : %2.")
                    .arg(QString::fromLatin1(sous), raisonSysteme(errno)));
    if (const int code = deplacer(depart.fd(), nom, arrivee.fd(), nom))
        refuser(QStringLiteral("Impossible de déplacer %1/%2 : %3.")
                    .arg(QString::fromLatin1(sous), QFile::decodeName(nom), raisonSysteme(code)));
}

// Refuses before anything moves when the backups or the journal of `nom` in `de` would meet
// those already in `vers`: a move must not stop halfway.
void exigerPlace(int de, int vers, const QByteArray& nom)
{
    for (const char* sous : {kDossierSauvegardes, kDossierAttente}) {
        const Descripteur depart = sousDossier(de, sous, false, false);
        const Descripteur arrivee = sousDossier(vers, sous, false, false);
        // A collision needs the entry on both sides. A folder missing on either side leaves an
        // invalid descriptor, which ends the test before existe uses it.
        if (depart.valide() && arrivee.valide() && existe(depart.fd(), nom) &&
            existe(arrivee.fd(), nom))
            refuser(QStringLiteral("%1/%2 est déjà là où il devrait aller : rien n'est fait.")
                        .arg(QString::fromLatin1(sous), QFile::decodeName(nom)));
    }
}

QString quandDepuis(const QDateTime& depuis, const QDateTime& maintenant)
{
    // Both dates are compared in local time, because in UTC an hour near midnight could fall on
    // the wrong day. The same day gives "9 h 05" alone; another day puts the date in front.
    const QDateTime local = depuis.toLocalTime();
    const QString heure = local.toString(QStringLiteral("H 'h' mm"));
    if (local.date() == maintenant.toLocalTime().date())
        return heure;
    return QStringLiteral("le %1 à %2").arg(local.toString(QStringLiteral("dd/MM/yyyy")), heure);
}

} // namespace

QString messageTenue(const QString& nom, const Detenteur& detenteur, const QDateTime& maintenant)
{
    // Without a seat name there is no holder to quote, so the message says only that the record is
    // being taken.
    if (detenteur.poste.isEmpty())
        return QStringLiteral("%1 est en train d'être prise par un poste.").arg(citation(nom));
    const QString poste = citation(detenteur.poste, 64);
    QString message =
        detenteur.depuis.isValid()
            ? QStringLiteral("%1 joue sur %2 depuis %3.")
                  .arg(citation(nom), poste, quandDepuis(detenteur.depuis, maintenant))
            : QStringLiteral("%1 joue sur %2.").arg(citation(nom), poste);
    // The delay is announced only for another seat's lock that has time left. Adding 59 rounds up:
    // 60 gives 1 minute and 61 gives 2, so the delay announced is not shorter than the time left.
    if (!detenteur.ici && detenteur.reste.count() > 0)
        message += QStringLiteral(" Si ce poste est arrêté, elle sera libre d'elle-même dans %1 "
                                  "minute(s) au plus.")
                       .arg((detenteur.reste.count() + 59) / 60);
    return message;
}

// An empty result means that the text cannot be a note; ajouterNote turns it into a refusal.
QString ligneNote(const QString& texte)
{
    // Trimming comes first, so a final newline is dropped and the note accepted. A newline left
    // inside is a control character and rejects the note, which would otherwise become two lines
    // of history. An inner tab is rejected too.
    const QString propre = texte.trimmed();
    if (propre.isEmpty())
        return {};
    for (const QChar c : propre) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return {};
    }
    const QString ligne = QLatin1String(kDebutNote) + propre;
    // Tested with its prefix, as it will be read back: a note that parsed as a game would be
    // counted by lignesDeParties.
    return analyserLigneResultat(ligne) ? QString() : ligne;
}

ActionsClasse::ActionsClasse(QString dossier, QString donnees, PosteVerrou poste,
                             std::function<QDateTime()> horloge)
    : m_dossier(std::move(dossier)), m_donnees(std::move(donnees)), m_poste(std::move(poste)),
      m_horloge(std::move(horloge))
{
    // Added only when missing, so "classe" and "classe/" give the same folder.
    if (!m_dossier.endsWith(u'/'))
        m_dossier += u'/';
}

QString ActionsClasse::nomDeFiche(const QString& saisi) const
{
    // The typed text is matched against the roster before the checks. The refusal quotes what was
    // typed, and a reserved name gets the same answer as an unknown one.
    const QString nom = nomInscrit(saisi, listerDossier(m_dossier).joueurs);
    if (!nomValide(m_dossier, nom) || nomReserve(nom) || !ficheExiste(m_dossier, nom))
        refuser(
            QStringLiteral("Aucune fiche au nom de %1 dans %2.").arg(citation(saisi), m_dossier));
    return nom;
}

// Tries at least once, even with no waiting time, then sleeps `m_pas` between tries until
// `m_attente` has passed. The limit uses the steady clock, which a change of the system time does
// not move.
void ActionsClasse::tenir(const QString& nom, const std::function<void()>& action)
{
    Verrou verrou(m_poste);
    const auto fin = std::chrono::steady_clock::now() + m_attente;
    for (;;) {
        try {
            verrou.prendre(m_dossier, nom);
            break;
        } catch (const ErreurOccupe& occupe) {
            // The message is built from the last failed try, so it names the holder at the end of
            // the wait. Exceptions other than ErreurOccupe are not retried and pass straight
            // through.
            if (std::chrono::steady_clock::now() >= fin)
                throw ErreurOccupe(messageTenue(nom, occupe.detenteur(), m_horloge()),
                                   occupe.detenteur());
        }
        QThread::msleep(static_cast<unsigned long>(m_pas.count()));
    }
    // The lock goes on every path out, the destructor included; a killed program leaves a lock
    // of a process that is gone, which every seat takes over.
    action();
    verrou.liberer();
}

// `nouveau` receives the current bytes and returns the wanted ones. It may run once per attempt,
// so it must work from its argument and not accumulate effects from one call to the next.
// Returning the bytes unchanged ends the work with no backup and no write.
void ActionsClasse::reecrire(const QString& nom,
                             const std::function<QByteArray(const QByteArray&)>& nouveau)
{
    // Only a hand edit can come between the reading and the rename while the lock is held: the
    // rewrite then starts again from it, as a game's recording does.
    for (int essai = 0; essai < kEssais; ++essai) {
        const Descripteur racine = racineDe(m_dossier);
        // The mode has to be tested here: a rename needs write permission on the folder, not on
        // the file it replaces, so a read-only record would otherwise be replaced without
        // complaint.
        if (gelee(etatFiche(racine.fd(), nom).st_mode))
            refuser(QStringLiteral("La fiche de %1 est gelée (lecture seule) : dégelez-la d'abord.")
                        .arg(citation(nom)));
        const QByteArray actuel = lireFiche(m_dossier, nom).octets;
        const QByteArray octets = nouveau(actuel);
        if (octets == actuel)
            return;
        // Saves the very bytes that `nouveau` worked from, before the replacement, so that the
        // state about to disappear can be restored. An exception here leaves the record as it was.
        sauvegarder(m_dossier, m_donnees, nom, actuel, m_horloge());
        const int code =
            remplacerFichier(cheminNatifFiche(m_dossier, nom), m_donnees, octets, [&]() -> int {
                try {
                    // Compares the whole content, not a date or a size. A record that can no
                    // longer be read counts as changed, so a further attempt meets the cause
                    // itself at its own reading.
                    return lireFiche(m_dossier, nom).octets == actuel ? 0 : kFicheChangee;
                } catch (const Erreur&) {
                    return kFicheChangee;
                }
            });
        if (code == 0)
            return;
        // Only a changed record is worth another attempt; a system error ends the work at once
        // with its reason.
        if (code != kFicheChangee)
            refuser(QStringLiteral("Impossible d'écrire la fiche de %1 : %2.")
                        .arg(citation(nom), raisonSysteme(code)));
    }
    refuser(
        QStringLiteral("La fiche de %1 change sans arrêt : rien n'est écrit.").arg(citation(nom)));
}

void ActionsClasse::changerNiveau(const QString& nom, int niveau)
{
    // Checked before the lock is sought, so that a level out of range is refused without waiting
    // for a seat to finish.
    if (niveau < 1 || niveau > kNiveauMax)
        refuser(QStringLiteral("Le niveau va de 1 à %1 (reçu : %2).").arg(kNiveauMax).arg(niveau));
    tenir(nom, [&] {
        reecrire(nom, [&](const QByteArray& actuel) {
            const Fiche fiche = analyserFiche(nom, actuel);
            // Giving back `actuel` when the level is already right makes reecrire stop early, so
            // no backup is spent on a change that changes nothing.
            return fiche.niveau == niveau ? actuel : octetsFiche(niveau, fiche.historiqueBrut);
        });
    });
}

void ActionsClasse::ajouterNote(const QString& nom, const QString& texte)
{
    const QString ligne = ligneNote(texte);
    if (ligne.isEmpty())
        refuser(QStringLiteral("Une note tient sur une ligne de texte, non vide, et ne peut pas "
                               "ressembler à une ligne de partie."));
    tenir(nom, [&] {
        reecrire(nom, [&](const QByteArray& actuel) {
            const Fiche fiche = analyserFiche(nom, actuel);
            // The note goes after the existing history and the level stays. The same note given
            // twice is written twice.
            return octetsFiche(fiche.niveau, fiche.historiqueBrut + ligneFichier(ligne));
        });
    });
}

QByteArray ActionsClasse::octetsVersion(const QString& nom, const QString& version) const
{
    // The version becomes part of a path, so only a name found in the pupil's own list is opened;
    // text such as "../autre" stops here.
    if (!sauvegardes(m_dossier, nom).contains(version))
        refuser(QStringLiteral("%1 n'a pas de version « %2 » (la liste : versions %1).")
                    .arg(citation(nom), citation(version)));
    const Descripteur racine = racineDe(m_dossier);
    Descripteur ici;
    const int code = ouvrirDessous(racine.fd(), QByteArray(kDossierSauvegardes) + '/' + natif(nom),
                                   O_RDONLY | O_DIRECTORY, ici);
    // Filled here when the folder does not open, or below by the reading of the file, so that both
    // failures share one refusal.
    QString raison = code != 0 ? raisonSysteme(code) : QString();
    std::optional<QByteArray> octets;
    if (code == 0)
        octets =
            lireFichierOrdinaire(ici.fd(), natif(version).constData(), kTailleFicheMax, raison);
    if (!octets)
        refuser(QStringLiteral("Impossible de lire la version « %1 » de %2 : %3.")
                    .arg(citation(version), citation(nom), raison));
    return *octets;
}

QList<VersionFiche> ActionsClasse::versions(const QString& nom) const
{
    QList<VersionFiche> liste;
    const QStringList noms = sauvegardes(m_dossier, nom);
    for (const QString& version : noms) {
        VersionFiche v;
        v.nom = version;
        v.date = dateDeVersion(version);
        // A version that cannot be read stays in the list with its reason, and does not keep the
        // others from being shown.
        try {
            const Fiche fiche = analyserFiche(nom, octetsVersion(nom, version));
            v.niveau = fiche.niveau;
            v.parties = lignesDeParties(fiche).size();
        } catch (const Erreur& erreur) {
            v.raison = erreur.message();
        }
        liste.append(v);
    }
    return liste;
}

// Takes no lock and writes nothing, so its figures hold for the moment of the reading; restaurer
// counts again on the record it replaces. The lost lines are games of the current record that the
// version lacks, not the reverse.
Restauration ActionsClasse::apercuRestauration(const QString& nom, const QString& version) const
{
    const Fiche apres = analyserFiche(nom, octetsVersion(nom, version));
    const Fiche avant = lireFiche(m_dossier, nom);
    const QStringList partiesAvant = lignesDeParties(avant);
    const QStringList partiesApres = lignesDeParties(apres);
    return {avant.niveau, apres.niveau, partiesAvant.size(), partiesApres.size(),
            manquantes(partiesAvant, partiesApres)};
}

Restauration ActionsClasse::restaurer(const QString& nom, const QString& version)
{
    // Read before anything is written: the backup of the record replaced may push the oldest
    // version out.
    const QByteArray octets = octetsVersion(nom, version);
    // Parsed before the lock is taken, so an error in the version leaves the record untouched.
    const Fiche restauree = analyserFiche(nom, octets);
    Restauration faite;
    tenir(nom, [&] {
        reecrire(nom, [&](const QByteArray& actuel) {
            const Fiche avant = analyserFiche(nom, actuel);
            const QStringList partiesAvant = lignesDeParties(avant);
            const QStringList partiesApres = lignesDeParties(restauree);
            // Set inside the rewrite, so that a further attempt overwrites it with the figures of
            // the record finally replaced. It is also set when the version equals the record and
            // nothing is written.
            faite = {avant.niveau, restauree.niveau, partiesAvant.size(), partiesApres.size(),
                     manquantes(partiesAvant, partiesApres)};
            // The saved bytes go back as they are, not rebuilt by octetsFiche, so the restored
            // file is identical to the version.
            return octets;
        });
    });
    return faite;
}

// No lock gives the default result. A lock that can be taken is let go and reported as Perime. A
// lock still held throws ErreurOccupe, unless `forcer` removes it.
ResultatLiberation ActionsClasse::liberer(const QString& nom, bool forcer)
{
    const Descripteur racine = racineDe(m_dossier);
    const Descripteur verrous = sousDossier(racine.fd(), kDossierVerrous, false, false);
    // The file name comes from Verrou::chemin, so the naming rule stays in one place; the folder
    // is reached through the descriptor.
    const QByteArray fichier = natif(QFileInfo(Verrou::chemin(m_dossier, nom)).fileName());
    if (!verrous.valide() || !existe(verrous.fd(), fichier))
        return {};
    // A single try, without the wait of tenir: a lock that is held is an answer here, not
    // something to sit out.
    Verrou verrou(m_poste);
    try {
        // A dead or stale lock is taken over as a seat takes it, then let go.
        verrou.prendre(m_dossier, nom);
        verrou.liberer();
        return {Liberation::Perime, std::nullopt};
    } catch (const ErreurOccupe& occupe) {
        if (!forcer)
            throw ErreurOccupe(messageTenue(nom, occupe.detenteur(), m_horloge()),
                               occupe.detenteur());
        QString raison;
        // Kept to be compared with what the rename takes away further down.
        const std::optional<QByteArray> juge =
            lireFichierOrdinaire(verrous.fd(), fichier.constData(), kTailleVerrouMax, raison);
        if (!juge)
            refuser(QStringLiteral("Impossible de lire le verrou de %1 : %2.")
                        .arg(citation(nom), raison));
        // The entry goes aside by one rename, so that only what was judged is removed: a lock
        // put there meanwhile by another seat goes back.
        const QByteArray aCote = "liberation-" + QByteArray::number(::getpid()) + '-' +
                                 QByteArray::number(QRandomGenerator::global()->generate());
        // renameat replaces an existing target, hence a name built from the process number and a
        // random one, which another release is unlikely to choose.
        if (::renameat(verrous.fd(), fichier.constData(), verrous.fd(), aCote.constData()) != 0)
            refuser(QStringLiteral("Impossible de retirer le verrou de %1 : %2.")
                        .arg(citation(nom), raisonSysteme(errno)));
        const std::optional<QByteArray> ecarte =
            lireFichierOrdinaire(verrous.fd(), aCote.constData(), kTailleVerrouMax, raison);
        // An entry that could not be read back also counts as different, since an empty optional
        // does not equal a filled one. After a successful move back, the name aside is gone and
        // unlinkat finds nothing to remove.
        if (ecarte != juge)
            deplacer(verrous.fd(), aCote, verrous.fd(), fichier);
        ::unlinkat(verrous.fd(), aCote.constData(), 0);
        return {Liberation::Force, occupe.detenteur()};
    }
}

namespace {

// The record itself, to change its mode: never through a link, never blocking on a FIFO.
Descripteur ouvrirPourLeMode(const Descripteur& racine, const QString& nom)
{
    Descripteur fiche;
    // Read access is enough: changing a mode depends on owning the file, and opening a frozen
    // record for writing could be refused.
    if (const int code = ouvrirDessous(racine.fd(), natif(nom), O_RDONLY | O_NONBLOCK, fiche))
        refuser(QStringLiteral("Impossible d'ouvrir la fiche de %1 : %2.")
                    .arg(citation(nom), raisonSysteme(code)));
    return fiche;
}

} // namespace

void ActionsClasse::geler(const QString& nom)
{
    tenir(nom, [&] {
        const Descripteur racine = racineDe(m_dossier);
        const Descripteur fiche = ouvrirPourLeMode(racine, nom);
        struct stat etat {};
        // The mask 07555 drops the three write bits and keeps the others: 0664 becomes 0444. Both
        // calls use one descriptor, so the mode is read and set on the same file. Freezing twice
        // changes nothing.
        if (::fstat(fiche.fd(), &etat) != 0 || ::fchmod(fiche.fd(), etat.st_mode & 07555) != 0)
            refuser(QStringLiteral("Impossible de geler la fiche de %1 : %2.")
                        .arg(citation(nom), raisonSysteme(errno)));
    });
}

void ActionsClasse::degeler(const QString& nom)
{
    tenir(nom, [&] {
        const Descripteur racine = racineDe(m_dossier);
        const Descripteur fiche = ouvrirPourLeMode(racine, nom);
        struct stat etat {};
        struct stat dossier {};
        // The folder is read too, because freezing kept no trace of which write bits the record
        // had.
        if (::fstat(fiche.fd(), &etat) != 0 || ::fstat(racine.fd(), &dossier) != 0)
            refuser(QStringLiteral("Impossible de dégeler la fiche de %1 : %2.")
                        .arg(citation(nom), raisonSysteme(errno)));
        // The bits a record made in this folder has.
        if (::fchmod(fiche.fd(), (etat.st_mode & 07777) | modeHerite(dossier.st_mode, false)) != 0)
            refuser(QStringLiteral("Impossible de dégeler la fiche de %1 : %2.")
                        .arg(citation(nom), raisonSysteme(errno)));
    });
}

// Each name stands alone: one that is refused or fails is noted with its reason and the next is
// tried. Blank lines are skipped without a report.
Inscriptions ActionsClasse::inscrire(const QStringList& lignes)
{
    Inscriptions resultat;
    racineDe(m_dossier); // a folder missing says so once, not once a name
    QStringList inscrits = listerDossier(m_dossier).joueurs;
    for (const QString& ligne : lignes) {
        const QString candidat = ligne.trimmed();
        if (candidat.isEmpty())
            continue;
        // Judged against a roster that grows during the loop, so a name given twice is examined
        // the second time with the first already enrolled.
        const Inscription verdict = examinerInscription(m_dossier, candidat, inscrits);
        if (!verdict.possible) {
            resultat.refuses.append(
                {candidat, verdict.raison.isEmpty()
                               ? QStringLiteral("ce nom n'est pas un nom d'élève pour le jeu")
                               : verdict.raison});
            continue;
        }
        try {
            creerFiche(m_dossier, m_donnees, verdict.nom, QStringLiteral("1"));
            // Added only once creerFiche has returned: after a failed creation, a later line with
            // the same name is not compared with a record that was never made.
            inscrits.append(verdict.nom);
            resultat.inscrits.append(verdict.nom);
        } catch (const Erreur& erreur) {
            resultat.refuses.append({candidat, erreur.message()});
        }
    }
    return resultat;
}

// A frozen record can be archived, since the move changes folder entries and not content. The lock
// stays in the class folder, where tenir lets it go afterwards.
void ActionsClasse::archiver(const QString& nom)
{
    tenir(nom, [&] {
        const Descripteur racine = racineDe(m_dossier);
        // Called for its refusals alone: a missing record or a link stops here, before the archive
        // folder is made.
        etatFiche(racine.fd(), nom);
        const Descripteur archives = sousDossier(racine.fd(), kDossierArchives, true, false);
        if (!archives.valide())
            refuser(QStringLiteral("Impossible de créer le dossier des archives : %1.")
                        .arg(raisonSysteme(errno)));
        const QByteArray fichier = natif(nom);
        exigerPlace(racine.fd(), archives.fd(), fichier);
        // The record goes first: once it is gone the pupil is out of the roster, and what follows
        // it is found in either place.
        if (const int code = deplacer(racine.fd(), fichier, archives.fd(), fichier))
            refuser(code == EEXIST
                        ? QStringLiteral("Une fiche au nom de %1 est déjà dans les archives : "
                                         "rien n'est fait.")
                              .arg(citation(nom))
                        : QStringLiteral("Impossible d'archiver la fiche de %1 : %2.")
                              .arg(citation(nom), raisonSysteme(code)));
        // The last argument counts only if the folder has to be made. It follows the table in
        // preparerDossier: true for the backups, false for the journal.
        deplacerDans(racine.fd(), archives.fd(), kDossierSauvegardes, fichier, true);
        deplacerDans(racine.fd(), archives.fd(), kDossierAttente, fichier, false);
    });
}

QStringList ActionsClasse::archives() const
{
    QStringList noms;
    const Descripteur racine = racineDe(m_dossier);
    const Descripteur archives = sousDossier(racine.fd(), kDossierArchives, false, false);
    // Without an archive folder there is simply nothing archived: an empty list, not an error.
    if (!archives.valide())
        return noms;
    parcourirDossier(archives.fd(), [&](const dirent& entree) {
        struct stat etat {};
        // Hidden names and whatever is not a regular file are passed over, so that a folder is not
        // taken for a pupil. An entry that disappears before fstatat is skipped as well.
        if (entree.d_name[0] != '.' &&
            ::fstatat(archives.fd(), entree.d_name, &etat, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(etat.st_mode))
            noms.append(QFile::decodeName(entree.d_name));
    });
    return noms;
}

void ActionsClasse::desarchiver(const QString& saisi)
{
    const QStringList archivees = archives();
    // Matched against the archived names, because nomDeFiche looks for a record in the class and
    // would refuse a pupil who has left it.
    const QString nom = nomInscrit(saisi, archivees);
    if (!archivees.contains(nom))
        refuser(
            QStringLiteral("Aucune fiche au nom de %1 dans les archives.").arg(citation(saisi)));
    const QString cle = cleEleve(nom);
    for (const QString& inscrit : listerDossier(m_dossier).joueurs) {
        // Keys are compared, not names, so a pupil enrolled again under another spelling with the
        // same key is found. The move below would notice only an identical file name.
        if (cleEleve(inscrit) == cle)
            refuser(QStringLiteral("%1 a déjà une fiche dans la classe (« %2 ») : rien n'est fait.")
                        .arg(citation(nom), citation(inscrit)));
    }
    tenir(nom, [&] {
        const Descripteur racine = racineDe(m_dossier);
        const Descripteur archives = sousDossier(racine.fd(), kDossierArchives, false, false);
        const QByteArray fichier = natif(nom);
        // The folders are swapped compared with archiver: the archives are left and the class is
        // reached.
        exigerPlace(archives.fd(), racine.fd(), fichier);
        // The backups and the journal first: the record back in the roster is the last step, so
        // that a pupil played at once finds her backups in place.
        deplacerDans(archives.fd(), racine.fd(), kDossierSauvegardes, fichier, true);
        deplacerDans(archives.fd(), racine.fd(), kDossierAttente, fichier, false);
        if (const int code = deplacer(archives.fd(), fichier, racine.fd(), fichier))
            refuser(QStringLiteral("Impossible de remettre la fiche de %1 : %2.")
                        .arg(citation(nom), raisonSysteme(code)));
    });
}

// Walks down from "/" one name at a time, opening each folder relative to the one before, so that
// the folder checked is the folder used. For "/srv/jeu/fiches", srv and jeu are accepted or made
// with 755, and fiches gets the group and 2775. A second run accepts what exists and sets the last
// folder's owner, group and mode again.
Preparation preparerDossier(const QString& chemin, const QString& groupe)
{
    Preparation faite;
    const struct group* g = ::getgrnam(groupe.toLocal8Bit().constData());
    if (g == nullptr)
        refuser(QStringLiteral("Le groupe « %1 » n'existe pas sur cet ordinateur.").arg(groupe));
    // Copied at once, because getgrnam returns static storage that a later lookup may overwrite.
    const gid_t gid = g->gr_gid;
    // cleanPath settles "." and ".." in the text, so the steps are plain names. Asking for "/"
    // leaves no step and is refused.
    const QString absolu = QDir::cleanPath(QDir::current().absoluteFilePath(chemin));
    const QStringList etapes = absolu.split(u'/', Qt::SkipEmptyParts);
    if (etapes.isEmpty())
        refuser(QStringLiteral("Le dossier des fiches ne peut pas être la racine « / »."));
    Descripteur courant(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    QString ici;
    for (qsizetype i = 0; i < etapes.size(); ++i) {
        const bool fiches = i == etapes.size() - 1;
        struct stat etat {};
        // `courant` is the parent of the step to come. The records' folder, which its group must
        // be able to write to, is therefore not put to the test below.
        if (::fstat(courant.fd(), &etat) != 0)
            refuser(QStringLiteral("Impossible de lire « %1 » : %2.")
                        .arg(ici.isEmpty() ? QStringLiteral("/") : ici, raisonSysteme(errno)));
        // Another account able to change a folder above the records could put a link in place
        // of the next step.
        if (modifiableParAutrui(etat))
            refuser(QStringLiteral("« %1 » peut être modifié par un autre compte (droits %2, "
                                   "propriétaire %3) : un élève pourrait y mettre un lien à la "
                                   "place du dossier des fiches. Refermez-le (chmod 755, "
                                   "propriétaire root) puis recommencez.")
                        .arg(ici.isEmpty() ? QStringLiteral("/") : ici)
                        .arg(etat.st_mode & 07777, 0, 8)
                        .arg(etat.st_uid));
        const QByteArray etape = natif(etapes.at(i));
        ici += u'/' + etapes.at(i);
        // The leading 2 is the set-group-ID bit: a file made in the records' folder takes the
        // folder's group, not the main group of whoever creates it.
        const mode_t mode = fiches ? 02775 : 0755;
        bool cree = false;
        // Made with 0700 so that no other ordinary account enters before the folder is ready. The
        // final mode comes from fchmod, which the umask does not reduce.
        if (::mkdirat(courant.fd(), etape.constData(), 0700) == 0)
            cree = true;
        else if (errno != EEXIST)
            refuser(
                QStringLiteral("Impossible de créer « %1 » : %2.").arg(ici, raisonSysteme(errno)));
        // The records' folder and what this program made are never reached through a link.
        const int drapeaux = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (fiches || cree ? O_NOFOLLOW : 0);
        // A folder already there on the way may be a link and is followed; the next turn then
        // examines its target through the descriptor.
        Descripteur suivant(::openat(courant.fd(), etape.constData(), drapeaux));
        // With these flags a link may be reported as ELOOP or ENOTDIR, and a plain file as
        // ENOTDIR, hence one message for both.
        if (!suivant.valide())
            refuser(errno == ELOOP || errno == ENOTDIR
                        ? QStringLiteral("« %1 » n'est pas un dossier (un lien ou un fichier) : "
                                         "rien n'est fait.")
                              .arg(ici)
                        : QStringLiteral("Impossible d'ouvrir « %1 » : %2.")
                              .arg(ici, raisonSysteme(errno)));
        if (fiches) {
            // Ownership comes before the mode, because a change of owner or group may clear the
            // set-group-ID bit that the mode then puts in place.
            if (::fchown(suivant.fd(), ::geteuid(), gid) != 0 || ::fchmod(suivant.fd(), mode) != 0)
                refuser(QStringLiteral("Impossible de donner « %1 » au groupe %2 : %3.")
                            .arg(ici, groupe, raisonSysteme(errno)));
            faite.faits.append(
                QStringLiteral("%1 %2 : dossier des fiches, groupe %3, droits 2775.")
                    .arg(cree ? QStringLiteral("créé") : QStringLiteral("déjà là"), ici, groupe));
        } else if (cree) {
            // Folders found on the way keep their mode; only those made by this run are opened to
            // 755.
            if (::fchmod(suivant.fd(), mode) != 0)
                refuser(QStringLiteral("Impossible de régler les droits de « %1 » : %2.")
                            .arg(ici, raisonSysteme(errno)));
            faite.faits.append(QStringLiteral("créé %1 : droits 755.").arg(ici));
        }
        // The folder just opened becomes the parent of the next step. After the last turn it is
        // the records' folder, in which the hidden folders are made.
        courant = std::move(suivant);
    }
    const std::pair<const char*, bool> caches[] = {{kDossierEcriture, true},
                                                   {kDossierSauvegardes, true},
                                                   {kDossierVerrous, false},
                                                   {kDossierAttente, false}};
    for (const auto& [nom, collant] : caches) {
        // Looked up before the creation, since afterwards the report could not tell a new folder
        // from an old one.
        const bool la = existe(courant.fd(), nom);
        if (const int code = creerDossierDans(courant.fd(), nom, collant))
            refuser(QStringLiteral("Impossible de créer « %1/%2 » : %3.")
                        .arg(ici, QString::fromLatin1(nom), raisonSysteme(code)));
        faite.faits.append(la ? QStringLiteral("déjà là %1/%2.").arg(ici, QString::fromLatin1(nom))
                              : QStringLiteral("créé %1/%2 : dossier caché du jeu.")
                                    .arg(ici, QString::fromLatin1(nom)));
    }
    return faite;
}
