/*
 * Builds the teacher's view of a class in two passes over the folder of records. The first lists
 * the folder once, parses each file and notes, under the raw bytes of its name, the pupil's index
 * and raw history. The second goes through the journal of pending results and uses those two
 * tables to attach waiting games to their pupil, or to add a pupil without a record. Sorting comes
 * last because it makes the noted indexes stale. A record that cannot be read becomes an entry in
 * `illisibles` and the work goes on; a folder that cannot be listed throws.
 */
#include "bilan/classe.h"

#include "game/erreurs.h"
#include "players/attente.h"
#include "players/citation.h"
#include "players/fiche.h"
#include "players/sousdossier.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

QString raisonDossier(int code)
{
    switch (code) {
    case ENOENT:
        return QStringLiteral("dossier introuvable");
    case ENOTDIR:
        return QStringLiteral("ce n'est pas un dossier");
    case ELOOP:
        return QStringLiteral("un lien symbolique se trouve sur le chemin, dans un dossier que "
                              "d'autres comptes peuvent modifier : il n'est pas suivi");
    case EACCES:
    case EPERM:
        return QStringLiteral("permission refusée");
    default:
        return QStringLiteral("erreur du système n° %1").arg(code);
    }
}

// The game's own limit for a record: past it, a file is no pupil's.
constexpr qsizetype kTailleFicheMax = 10 * 1024 * 1024;

// Lists the folder in its constructor, so an object that exists holds a complete listing;
// otherwise ErreurFichier is thrown. The descriptor is kept so that names can be looked up
// relative to that same folder, whatever happens to its path.
class Dossier {
public:
    explicit Dossier(const QString& chemin)
    {
        // Opening must come first: the walk below needs fd(), both for itself and for
        // estDossier(). The two steps share one error code, 0 meaning success.
        int code = ouvrirRacine(QFile::encodeName(chemin), m_racine);
        if (code == 0)
            code = parcourirDossier(m_racine.fd(), [this](const dirent& entree) {
                if (!estDossier(entree))
                    m_fichiers.append(QByteArray(entree.d_name));
            });
        if (code != 0)
            throw ErreurFichier(QStringLiteral("Impossible de lire le dossier %1 : %2.")
                                    .arg(chemin, raisonDossier(code)));
    }
    Dossier(const Dossier&) = delete;
    Dossier& operator=(const Dossier&) = delete;

    int fd() const { return m_racine.fd(); }

    // The name of each entry that is not a folder, bytes as the file system gives them.
    const QList<QByteArray>& fichiers() const { return m_fichiers; }

private:
    bool estDossier(const dirent& entree) const
    {
        if (entree.d_type == DT_DIR)
            return true;
        // Some file systems do not fill d_type, and a link is a folder when its target is one.
        if (entree.d_type != DT_UNKNOWN && entree.d_type != DT_LNK)
            return false;
        struct stat etat {};
        // Flag 0 follows links, so a link to a folder is left out like a folder. A broken link
        // makes the call fail and stays in the list as a file.
        return ::fstatat(fd(), entree.d_name, &etat, 0) == 0 && S_ISDIR(etat.st_mode);
    }

    Descripteur m_racine;
    QList<QByteArray> m_fichiers;
};

// A name whose bytes are not UTF-8 cannot go through the game's reader, which takes names as
// text: its bytes are read here, with the same care as the journal's.
Fiche lireFicheHorsUtf8(int dossier, const QByteArray& fichier, const QString& nom)
{
    QString raison;
    const std::optional<QByteArray> octets =
        lireFichierOrdinaire(dossier, fichier.constData(), kTailleFicheMax, raison);
    if (!octets)
        throw ErreurFichier(
            QStringLiteral("Impossible de lire le fichier de %1 : %2.").arg(citation(nom), raison));
    return analyserFiche(nom, *octets);
}

QString dansLeJournal(const QByteArray& fichier)
{
    QString chemin = QLatin1String(kDossierAttente);
    if (!fichier.isEmpty())
        chemin += u'/' + nomLisible(fichier);
    return chemin;
}

} // namespace

void trierParties(QList<Partie>& parties)
{
    // Two undated games compare as equal in both directions, which the sort requires, and
    // stability then keeps their order. With A undated, B of 3 May, C undated and D of 1 May, the
    // result is D, B, A, C.
    std::stable_sort(parties.begin(), parties.end(), [](const Partie& a, const Partie& b) {
        if (a.date && b.date)
            return *a.date < *b.date;
        return a.date.has_value() && !b.date.has_value();
    });
}

const Partie* derniereEnregistree(const Eleve& eleve)
{
    // `rang` travels with each game, so this holds even after trierParties() has reordered the
    // list. The pointer returned goes into `eleve.parties` and is good only until that list
    // changes.
    const auto derniere =
        std::max_element(eleve.parties.cbegin(), eleve.parties.cend(),
                         [](const Partie& a, const Partie& b) { return a.rang < b.rang; });
    return derniere == eleve.parties.cend() ? nullptr : &*derniere;
}

Classe lireClasse(const QString& dossier, const QLocale& locale)
{
    // The reader joins folder and name as they are.
    const QString dossierFiches = dossier.endsWith(u'/') ? dossier : dossier + u'/';
    const Dossier liste(dossierFiches);

    Classe classe;
    LecteurDates dates(locale);
    // Not QFile::decodeName, which drops a leading U+FEFF: the name would open another file.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                    QStringConverter::Flag::ConvertInitialBom);
    // Indexes, not pointers: appending to `classe.eleves` may move its elements.
    QHash<QByteArray, qsizetype> parFichier;
    QHash<QByteArray, QByteArray> historiques;
    for (const QByteArray& fichier : liste.fichiers()) {
        // The journal's own name: a file there is no pupil's, and lireAttente names it.
        if (fichier == kDossierAttente)
            continue;
        const bool lisible = fichier.isValidUtf8();
        const QString nom = lisible ? QString(utf8(fichier)) : nomLisible(fichier);
        Fiche fiche;
        try {
            fiche = lisible ? lireFiche(dossierFiches, nom)
                            : lireFicheHorsUtf8(liste.fd(), fichier, nom);
        } catch (const Erreur& erreur) {
            // The name gets no entry in `parFichier`, so if the journal has games for it, the
            // pupil is still added below with `fiche` false.
            classe.illisibles.append({nom, erreur.message()});
            continue;
        }
        Eleve eleve{nom, fichier, !lisible, true, fiche.niveau, {}, {}};
        struct stat etat {};
        // Frozen means no write bit for owner, group or others: 0444 is frozen, 0644 is not. The
        // entry itself is examined, not a link's target, and a failed call counts as not frozen.
        eleve.gelee = ::fstatat(liste.fd(), fichier.constData(), &etat, AT_SYMLINK_NOFOLLOW) == 0 &&
                      (etat.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
        const QStringList lignes = fiche.historique();
        for (const QString& ligne : lignes) {
            std::optional<LigneResultat> resultat = analyserLigneResultat(ligne);
            if (!resultat)
                continue;
            // The date is read before `*resultat` is moved away. The rank is the list's size
            // before the append, so it counts accepted lines: if the second of three lines is
            // rejected, the others get 0 and 1.
            const std::optional<QDate> date = dates.lire(resultat->date);
            eleve.parties.append({std::move(*resultat), date, eleve.parties.size()});
        }
        trierParties(eleve.parties);
        // The pupil is appended two lines below, so the current size is the index it will have.
        parFichier.insert(fichier, classe.eleves.size());
        historiques.insert(fichier, fiche.historiqueBrut);
        classe.eleves.append(std::move(eleve));
    }

    const Attente attente = lireAttente(dossierFiches);
    for (const JournalEleve& journal : attente.journaux) {
        auto trouve = parFichier.constFind(journal.fichier);
        if (trouve == parFichier.cend()) {
            const bool lisible = journal.fichier.isValidUtf8();
            classe.eleves.append(
                {lisible ? QString(utf8(journal.fichier)) : nomLisible(journal.fichier),
                 journal.fichier,
                 !lisible,
                 false,
                 0,
                 {},
                 {}});
            // Here the pupil is already in the list, hence the -1.
            trouve = parFichier.insert(journal.fichier, classe.eleves.size() - 1);
        }
        Eleve& eleve = classe.eleves[*trouve];
        // Starts from the lines the journal's reader rejected; those it kept but that do not parse
        // as a result are added below.
        qsizetype illisibles = journal.lignesIllisibles;
        // Those a seat stopped halfway had already put in the record are no longer waiting.
        const qsizetype deja = dejaAjoutees(journal, historiques.value(journal.fichier));
        for (const ResultatEnAttente& resultat : journal.resultats.sliced(deja)) {
            std::optional<LigneResultat> ligne = analyserLigneResultat(resultat.ligne);
            if (!ligne) {
                ++illisibles;
                continue;
            }
            const std::optional<QDate> date = dates.lire(ligne->date);
            eleve.enAttente.append({std::move(*ligne), date, eleve.enAttente.size()});
        }
        if (illisibles > 0)
            classe.illisibles.append(
                {dansLeJournal(journal.fichier),
                 QStringLiteral("Parties en attente de %1 : %2 laissée%3 de côté.")
                     .arg(citation(eleve.nom),
                          illisibles == 1 ? QStringLiteral("1 ligne illisible")
                                          : QStringLiteral("%1 lignes illisibles").arg(illisibles),
                          illisibles == 1 ? QString() : QStringLiteral("s"))});
    }
    for (const EntreeIgnoree& ignoree : attente.ignorees)
        classe.illisibles.append({dansLeJournal(ignoree.fichier),
                                  QStringLiteral("Parties en attente, %1 : %2.")
                                      .arg(dansLeJournal(ignoree.fichier), ignoree.raison)});

    const OrdreDesNoms ordre;
    std::sort(classe.eleves.begin(), classe.eleves.end(),
              [&ordre](const Eleve& a, const Eleve& b) { return ordre(a.nom, b.nom); });
    std::sort(
        classe.illisibles.begin(), classe.illisibles.end(),
        [&ordre](const FicheIllisible& a, const FicheIllisible& b) { return ordre(a.nom, b.nom); });
    return classe;
}
