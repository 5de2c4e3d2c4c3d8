// Arbitrary player names against the name rules, in memory: a valid name is one plain entry of
// the data folder within the length limit, an invalid one has no record and every attempt to use
// it fails with a short French message. The real folder is fuzz_disque's work.
//
// First byte even: the rest is the name in UTF-8. Odd: the rest is the name in raw UTF-16,
// lone surrogates and NULs included, as a pasted text can hold them.

#include "commun.h"
#include "game/erreurs.h"
#include "game/textes.h"
#include "players/fiche.h"
#include "players/nomfiche.h"

#include <QFile>

namespace {

// A folder that cannot exist (there is no process 0), as long as the game's own, so that the
// length limit falls where it does in the game and the existence test answers from the rules.
const QString kDossier = QStringLiteral("/proc/0/KAVRO/");
// No data folder of this account: nothing is remembered on disk.
const QString kDonnees;
static_assert(sizeof("/proc/0/KAVRO/") == sizeof("./Eleve/KAVRO/"));

template <typename F> QString messageDe(F&& f)
{
    try {
        f();
    } catch (const Erreur& e) {
        return e.message();
    }
    return {};
}

// A message that quotes a name is short, and cuts it without splitting a character.
void messageCorrect(const QString& message, const QString& nom)
{
    exiger(messageLisible(message), "message lisible");
    if (QStringView(nom).isValidUtf16())
        exiger(QStringView(message).isValidUtf16(), "la citation du nom ne coupe pas un caractère");
}

// What a Windows server, or Samba for it, keeps as typed, said apart from the rule's own words.
bool serveurLeGarde(const QString& nom)
{
    for (const QChar c : nom) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || QStringView(u"\\/:*?\"<>|").contains(c) ||
            u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) ||
            (u >= 0x2066 && u <= 0x2069))
            return false;
    }
    if (nom.endsWith(QLatin1Char('.')) || nom.endsWith(QLatin1Char(' ')))
        return false;
    QString base = nom.section(QLatin1Char('.'), 0, 0).toUpper();
    while (base.endsWith(QLatin1Char(' ')))
        base.chop(1);
    static const QStringList peripheriques = [] {
        QStringList noms{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                         QStringLiteral("NUL")};
        for (const QString& chiffre :
             {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
              QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
              QStringLiteral("9"), QStringLiteral("\u00B9"), QStringLiteral("\u00B2"),
              QStringLiteral("\u00B3")})
            noms << QStringLiteral("COM") + chiffre << QStringLiteral("LPT") + chiffre;
        return noms;
    }();
    return !peripheriques.contains(base);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    if (taille == 0)
        return 0;
    const QByteArray reste = octets(donnees + 1, taille - 1);
    const QString nom =
        donnees[0] % 2 == 0
            ? QString::fromUtf8(reste)
            : QString(reinterpret_cast<const QChar*>(reste.constData()), reste.size() / 2);

    const bool valide = nomValide(kDossier, nom);
    exiger(cheminFiche(kDossier, nom) == kDossier + nom, "le chemin est le dossier et le nom");
    const QByteArray chemin = cheminNatifFiche(kDossier, nom);
    const QByteArray dossierNatif = QFile::encodeName(kDossier);
    exiger(chemin.startsWith(dossierNatif), "le chemin part du dossier de données");
    const QByteArray composante = chemin.sliced(dossierNatif.size());
    const bool sure = !composante.isEmpty() && composante != "." && composante != ".." &&
                      !composante.contains('/') && !composante.contains('\0') &&
                      !nom.contains(QLatin1Char('\\')) && !nom.contains(QChar(u'\0'));
    exiger(valide == (sure && chemin.size() <= kLongueurCheminMax),
           "valide : une seule composante sûre, dans la limite de longueur");

    const bool refuse =
        nom.isEmpty() || nom == QLatin1String(" ") || nom.contains(kInviteInscription) ||
        nom == kPersonne || nom == QLatin1String(".ecriture") ||
        nom.startsWith(QLatin1String(".ecriture-")) || nom == QLatin1String(".sauvegardes") ||
        nom == QLatin1String(".verrous") || nom == QLatin1String(".en-attente");
    const QString raison = pourquoiNomInterdit(nom);
    exiger(raison.isEmpty() == serveurLeGarde(nom), "le serveur garde exactement ces noms");
    exiger(raison.isEmpty() || messageLisible(raison), "la raison d'un refus se lit");
    exiger(inscriptionPossible(kDossier, nom) == (valide && !refuse && serveurLeGarde(nom)),
           "inscription possible : un nom valide que le serveur garde, qui n'est ni vide, ni "
           "blanc, ni ne contient l'invite, ni null, ni un dossier du jeu");
    exiger(!ficheExiste(kDossier, nom), "pas de fiche dans un dossier absent");
    // The typed name opens a listed record of its key, or itself.
    const QString ouvert = nomInscrit(nom, {QStringLiteral("Ana"), nom.toUpper()});
    exiger(ouvert == nom || cleEleve(ouvert) == cleEleve(nom),
           "un nom tapé ouvre une fiche de sa clé");

    // Every use of the name fails with a message, here because the folder is missing or the
    // name invalid; either way the message quotes the name without flooding the box.
    messageCorrect(messageDe([&] { lireFiche(kDossier, nom); }), nom);
    if (!valide) {
        messageCorrect(messageDe([&] { creerFiche(kDossier, kDonnees, nom, QStringLiteral("1")); }),
                       nom);
        messageCorrect(messageDe([&] {
                           enregistrerPartie(kDossier, kDonnees, nom, Fiche{}, 2, false, nullptr,
                                             QStringLiteral("x"), QDateTime());
                       }),
                       nom);
    }
    const QString conversion =
        messageDe([&] { analyserFiche(nom, QByteArrayLiteral("*_*\r\nun\r\n")); });
    messageCorrect(conversion, nom);
    return 0;
}
