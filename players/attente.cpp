#include "players/attente.h"

#include "game/erreurs.h"
#include "game/partie.h"
#include "players/ecrituredurable.h"
#include "players/fiche.h"
#include "players/ligneresultat.h"
#include "players/nomfiche.h"
#include "players/raisons.h"
#include "players/sousdossier.h"
#include "players/verrou.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kPasUnFichier = QStringLiteral("ce n'est pas un fichier ordinaire, laissé de côté");
constexpr char kAjout[] = "\tajout ";

// The mark's text after "TAB ajout SP": "<games> SP <bytes> SP <64 hex digits>".
std::optional<AjoutEnCours> analyserAjout(QByteArrayView texte)
{
    const QList<QByteArray> champs = texte.toByteArray().split(' ');
    if (champs.size() != 3 || champs[2].size() != 64)
        return std::nullopt;
    bool ok = false;
    bool okTaille = false;
    AjoutEnCours ajout{champs[0].toLongLong(&ok), champs[1].toLongLong(&okTaille), champs[2]};
    const bool hex = std::all_of(ajout.empreinte.cbegin(), ajout.empreinte.cend(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
    if (!ok || !okTaille || ajout.parties <= 0 || ajout.taille < 0 || !hex)
        return std::nullopt;
    return ajout;
}

QString raisonType(mode_t mode)
{
    if (S_ISLNK(mode))
        return QStringLiteral("lien symbolique, laissé de côté");
    if (S_ISDIR(mode))
        return QStringLiteral("dossier, laissé de côté");
    return kPasUnFichier;
}

// A name as the journal's lines begin with it: a TAB, CR or LF in an old record's name would
// cut its line in two. No valid name holds a backslash, so a journal written before the
// escapes reads the same.
QByteArray nomEchappe(const QString& nom)
{
    QByteArray octets = nom.toUtf8();
    if (!octets.contains('\\') && !octets.contains('\t') && !octets.contains('\r') &&
        !octets.contains('\n'))
        return octets;
    QByteArray echappe;
    echappe.reserve(octets.size() + 8);
    for (const char c : std::as_const(octets)) {
        switch (c) {
        case '\\':
            echappe += "\\\\";
            break;
        case '\t':
            echappe += "\\t";
            break;
        case '\r':
            echappe += "\\r";
            break;
        case '\n':
            echappe += "\\n";
            break;
        default:
            echappe += c;
        }
    }
    return echappe;
}

// The name a line begins with, its escapes undone; nothing for an escape the writer never makes.
std::optional<QByteArray> nomDesEchappe(QByteArrayView prefixe)
{
    if (!prefixe.contains('\\'))
        return prefixe.toByteArray();
    QByteArray nom;
    nom.reserve(prefixe.size());
    for (qsizetype i = 0; i < prefixe.size(); ++i) {
        if (prefixe[i] != '\\') {
            nom += prefixe[i];
            continue;
        }
        if (++i == prefixe.size())
            return std::nullopt;
        switch (prefixe[i]) {
        case '\\':
            nom += '\\';
            break;
        case 't':
            nom += '\t';
            break;
        case 'r':
            nom += '\r';
            break;
        case 'n':
            nom += '\n';
            break;
        default:
            return std::nullopt;
        }
    }
    return nom;
}

} // namespace

// The lines of one journal. A line counts only once its CR LF is written: a seat stopped in
// the middle of an append leaves a last line without it. A damaged line never takes the next
// one with it: lines are cut at every LF. A line is the file's when its name is the file's by
// cleEleve: on a server that ignores case, "ana" and "Ana" write one file.
JournalEleve analyserJournal(const QByteArray& fichier, const QByteArray& contenu)
{
    JournalEleve journal{fichier, {}, 0, std::nullopt};
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                    QStringConverter::Flag::ConvertInitialBom);
    const bool fichierUtf8 = fichier.isValidUtf8();
    const QString cleFichier = fichierUtf8 ? cleEleve(utf8(fichier)) : QString();
    const QByteArray tel = fichier + '\t';
    qsizetype debut = 0;
    qsizetype lignes = 0;
    while (debut < contenu.size()) {
        const qsizetype fin = contenu.indexOf('\n', debut);
        QByteArrayView ligne(contenu.constData() + debut, (fin < 0 ? contenu.size() : fin) - debut);
        debut = fin < 0 ? contenu.size() : fin + 1;
        const bool entiere = fin >= 0 && ligne.endsWith('\r');
        if (entiere)
            ligne.chop(1);
        const bool premiere = lignes++ == 0;
        // A journal written before the escapes, of a name with a TAB: its lines begin with
        // the file's name as it is.
        const bool telQuel = ligne.startsWith(tel);
        const qsizetype tab = telQuel ? fichier.size() : ligne.indexOf('\t');
        if (!entiere || tab < 0 || ligne.contains('\r') || !ligne.isValidUtf8()) {
            ++journal.lignesIllisibles;
            continue;
        }
        const std::optional<QByteArray> nom =
            telQuel ? std::optional<QByteArray>(fichier) : nomDesEchappe(ligne.first(tab));
        if (!nom || (*nom != fichier && (!fichierUtf8 || cleEleve(utf8(*nom)) != cleFichier))) {
            ++journal.lignesIllisibles;
            continue;
        }
        const QByteArrayView texte = ligne.sliced(tab + 1);
        if (texte.startsWith('\t')) {
            // Only the first line may be the mark.
            const std::optional<AjoutEnCours> ajout =
                texte.startsWith(kAjout) ? analyserAjout(texte.sliced(qstrlen(kAjout)))
                                         : std::nullopt;
            if (premiere && ajout)
                journal.ajout = ajout;
            else
                ++journal.lignesIllisibles;
            continue;
        }
        journal.resultats.append({utf8(*nom), utf8(texte)});
    }
    return journal;
}

QByteArray octetsJournal(const QString& nom, const QStringList& lignes,
                         const std::optional<AjoutEnCours>& ajout)
{
    QByteArray octets;
    const QByteArray tete = nomEchappe(nom) + '\t';
    if (ajout)
        octets += tete + kAjout + QByteArray::number(ajout->parties) + ' ' +
                  QByteArray::number(ajout->taille) + ' ' + ajout->empreinte + "\r\n";
    for (const QString& ligne : lignes)
        octets += tete + ligne.toUtf8() + "\r\n";
    return octets;
}

QStringList lignesDe(const JournalEleve& journal, qsizetype depuis)
{
    QStringList lignes;
    for (const ResultatEnAttente& r :
         journal.resultats.sliced(std::min(depuis, journal.resultats.size())))
        lignes.append(r.ligne);
    return lignes;
}

namespace {

// What the teacher is told of a file below the journal's folder that was not read (lireDessous).
QString raisonLecture(int code, qsizetype tailleMax)
{
    switch (code) {
    case ELOOP:
        return raisonType(S_IFLNK);
    case EISDIR:
        return raisonType(S_IFDIR);
    case kPasOrdinaire:
        return kPasUnFichier;
    case kTropGrand:
        return QStringLiteral("plus de %1 octets, laissé de côté").arg(QString::number(tailleMax));
    default:
        return raisonSysteme(code);
    }
}

} // namespace

std::optional<QByteArray> lireFichierOrdinaire(int dossier, const char* nom, qsizetype tailleMax,
                                               QString& raison)
{
    QByteArray contenu;
    if (const int code = lireDessous(dossier, nom, tailleMax, contenu)) {
        raison = raisonLecture(code, tailleMax);
        return std::nullopt;
    }
    return contenu;
}

Attente lireAttente(const QString& dossier)
{
    Attente attente;
    // The data folder itself is the administrator's choice and may be a link; nothing below it.
    Descripteur donnees;
    if (ouvrirRacine(QFile::encodeName(dossier), donnees) != 0)
        return attente;
    Descripteur journaux;
    if (const int code =
            ouvrirDessous(donnees.fd(), kDossierAttente, O_RDONLY | O_DIRECTORY, journaux)) {
        if (code == ENOENT)
            return attente;
        struct stat etat {};
        const bool vu = ::fstatat(donnees.fd(), kDossierAttente, &etat, AT_SYMLINK_NOFOLLOW) == 0;
        const QString raison =
            vu && (S_ISLNK(etat.st_mode) || !S_ISDIR(etat.st_mode))
                ? (S_ISREG(etat.st_mode) ? QStringLiteral("ce n'est pas un dossier, laissé de côté")
                                         : raisonType(etat.st_mode))
                : raisonSysteme(code);
        attente.ignorees.append({QByteArray(), raison});
        return attente;
    }
    const int fd = journaux.fd();
    const int code = parcourirDossier(fd, [&](const dirent& entree) {
        const QByteArray nom(entree.d_name);
        // The durable writer's own folders, where a journal is written before taking its name.
        if (nom == "." || nom == ".." || nom.startsWith(kDossierEcriture))
            return;
        QString raison;
        const std::optional<QByteArray> contenu =
            lireFichierOrdinaire(fd, entree.d_name, kTailleJournalMax, raison);
        if (contenu)
            attente.journaux.append(analyserJournal(nom, *contenu));
        else
            attente.ignorees.append({nom, raison});
    });
    if (code != 0)
        attente.ignorees.append({QByteArray(), raisonSysteme(code)});
    return attente;
}

namespace {

// The journal folder `journaux` (the class folder's or the seat's), reached from the folder above
// it, never through a link in its own place.
int ouvrirDossierJournal(const QString& journaux, Descripteur& dossier,
                         Descripteur* racine = nullptr)
{
    QByteArray chemin = QFile::encodeName(journaux);
    while (chemin.size() > 1 && chemin.endsWith('/'))
        chemin.chop(1);
    const qsizetype barre = chemin.lastIndexOf('/');
    const QByteArray dessus = barre < 0    ? QByteArray(".")
                              : barre == 0 ? QByteArray("/")
                                           : chemin.left(barre);
    Descripteur haut;
    if (const int code = ouvrirRacine(dessus, haut))
        return code;
    if (const int code =
            ouvrirDessous(haut.fd(), chemin.mid(barre + 1), O_RDONLY | O_DIRECTORY, dossier))
        return code;
    if (racine != nullptr)
        *racine = std::move(haut);
    return 0;
}

// The journal of `nom` in the journal folder `journaux` (the class folder's or the seat's), as
// found; nothing there reads as an empty journal, anything else unreadable is an error.
std::optional<JournalEleve> lireJournal(const QString& journaux, const QString& nom,
                                        QString& raison, QByteArray* octets = nullptr)
{
    const QByteArray fichier = QFile::encodeName(nom);
    Descripteur dossier;
    if (const int code = ouvrirDossierJournal(journaux, dossier)) {
        if (code == ENOENT)
            return JournalEleve{fichier, {}, 0, std::nullopt};
        raison = raisonSysteme(code);
        return std::nullopt;
    }
    QByteArray contenu;
    if (const int code = lireDessous(dossier.fd(), fichier, kTailleJournalMax, contenu)) {
        if (code == ENOENT)
            return JournalEleve{fichier, {}, 0, std::nullopt};
        raison = raisonLecture(code, kTailleJournalMax);
        return std::nullopt;
    }
    if (octets)
        *octets = contenu;
    return analyserJournal(fichier, contenu);
}

// Writes the journal of `nom` in `journaux` with `lignes` after the mark `ajout`, or removes it
// when there is neither; 0 or the errno of the failure.
int ecrireJournal(const QString& journaux, const QString& donnees, const QString& nom,
                  const QStringList& lignes,
                  const std::optional<AjoutEnCours>& ajout = std::nullopt,
                  const std::function<int()>& avantRenommage = {})
{
    // Never through a link another account put in the folder's place between the read and this
    // write.
    Descripteur racine;
    Descripteur dossier;
    if (const int code = ouvrirDossierJournal(journaux, dossier, &racine))
        return code;
    const QByteArray fichier = QFile::encodeName(nom);
    if (lignes.isEmpty() && !ajout)
        return ::unlinkat(dossier.fd(), fichier.constData(), 0) == 0 || errno == ENOENT ? 0 : errno;
    return remplacerDans(racine.fd(), donnees, dossier.fd(), fichier,
                         octetsJournal(nom, lignes, ajout), avantRenommage);
}

// Not an errno: the journal changed between its reading and the rename.
constexpr int kJournalChange = 0x20000;
// Two seats add at once only while one of them lost the pupil's lock: a few rounds settle it.
constexpr int kEssaisJournal = 10;

// Adds `ajout` at the end of the journal of `nom` in `journaux`, creating the folder if needed
// (`creer` makes it); 0 or the errno of the failure, with `raison` for a journal not readable.
// As for the records, the journal must still hold the bytes read when the new one takes its
// name; else it is read again and the lines added anew, so that no writer drops another's line.
template <typename Creer>
int ajouter(const QString& journaux, const QString& donnees, const QString& nom,
            const QStringList& ajout, Creer&& creer, QString& raison,
            const std::function<void()>& avantComparaison = {})
{
    if (const int code = creer(); code != 0)
        return code;
    for (int essai = 0; essai < kEssaisJournal; ++essai) {
        QByteArray lus;
        const std::optional<JournalEleve> journal = lireJournal(journaux, nom, raison, &lus);
        if (!journal)
            return EIO;
        const QStringList lignes = lignesDe(*journal) + ajout;
        // A catch-up's mark stays: the games it names are the same first ones.
        const int code =
            ecrireJournal(journaux, donnees, nom, lignes, journal->ajout, [&]() -> int {
                if (avantComparaison)
                    avantComparaison();
                QString ignoree;
                QByteArray maintenant;
                return lireJournal(journaux, nom, ignoree, &maintenant) && maintenant == lus
                           ? 0
                           : kJournalChange;
            });
        if (code == 0)
            return 0;
        if (code == kJournalChange)
            continue;
        // A file server may make the rename and lose its answer: the game is then kept there,
        // and keeping it on the seat as well would add it twice.
        QString ignoree;
        const std::optional<JournalEleve> relu = lireJournal(journaux, nom, ignoree);
        return relu && lignesDe(*relu) == lignes ? 0 : code;
    }
    return EAGAIN;
}

QString journalDeClasse(const QString& dossier)
{
    return dossier + QLatin1String(kDossierAttente) + QLatin1Char('/');
}

int creerJournalDeClasse(const QString& dossier)
{
    // Not sticky: a pupil's journal is rewritten by whichever account plays her next.
    return creerDossierCommeParent(QFile::encodeName(dossier + QLatin1String(kDossierAttente)));
}

} // namespace

QString dossierAttenteLocal(const QString& donnees, const QString& dossier)
{
    // No data folder (no home, a program that keeps none): no journal of this seat, rather than
    // one at the root of the disk.
    if (donnees.isEmpty())
        return {};
    const QByteArray classe = QFile::encodeName(QDir(dossier).absolutePath());
    const QString empreinte = QString::fromLatin1(
        QCryptographicHash::hash(classe, QCryptographicHash::Sha256).toHex().left(32));
    return donnees + QStringLiteral("/en-attente/") + empreinte + QLatin1Char('/');
}

LieuAttente mettreEnAttente(const QString& dossier, const QString& donnees, const QString& nom,
                            const QString& ligne, LieuAttente lieu,
                            const std::function<void()>& avantComparaison)
{
    QString raisonClasse;
    if (lieu == LieuAttente::Classe) {
        const int classe = ajouter(
            journalDeClasse(dossier), donnees, nom, {ligne},
            [&] { return creerJournalDeClasse(dossier); }, raisonClasse, avantComparaison);
        if (classe == 0)
            return LieuAttente::Classe;
        if (raisonClasse.isEmpty())
            raisonClasse = raisonSysteme(classe);
    }
    const QString local = dossierAttenteLocal(donnees, dossier);
    QString raisonPoste;
    const int poste = local.isEmpty() ? ENOENT
                                      : ajouter(
                                            local, donnees, nom, {ligne},
                                            [&] { return QDir().mkpath(local) ? 0 : EACCES; },
                                            raisonPoste, avantComparaison);
    if (poste == 0)
        return LieuAttente::Poste;
    if (raisonPoste.isEmpty())
        raisonPoste = raisonSysteme(poste);
    if (lieu == LieuAttente::Poste)
        throw ErreurFichier(
            QStringLiteral("La partie n'a pas pu être mise en attente sur ce poste (%1).")
                .arg(raisonPoste));
    throw ErreurFichier(
        QStringLiteral("La partie n'a pas pu être mise en attente : dans le dossier "
                       "de la classe (%1), ni sur ce poste (%2).")
            .arg(raisonClasse, raisonPoste));
}

int remonterAttente(const QString& dossier, const QString& donnees, const QString& tenue)
{
    const QString local = dossierAttenteLocal(donnees, dossier);
    int remontees = 0;
    Descripteur journaux;
    if (ouvrirDossierJournal(local, journaux) != 0)
        return 0;
    // Hidden names are the writer's; lireJournal refuses what is not a regular file.
    QStringList fichiers;
    parcourirDossier(journaux.fd(), [&](const dirent& entree) {
        if (entree.d_name[0] != '.')
            fichiers.append(QFile::decodeName(entree.d_name));
    });
    fichiers.sort();
    for (const QString& nom : std::as_const(fichiers)) {
        QString raison;
        const std::optional<JournalEleve> journal = lireJournal(local, nom, raison);
        if (!journal || journal->resultats.isEmpty())
            continue;
        // The seat that holds her may be rewriting her journal: her games wait here meanwhile.
        Verrou verrou;
        if (nom != tenue) {
            try {
                verrou.prendre(dossier, nom);
            } catch (const ErreurOccupe&) {
                continue;
            }
        }
        const QStringList lignes = lignesDe(*journal);
        if (ajouter(
                journalDeClasse(dossier), donnees, nom, lignes,
                [&] { return creerJournalDeClasse(dossier); }, raison) != 0)
            break; // the class folder is still away: everything stays here
        // Only once they are in the class folder's journal: a stop in between gives at worst a
        // game twice in the journal, never a game lost. A game another window of this account
        // kept here meanwhile stays.
        QString ignoree;
        QByteArray lus;
        const std::optional<JournalEleve> relu = lireJournal(local, nom, ignoree, &lus);
        if (relu && lignesDe(*relu).mid(0, lignes.size()) == lignes) {
            const QStringList reste = lignesDe(*relu, lignes.size());
            if (reste.isEmpty())
                ecrireJournal(local, donnees, nom, {});
            else
                ecrireJournal(local, donnees, nom, reste, std::nullopt, [&]() -> int {
                    QByteArray maintenant;
                    return lireJournal(local, nom, ignoree, &maintenant) && maintenant == lus
                               ? 0
                               : kJournalChange;
                });
        }
        remontees += static_cast<int>(lignes.size());
    }
    return remontees;
}

QStringList attenteDe(const QString& dossier, const QString& nom)
{
    try {
        return lignesDe(journalDe(dossier, nom));
    } catch (const ErreurFichier&) {
        return {};
    }
}

JournalEleve journalDe(const QString& dossier, const QString& nom)
{
    if (!nomValide(dossier, nom))
        return JournalEleve{QFile::encodeName(nom), {}, 0, std::nullopt};
    QString raison;
    const std::optional<JournalEleve> journal = lireJournal(journalDeClasse(dossier), nom, raison);
    if (!journal)
        throw ErreurFichier(
            QStringLiteral("Impossible de lire les parties en attente : %1.").arg(raison));
    return *journal;
}

void ecrireAttente(const QString& dossier, const QString& donnees, const QString& nom,
                   const QStringList& lignes, const std::optional<AjoutEnCours>& ajout)
{
    if (const int code = ecrireJournal(journalDeClasse(dossier), donnees, nom, lignes, ajout))
        throw ErreurFichier(
            QStringLiteral("Impossible de mettre à jour les parties en attente : %1.")
                .arg(raisonSysteme(code)));
}

AjoutEnCours ajoutEnCours(const QByteArray& historiqueBrut, const QStringList& lignes)
{
    QByteArray apres = historiqueBrut;
    for (const QString& ligne : lignes)
        apres += ligneFichier(ligne);
    return {lignes.size(), apres.size(),
            QCryptographicHash::hash(apres, QCryptographicHash::Sha256).toHex()};
}

qsizetype dejaAjoutees(const JournalEleve& journal, const QByteArray& historiqueBrut)
{
    // Whoever can write the journal can write a mark: it counts only where the record holds
    // the very lines it names, as the record writes them, right before the place it gives.
    if (!journal.ajout || journal.ajout->parties > journal.resultats.size() ||
        historiqueBrut.size() < journal.ajout->taille)
        return 0;
    QByteArray ajoutees;
    for (const ResultatEnAttente& r : journal.resultats.first(journal.ajout->parties))
        ajoutees += ligneFichier(r.ligne);
    // Games recorded after it come later in the history and leave its beginning alone.
    const QByteArrayView debut = QByteArrayView(historiqueBrut).first(journal.ajout->taille);
    if (!debut.endsWith(ajoutees) ||
        QCryptographicHash::hash(debut, QCryptographicHash::Sha256).toHex() !=
            journal.ajout->empreinte)
        return 0;
    return journal.ajout->parties;
}

int rattraperAttente(const QString& dossier, const QString& donnees, const QString& nom,
                     Fiche& fiche, const QDateTime& quand)
{
    remonterAttente(dossier, donnees, nom);
    const JournalEleve journal = journalDe(dossier, nom);
    const qsizetype deja = dejaAjoutees(journal, fiche.historiqueBrut);
    const QStringList lignes = lignesDe(journal, deja);
    if (lignes.isEmpty()) {
        if (journal.ajout)
            ecrireAttente(dossier, donnees, nom, {});
        return static_cast<int>(deja);
    }
    int niveau = fiche.niveau;
    bool promotion = false;
    for (const QString& ligne : std::as_const(lignes)) {
        const std::optional<LigneResultat> partie = analyserLigneResultat(ligne);
        if (partie && deciderNiveau(partie->niveau, partie->points).promu) {
            promotion = true;
            niveau = std::max(niveau, partie->niveau + 1);
        }
    }
    // The mark first, then the record in one write, then the journal: a seat stopped anywhere
    // between leaves each game either waiting or recorded, never both.
    const AjoutEnCours ajout = ajoutEnCours(fiche.historiqueBrut, lignes);
    ecrireAttente(dossier, donnees, nom, lignes, ajout);
    // The journal as it is then, rid of the mark and of the first `retirees` games; a game put
    // there meanwhile by a seat that had lost the pupil's lock stays.
    const auto retirer = [&](qsizetype retirees) {
        try {
            const JournalEleve maintenant = journalDe(dossier, nom);
            if (maintenant.ajout != ajout)
                return;
            ecrireAttente(dossier, donnees, nom, lignesDe(maintenant, retirees));
        } catch (const Erreur&) {
            // The mark stays: the next load tells whether they are in the record.
        }
    };
    try {
        fiche = enregistrerParties(dossier, donnees, nom, fiche, niveau, promotion, nullptr, lignes,
                                   quand)
                    .fiche;
    } catch (const Erreur&) {
        // A frozen or vanished record: they keep waiting, in order. The mark goes only when
        // the record is seen without them; else the next load tells.
        bool sans = false;
        try {
            sans = lireFiche(dossier, nom).historiqueBrut == fiche.historiqueBrut;
        } catch (const Erreur&) {
        }
        if (sans)
            retirer(0);
        return static_cast<int>(deja);
    }
    retirer(lignes.size());
    return static_cast<int>(deja + lignes.size());
}

QString messageFicheNonEcrite()
{
    return QStringLiteral("Ta partie n'a pas pu être écrite dans ta fiche pour le moment.");
}

QString messageMiseEnAttente(LieuAttente lieu)
{
    if (lieu == LieuAttente::Classe)
        return QStringLiteral("Ta partie n'est pas perdue : elle attend dans le dossier de la "
                              "classe et sera ajoutée à ta fiche la prochaine fois que tu "
                              "choisiras ton nom.");
    return QStringLiteral("Ta partie n'est pas perdue : elle attend sur cet ordinateur et sera "
                          "ajoutée à ta fiche dès que le dossier de la classe sera de nouveau "
                          "là.");
}

QString messageAttenteAjoutee(int parties)
{
    if (parties == 1)
        return QStringLiteral("1 partie en attente a été ajoutée à ta fiche.");
    return QStringLiteral("%1 parties en attente ont été ajoutées à ta fiche.").arg(parties);
}
