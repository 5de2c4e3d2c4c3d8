/*
 * Decides which names may have a record, finds the record a typed name means, and tells a pupil
 * why a name is refused. Names are compared through one folded key, while paths are the folder and
 * the name joined and measured in encoded bytes. The registration check runs its tests in a fixed
 * order, which settles the message shown when a name fails several of them. Nothing here creates
 * or changes a file: the disk is only asked whether an entry exists.
 */
#include "players/nomfiche.h"

#include "game/textes.h"
#include "players/actionsclasse.h"
#include "players/attente.h"
#include "players/citation.h"
#include "players/ecrituredurable.h"
#include "players/sauvegarde.h"
#include "players/sousdossier.h"
#include "players/verrou.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>

bool nomValide(const QString& dossier, const QString& nom)
{
    if (nom.isEmpty() || nom == QLatin1String(".") || nom == QLatin1String(".."))
        return false;
    // A NUL would end the path early once it is passed to the system as a C string, so the call
    // would act on another name.
    if (nom.contains(QLatin1Char('/')) || nom.contains(QLatin1Char('\\')) ||
        nom.contains(QChar(u'\0')))
        return false;
    // The limit covers folder and name together, in encoded bytes: behind "./Eleve/KAVRO/" (14
    // bytes) a name has 241 left.
    return cheminNatifFiche(dossier, nom).size() <= kLongueurCheminMax;
}

QString cheminFiche(const QString& dossier, const QString& nom)
{
    // Nothing is put between the two, so `dossier` must already end with its separator.
    return dossier + nom;
}

QString cleEleve(const QString& nom)
{
    // Folding can leave a letter and its accent as separate characters, hence the second
    // composition; without it two equal names could get different keys.
    return nom.normalized(QString::NormalizationForm_C)
        .toCaseFolded()
        .normalized(QString::NormalizationForm_C);
}

QString nomInscrit(const QString& saisi, const QStringList& inscrits)
{
    // The exact spelling goes first, so that with both "Ana" and "ana" listed each still opens its
    // own record.
    if (inscrits.contains(saisi))
        return saisi;
    const QString nfc = saisi.normalized(QString::NormalizationForm_C);
    if (inscrits.contains(nfc))
        return nfc;
    const QString cle = cleEleve(saisi);
    QString trouve;
    for (const QString& inscrit : inscrits) {
        if (cleEleve(inscrit) != cle)
            continue;
        // `trouve` stays null until a first match, so reaching this with a value means a second
        // record has the same key.
        if (!trouve.isNull())
            return saisi; // "Ana" and "ANA" both there: the pupil says which
        trouve = inscrit;
    }
    return trouve.isNull() ? saisi : trouve;
}

QByteArray cheminNatifFiche(const QString& dossier, const QString& nom)
{
    return QFile::encodeName(cheminFiche(dossier, nom));
}

bool ficheExiste(const QString& dossier, const QString& nom)
{
    // Must come before the disk is asked: "." or a name with a slash would lead to something other
    // than an entry of this folder.
    if (!nomValide(dossier, nom))
        return false;
    // A link, even a broken one, or a special file counts: the name is taken, and loading it
    // says why it cannot be read, where "no such pupil" would hide what another account did.
    Descripteur racine;
    if (ouvrirRacine(QFile::encodeName(dossier), racine) != 0)
        return false;
    struct stat etat {};
    // The name is looked up relative to the folder just opened. Whatever the error, not only a
    // missing entry, the answer is that there is no record.
    if (::fstatat(racine.fd(), QFile::encodeName(nom).constData(), &etat, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    return !S_ISDIR(etat.st_mode);
}

namespace {

// What the registration box may hold without the pupil meaning a name: refused without a word.
bool refusSilencieux(const QString& candidat)
{
    // These are exact comparisons: two blanks are not silent, and examinerInscription answers them
    // with the message about a final space.
    return candidat.isEmpty() || candidat == QLatin1String(" ") || candidat == kInviteInscription ||
           candidat == kPersonne;
}

// The prompt left in the box with a name typed into it or after it.
bool contientInvite(const QString& candidat)
{
    return candidat != kInviteInscription && candidat.contains(kInviteInscription);
}

struct CaractereNomme {
    char16_t caractere;
    // Decoded with fromUtf8 when the message is built, since the words have accents.
    const char* mots; // UTF-8
};

constexpr CaractereNomme kCaracteresInterdits[] = {
    {u'\\', "barre oblique inversée"},
    {u'/', "barre oblique"},
    {u':', "deux-points"},
    {u'*', "astérisque"},
    {u'?', "point d'interrogation"},
    {u'"', "guillemet"},
    {u'<', "plus petit que"},
    {u'>', "plus grand que"},
    {u'|', "barre verticale"},
};

bool controleBidirectionnel(char16_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// What cannot be shown in a message as it is: it would break the line or turn the text around.
bool invisible(QChar c)
{
    return c.category() == QChar::Other_Control || controleBidirectionnel(c.unicode());
}

// Windows takes these for devices, with any extension and in any case; the superscript digits
// count as digits there.
bool nomDePeripherique(QStringView base)
{
    // Only the view gets shorter, not the caller's name: "CON .txt" arrives as "CON " and is
    // compared as "CON".
    while (base.endsWith(u' '))
        base.chop(1);
    static const QString kNoms[] = {QStringLiteral("CON"), QStringLiteral("PRN"),
                                    QStringLiteral("AUX"), QStringLiteral("NUL")};
    for (const QString& nom : kNoms) {
        if (base.compare(nom, Qt::CaseInsensitive) == 0)
            return true;
    }
    // The size test also guards first(3) and base[3] below. "COM10" and "COM" leave here as
    // ordinary names, and "COM0" fails the digit test.
    if (base.size() != 4 ||
        !(base.first(3).compare(QLatin1String("COM"), Qt::CaseInsensitive) == 0 ||
          base.first(3).compare(QLatin1String("LPT"), Qt::CaseInsensitive) == 0))
        return false;
    const char16_t chiffre = base[3].unicode();
    return (chiffre >= u'1' && chiffre <= u'9') || chiffre == u'\u00B9' || chiffre == u'\u00B2' ||
           chiffre == u'\u00B3';
}

QString code(QChar c)
{
    // Padded with zeros to four digits: the character 7 gives "U+0007".
    return QStringLiteral("U+%1").arg(QString::number(c.unicode(), 16).toUpper(), 4, u'0');
}

} // namespace

QString pourquoiNomInterdit(const QString& nom)
{
    const QString pasDansUnNom = QStringLiteral("ne peut pas être dans un nom");
    // The first offending character in reading order is the one reported: "a?b:" names the
    // question mark.
    for (const QChar c : nom) {
        for (const CaractereNomme& interdit : kCaracteresInterdits) {
            if (c == interdit.caractere)
                return QStringLiteral("le caractère « %1 » (%2) %3")
                    .arg(QString(c), QString::fromUtf8(interdit.mots), pasDansUnNom);
        }
        // Tabs and line ends are control characters too, so they are tested before the general
        // case, which would show only a code.
        if (c == u'\t')
            return QStringLiteral("une tabulation ") + pasDansUnNom;
        if (c == u'\r' || c == u'\n')
            return QStringLiteral("un retour à la ligne ") + pasDansUnNom;
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("un caractère invisible (%1) %2").arg(code(c), pasDansUnNom);
        // Unicode files these under format characters, not controls, so the test above lets them
        // through.
        if (controleBidirectionnel(c.unicode()))
            return QStringLiteral("un caractère invisible qui change le sens de l'écriture (%1) %2")
                .arg(code(c), pasDansUnNom);
    }
    if (nom.endsWith(u'.'))
        return QStringLiteral("un nom ne peut pas finir par un point");
    if (nom.endsWith(u' '))
        return QStringLiteral("un nom ne peut pas finir par un espace");
    // Only what precedes the first dot counts: "con.tar.gz" is judged as "con".
    const QStringView base =
        QStringView(nom).first(nom.contains(u'.') ? nom.indexOf(u'.') : nom.size());
    if (nomDePeripherique(base))
        return QStringLiteral("« %1 » est un nom réservé par Windows").arg(base);
    return {};
}

bool nomReserve(const QString& nom)
{
    const QString ecriture = QString::fromLatin1(kDossierEcriture);
    // The hyphen is part of the prefix, so a name that merely begins with the same letters remains
    // free.
    return nom == ecriture || nom.startsWith(ecriture + QLatin1Char('-')) ||
           nom == QLatin1String(kDossierSauvegardes) || nom == QLatin1String(kDossierVerrous) ||
           nom == QLatin1String(kDossierAttente) || nom == QLatin1String(kDossierArchives);
}

bool inscriptionPossible(const QString& dossier, const QString& candidat)
{
    // The disk is asked last, once the tests on the text have passed. The name is judged as typed,
    // without the NFC step of examinerInscription.
    return !refusSilencieux(candidat) && !contientInvite(candidat) &&
           pourquoiNomInterdit(candidat).isEmpty() && nomValide(dossier, candidat) &&
           !nomReserve(candidat) && !ficheExiste(dossier, candidat);
}

namespace {

QString forme(const QString& nom)
{
    return cleEleve(nom.trimmed());
}

// Two names may share one message: each is quoted shorter than alone. What would break the
// message's line or turn its text around shows as a replacement sign.
QString cite(const QString& nom)
{
    // One sign replaces one character, before the cut, so the length limit applies to what the
    // pupil will see.
    QString visible = nom;
    for (QChar& c : visible) {
        if (invisible(c))
            c = QChar::ReplacementCharacter;
    }
    return citation(visible, 60);
}

} // namespace

Inscription examinerInscription(const QString& dossier, const QString& candidat,
                                const QStringList& inscrits)
{
    Inscription verdict;
    // Filled in even when the name is refused; `possible` starts false, so each early return below
    // is a refusal.
    verdict.nom = candidat.normalized(QString::NormalizationForm_C);
    if (refusSilencieux(candidat))
        return verdict;
    const QString nfc = verdict.nom;
    const qsizetype place = kLongueurCheminMax - QFile::encodeName(dossier).size();
    // A name with a NUL skips this test and is refused further down as holding an invisible
    // character.
    if (!nfc.contains(QChar(u'\0')) && cheminNatifFiche(dossier, nfc).size() > kLongueurCheminMax) {
        verdict.raison = QStringLiteral("Ce nom est trop long : un nom de fichier ne peut pas "
                                        "dépasser %1 octets ici (une lettre accentuée en compte "
                                        "deux). Choisis un nom plus court.")
                             .arg(place);
        return verdict;
    }
    if (contientInvite(nfc)) {
        // Both texts go in with a single arg call, so a "%2" typed in the name is shown as it is
        // rather than replaced.
        verdict.raison = QStringLiteral("Impossible d'inscrire « %1 » : efface d'abord « %2 » et "
                                        "écris seulement ton nom.")
                             .arg(cite(candidat), kInviteInscription);
        return verdict;
    }
    if (nomReserve(nfc)) {
        verdict.raison = QStringLiteral("Impossible d'inscrire « %1 » : ce nom est celui d'un "
                                        "dossier du jeu. Choisis un autre nom.")
                             .arg(cite(candidat));
        return verdict;
    }
    // Compared before the forbidden characters are looked for: "Ana " with "Ana" listed is told
    // the name exists, and only an unknown "Léo " hears about its final space.
    const QString cherche = forme(nfc);
    for (const QString& inscrit : inscrits) {
        if (forme(inscrit) == cherche) {
            verdict.raison = QStringLiteral("Impossible d'inscrire « %1 » : ce nom existe déjà "
                                            "(« %2 »).")
                                 .arg(cite(candidat), cite(inscrit));
            return verdict;
        }
    }
    if (const QString pourquoi = pourquoiNomInterdit(nfc); !pourquoi.isEmpty()) {
        verdict.raison = QStringLiteral("Impossible d'inscrire « %1 » : %2. Choisis un autre nom.")
                             .arg(cite(candidat), pourquoi);
        return verdict;
    }
    // A backstop without a message: slashes, NUL, "." and ".." were answered by
    // pourquoiNomInterdit, and excess length by the first test.
    if (!nomValide(dossier, nfc))
        return verdict;
    // The roster is only what the caller passed, so the disk is asked as well, under both
    // spellings: a record may be stored with its accents decomposed.
    if (ficheExiste(dossier, nfc) || ficheExiste(dossier, candidat)) {
        verdict.raison = QStringLiteral("Impossible d'inscrire « %1 » : ce nom existe déjà.")
                             .arg(cite(candidat));
        return verdict;
    }
    // A verdict, not a reservation: the name can still be taken before the record is created.
    verdict.possible = true;
    return verdict;
}
