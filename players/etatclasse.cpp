/*
 * Builds the rows of the class table from the folders on disk, then words their fields. A refresh
 * lists the class folder, sums up the records, adds the games waiting in the journals, and ends
 * with the locks and the sort. The order matters: journals are compared with the records just read
 * and may add rows of their own, and the locks are looked up for the finished set of rows.
 * Memories keyed by the bytes of the file name carry what was read from one refresh to the next,
 * and drop names no longer there. The text functions work from a row alone, without touching the
 * disk.
 */
#include "players/etatclasse.h"

#include "game/erreurs.h"
#include "players/attente.h"
#include "players/ecrituredurable.h"
#include "players/fiche.h"
#include "players/ligneresultat.h"
#include "players/nomfiche.h"
#include "players/raisons.h"
#include "players/sousdossier.h"

#include <QFile>
#include <QStringDecoder>
#include <QTimeZone>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The game's own limit for a record: past it, a file is no pupil's.
constexpr qsizetype kTailleFicheMax = 10 * 1024 * 1024;
// A lock is a few lines (players/verrou.cpp reads no more).
constexpr qsizetype kTailleVerrouMax = 4096;

// `etat` describes the name itself: for a symbolic link it is the link's own, not its target's.
struct Entree {
    QByteArray nom;
    struct stat etat {};
};

// Stops at the first byte that differs, so it never reads past the end of a short name. "..a" and
// ".ecriture" are not matched.
bool pointOuPointPoint(const char* nom)
{
    return nom[0] == '.' && (nom[1] == '\0' || (nom[1] == '.' && nom[2] == '\0'));
}

// The entries of the folder open as `fd` that are not folders, each looked at once without
// following a link: the one call per file a refresh cannot do without.
int lister(int fd, QList<Entree>& entrees)
{
    return parcourirDossier(fd, [&](const dirent& entree) {
        // The type given by the listing is only a shortcut. Some file systems answer DT_UNKNOWN,
        // and then S_ISDIR below finds the folders.
        if (entree.d_type == DT_DIR || pointOuPointPoint(entree.d_name))
            return;
        Entree e{QByteArray(entree.d_name)};
        // A file removed between the listing and this look is skipped; it does not make the whole
        // listing fail.
        if (::fstatat(fd, entree.d_name, &e.etat, AT_SYMLINK_NOFOLLOW) != 0 ||
            S_ISDIR(e.etat.st_mode))
            return;
        entrees.append(std::move(e));
    });
}

EtatClasse::Empreinte empreinteDe(const struct stat& etat)
{
    // The values follow the order of Empreinte's fields: size, seconds and nanoseconds share one
    // type, so swapping them would still compile.
    return {static_cast<quint64>(etat.st_dev), static_cast<quint64>(etat.st_ino),
            static_cast<qint64>(etat.st_size), static_cast<qint64>(etat.st_mtim.tv_sec),
            static_cast<qint64>(etat.st_mtim.tv_nsec)};
}

// The bytes of every regular file of the folder open as `fd` accepted by `garder`, read again
// only when changed; the memory keeps only what is still there.
template <typename Memoire>
void lireChanges(int fd, qsizetype tailleMax, QHash<QByteArray, Memoire>& memoire,
                 const std::function<bool(const QByteArray&)>& garder)
{
    QList<Entree> entrees;
    // A listing that failed halfway is not used: the memory ends up empty, and the files are read
    // again once the folder can be listed.
    if (lister(fd, entrees) != 0)
        entrees.clear();
    QHash<QByteArray, Memoire> vues;
    for (const Entree& entree : std::as_const(entrees)) {
        if (!S_ISREG(entree.etat.st_mode) || !garder(entree.nom))
            continue;
        // Taken before the read. If the file changes in between, the older fingerprint is stored
        // with the bytes, differs at the next refresh, and the file is read again.
        const EtatClasse::Empreinte empreinte = empreinteDe(entree.etat);
        const auto connue = memoire.constFind(entree.nom);
        if (connue != memoire.cend() && connue->empreinte == empreinte) {
            vues.insert(entree.nom, *connue);
            continue;
        }
        QString raison;
        const std::optional<QByteArray> octets =
            lireFichierOrdinaire(fd, entree.nom.constData(), tailleMax, raison);
        // A file that could not be read is not remembered, so the next refresh tries it again.
        if (octets)
            vues.insert(entree.nom, {empreinte, *octets});
    }
    memoire = std::move(vues);
}

// The error code is dropped: a folder that cannot be opened gives an invalid descriptor, which the
// callers test before emptying their memory.
Descripteur ouvrirCache(int racine, const char* nom)
{
    Descripteur fd;
    ouvrirDessous(racine, nom, O_RDONLY | O_DIRECTORY, fd);
    return fd;
}

QByteArray fichierVerrou(const QString& nom)
{
    // Verrou::chemin alone decides how a lock is named; only what follows the last slash is kept.
    // Without a slash, lastIndexOf gives -1 and the whole text stays.
    const QString chemin = Verrou::chemin(QString(), nom);
    return QFile::encodeName(chemin.mid(chemin.lastIndexOf(u'/') + 1));
}

} // namespace

EtatClasse::EtatClasse(QString dossier, const QLocale& locale, QString dossierLocal,
                       PosteVerrou poste)
    : m_dossier(std::move(dossier)), m_dates(locale), m_dossierLocal(std::move(dossierLocal)),
      m_poste(std::move(poste))
{
}

QList<LigneClasse> EtatClasse::rafraichir(const QDate& lundi)
{
    Descripteur racine;
    int code = ouvrirRacine(QFile::encodeName(m_dossier), racine);
    QList<Entree> entrees;
    if (code == 0)
        code = lister(racine.fd(), entrees);
    // Thrown before any memory is touched, so a refresh that fails here leaves them ready for the
    // next one.
    if (code != 0)
        throw ErreurFichier(QStringLiteral("Impossible de lire le dossier %1 : %2.")
                                .arg(m_dossier, raisonSysteme(code)));

    // Not QFile::decodeName, which drops a leading U+FEFF.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                    QStringConverter::Flag::ConvertInitialBom);
    const auto nomDe = [&utf8](const QByteArray& fichier) {
        return fichier.isValidUtf8() ? QString(utf8(fichier)) : nomLisible(fichier);
    };

    QHash<QByteArray, Memoire<Resume>> fiches;
    QList<LigneClasse> lignes;
    // Holds positions in `lignes`, not pointers: appending a row may move the others in memory.
    QHash<QByteArray, qsizetype> parFichier;
    for (const Entree& entree : std::as_const(entrees)) {
        const QString nom = nomDe(entree.nom);
        if (nomReserve(nom))
            continue;
        LigneClasse ligne;
        ligne.nom = nom;
        ligne.fichier = entree.nom;
        const Empreinte empreinte = empreinteDe(entree.etat);
        Resume resume;
        // Tested before the memory and before any opening, so a link is reported without being
        // read.
        if (S_ISLNK(entree.etat.st_mode)) {
            resume.etat = EtatFiche::Lien;
            resume.raison = QStringLiteral("un lien symbolique, jamais suivi");
        } else if (const auto connue = m_fiches.constFind(entree.nom);
                   connue != m_fiches.cend() && connue->empreinte == empreinte) {
            resume = connue->valeur;
        } else {
            // Reached only for a record about to be read, not for a link or an unchanged file.
            if (m_lecture)
                m_lecture(entree.nom);
            QString raison;
            const std::optional<QByteArray> octets =
                lireFichierOrdinaire(racine.fd(), entree.nom.constData(), kTailleFicheMax, raison);
            // A file that cannot be read and one that cannot be understood end the same way: an
            // unreadable row with its reason, while the other rows go on.
            try {
                if (!octets)
                    throw ErreurFichier(raison);
                Fiche fiche = analyserFiche(nom, *octets);
                resume.niveau = fiche.niveau;
                qsizetype rang = 0;
                for (const QString& texte : fiche.historique()) {
                    const std::optional<LigneResultat> partie = analyserLigneResultat(texte);
                    if (!partie)
                        continue;
                    // Counted before the date is read: a game whose date is not understood is in
                    // the total but in no week. Two results, one with an unreadable date, give
                    // parties = 2 and a single entry in parJour.
                    ++rang;
                    const std::optional<QDate> jour = m_dates.lire(partie->date);
                    if (jour)
                        ++resume.parJour[*jour];
                    // Overwritten at each result, so the last one in the file's order stays,
                    // whatever its date.
                    resume.derniere = DernierePartie{partie->date, jour, partie->points};
                }
                resume.parties = rang;
                // Moved out only after the loop, because historique() reads these same bytes.
                resume.historiqueBrut = std::move(fiche.historiqueBrut);
            } catch (const Erreur& erreur) {
                // Starts again from an empty summary, so that no level or count filled in before
                // the failure stays beside the reason.
                resume = Resume{};
                resume.etat = EtatFiche::Illisible;
                resume.raison = erreur.message();
            }
        }
        // Unreadable records are kept too, with their reason, and are not opened again while their
        // fingerprint stays the same.
        fiches.insert(entree.nom, {empreinte, resume});
        ligne.etat = resume.etat;
        // The mode is looked at every time: freezing a record changes neither its size nor its
        // time.
        if (ligne.etat == EtatFiche::Ordinaire &&
            (entree.etat.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            ligne.etat = EtatFiche::Gelee;
        ligne.raison = resume.raison;
        ligne.niveau = resume.niveau;
        ligne.parties = resume.parties;
        // The days are sorted, so the loop starts at the first one not before `lundi` and stops at
        // the next Monday. From Monday the 3rd, days 3 to 9 count and the 10th ends it.
        for (auto jour = resume.parJour.lowerBound(lundi);
             jour != resume.parJour.cend() && jour.key() < lundi.addDays(7); ++jour)
            ligne.partiesSemaine += jour.value();
        ligne.derniere = resume.derniere;
        // Before the append, the size is the position the new row will take.
        parFichier.insert(entree.nom, lignes.size());
        lignes.append(std::move(ligne));
    }
    // Must come before the journals, which look up each pupil's history in m_fiches.
    m_fiches = std::move(fiches);

    // Finds the row of a file name, or adds one marked Absente. The reference holds only until the
    // next row is added, so callers use it at once.
    const auto ligneDe = [&](const QByteArray& fichier) -> LigneClasse& {
        auto trouvee = parFichier.constFind(fichier);
        if (trouvee == parFichier.cend()) {
            LigneClasse seule;
            seule.nom = nomDe(fichier);
            seule.fichier = fichier;
            seule.etat = EtatFiche::Absente;
            trouvee = parFichier.insert(fichier, lignes.size());
            lignes.append(std::move(seule));
        }
        return lignes[*trouvee];
    };
    const auto pasEcriture = [](const QByteArray& nom) {
        return !nom.startsWith(kDossierEcriture);
    };

    if (const Descripteur journaux = ouvrirCache(racine.fd(), kDossierAttente); journaux.valide())
        lireChanges(journaux.fd(), kTailleJournalMax, m_journaux, pasEcriture);
    else
        m_journaux.clear();
    // Without this emptying, games counted at an earlier refresh would stay on show after the
    // folder is gone.
    for (auto journal = m_journaux.cbegin(); journal != m_journaux.cend(); ++journal) {
        const JournalEleve lu = analyserJournal(journal.key(), journal->valeur);
        if (lu.resultats.isEmpty())
            continue;
        const auto fiche = m_fiches.constFind(journal.key());
        const qsizetype deja =
            fiche == m_fiches.cend() ? 0 : dejaAjoutees(lu, fiche->valeur.historiqueBrut);
        // Only games not yet in the record are waiting: 5 in the journal with 3 already added give
        // 2, and all 5 wait when there is no record. When none is left, the row keeps its 0.
        if (lu.resultats.size() > deja)
            ligneDe(journal.key()).attenteClasse = lu.resultats.size() - deja;
    }

    if (!m_dossierLocal.isEmpty()) {
        Descripteur local;
        if (ouvrirRacine(QFile::encodeName(m_dossierLocal), local) == 0)
            lireChanges(local.fd(), kTailleJournalMax, m_journauxLocaux, pasEcriture);
        else
            m_journauxLocaux.clear();
        for (auto journal = m_journauxLocaux.cbegin(); journal != m_journauxLocaux.cend();
             ++journal) {
            // This journal's games are counted whole, without comparing them with the record.
            const qsizetype parties =
                analyserJournal(journal.key(), journal->valeur).resultats.size();
            if (parties > 0)
                ligneDe(journal.key()).attentePoste = parties;
        }
    }

    if (const Descripteur verrous = ouvrirCache(racine.fd(), kDossierVerrous); verrous.valide())
        lireChanges(verrous.fd(), kTailleVerrouMax, m_verrous,
                    [](const QByteArray& nom) { return nom.endsWith(".verrou"); });
    else
        m_verrous.clear();
    QHash<QByteArray, QByteArray> nomsVerrous;
    // Comes after both journals, so that a pupil with waiting games but no record gets her lock
    // too.
    for (LigneClasse& ligne : lignes) {
        auto nomVerrou = m_nomsVerrous.constFind(ligne.fichier);
        if (nomVerrou == m_nomsVerrous.cend())
            nomVerrou = m_nomsVerrous.insert(ligne.fichier, fichierVerrou(ligne.nom));
        // Copied for the present rows only, so the names of pupils who are gone leave the memory
        // with the swap below.
        nomsVerrous.insert(ligne.fichier, *nomVerrou);
        ligne.nomInterdit = pourquoiNomInterdit(ligne.nom);
        const auto verrou = m_verrous.constFind(*nomVerrou);
        // The lock's text may come from the memory, but it is judged again each time, with the
        // file's modification time. Without a lock, `lieu` keeps its default.
        if (verrou != m_verrous.cend())
            ligne.lieu =
                jugerVerrou(*nomVerrou, verrou->valeur, verrou->empreinte.secondes, m_poste);
    }
    m_nomsVerrous = std::move(nomsVerrous);

    const OrdreDesNoms ordre;
    // Done last: sorting moves the rows, and the positions kept in parFichier would then point at
    // the wrong pupils.
    std::sort(lignes.begin(), lignes.end(),
              [&ordre](const LigneClasse& a, const LigneClasse& b) { return ordre(a.nom, b.nom); });
    return lignes;
}

QString texteEtatFiche(const LigneClasse& ligne)
{
    QString texte;
    switch (ligne.etat) {
    case EtatFiche::Ordinaire:
        break;
    case EtatFiche::Gelee:
        texte = QStringLiteral("gelée");
        break;
    case EtatFiche::Illisible:
        texte = QStringLiteral("illisible : %1").arg(ligne.raison);
        break;
    case EtatFiche::Lien:
        texte = QStringLiteral("lien refusé");
        break;
    case EtatFiche::Absente:
        texte = QStringLiteral("pas de fiche");
        break;
    }
    // Added to the state, not put in its place: a frozen record with a refused name reads "gelée ;
    // nom refusé par le serveur : ...". An ordinary one with an accepted name gives an empty text.
    if (!ligne.nomInterdit.isEmpty()) {
        if (!texte.isEmpty())
            texte += QStringLiteral(" ; ");
        texte += QStringLiteral("nom refusé par le serveur : %1").arg(ligne.nomInterdit);
    }
    return texte;
}

namespace {

QString heure(const QDateTime& utc)
{
    // Shown in this machine's time zone, with minutes on two digits: 9:05 gives "9 h 05".
    const QDateTime locale = utc.toLocalTime();
    return QStringLiteral("%1 h %2")
        .arg(locale.time().hour())
        .arg(locale.time().minute(), 2, 10, QLatin1Char('0'));
}

QString duree(std::chrono::seconds age)
{
    // Rounded down to whole minutes: 59 min 59 s gives "59 min", and 3900 s, 65 minutes, gives "1
    // h 05". Hours are not turned into days, so 26 hours give "26 h 00".
    const qint64 minutes = std::chrono::duration_cast<std::chrono::minutes>(age).count();
    if (minutes < 60)
        return QStringLiteral("%1 min").arg(minutes);
    return QStringLiteral("%1 h %2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QString texteLieu(const LigneClasse& ligne)
{
    const EtatVerrou& lieu = ligne.lieu;
    switch (lieu.etat) {
    case EtatVerrou::Aucun:
        return {};
    case EtatVerrou::EnPose:
        return QStringLiteral("un poste la prend");
    case EtatVerrou::Vivant:
        // Both texts go in through one arg call: with two chained calls, a "%2" inside the first
        // would be taken for a marker.
        return QStringLiteral("%1 depuis %2").arg(lieu.infos.poste, heure(lieu.infos.depuis));
    case EtatVerrou::Perime:
        return QStringLiteral("%1 : verrou abandonné (sans nouvelles depuis %2)")
            .arg(lieu.infos.poste, duree(lieu.age));
    case EtatVerrou::Mort:
        return QStringLiteral("%1 : verrou abandonné (le jeu ne tourne plus)")
            .arg(lieu.infos.poste);
    }
    return {};
}

QString texteAttente(const LigneClasse& ligne)
{
    // Either count may be 0 and is then left out. With 2 and 1 the text is "2 dans le dossier de
    // la classe, 1 sur cet ordinateur"; with neither it is empty.
    QStringList ou;
    if (ligne.attenteClasse > 0)
        ou.append(QStringLiteral("%1 dans le dossier de la classe").arg(ligne.attenteClasse));
    if (ligne.attentePoste > 0)
        ou.append(QStringLiteral("%1 sur cet ordinateur").arg(ligne.attentePoste));
    return ou.join(QStringLiteral(", "));
}
