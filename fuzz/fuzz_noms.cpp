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

    const bool refuse = nom.isEmpty() || nom == QLatin1String(" ") || nom == kInviteInscription ||
                        nom == kPersonne || nom == QLatin1String(".ecriture") ||
                        nom.startsWith(QLatin1String(".ecriture-")) ||
                        nom == QLatin1String(".sauvegardes");
    exiger(inscriptionPossible(kDossier, nom) == (valide && !refuse),
           "inscription possible : un nom valide qui n'est ni vide, ni blanc, ni l'invite, ni "
           "null, ni un dossier du jeu");
    exiger(!ficheExiste(kDossier, nom), "pas de fiche dans un dossier absent");

    // Every use of the name fails with a message, here because the folder is missing or the
    // name invalid; either way the message quotes the name without flooding the box.
    messageCorrect(messageDe([&] { lireFiche(kDossier, nom); }), nom);
    if (!valide) {
        messageCorrect(messageDe([&] { creerFiche(kDossier, nom, QStringLiteral("1")); }), nom);
        messageCorrect(messageDe([&] {
                           enregistrerPartie(kDossier, nom, Fiche{}, 2, false, nullptr,
                                             QStringLiteral("x"), QDateTime());
                       }),
                       nom);
    }
    const QString conversion =
        messageDe([&] { analyserFiche(nom, QByteArrayLiteral("*_*\r\nun\r\n")); });
    messageCorrect(conversion, nom);
    return 0;
}
