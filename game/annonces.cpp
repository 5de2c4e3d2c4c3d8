/*
 * Builds the sentences spoken during a game, as plain functions of their arguments with no state
 * kept. Scores share one helper for the plural, and wrong answers are gathered into one
 * comma-separated list.
 */
#include "game/annonces.h"

#include "game/textes.h"

#include <QStringList>

namespace {

QString texteScore(int points)
{
    // In French, 0 and 1 take the singular.
    return QStringLiteral("%1 %2").arg(points).arg(qAbs(points) <= 1 ? QStringLiteral("point")
                                                                     : QStringLiteral("points"));
}

} // namespace

QString annonceQuestion(const QString& ligneQuestion)
{
    // The cut keeps the question mark: "Combien pour aller de 47 à 83 ?  Réponse : " ends at "83
    // ?". A text without one is kept whole, trimmed.
    const qsizetype fin = ligneQuestion.indexOf(QLatin1Char('?'));
    return fin < 0 ? ligneQuestion.trimmed() : ligneQuestion.left(fin + 1);
}

QString annonceVerification(bool totalJuste, const std::array<bool, 3>& sautsJustes, int points)
{
    // Same order as sautsJustes, since one index reads both.
    static const char* const kSauts[] = {"le premier saut", "le deuxième saut",
                                         "le troisième saut"};
    QStringList faux;
    for (std::size_t i = 0; i < sautsJustes.size(); ++i)
        if (!sautsJustes[i])
            faux << QString::fromUtf8(kSauts[i]);
    // A right total still names the wrong jumps, after the score.
    if (totalJuste) {
        QString texte = QStringLiteral("Bravo ! Score : %1.").arg(texteScore(points));
        if (!faux.isEmpty())
            texte += QStringLiteral(" À revoir : %1.").arg(faux.join(QStringLiteral(", ")));
        return texte;
    }
    // Added last, so this list is never empty.
    faux << QStringLiteral("la réponse");
    return QStringLiteral("Faux : %1.").arg(faux.join(QStringLiteral(", ")));
}

QString annonceFin(int points, const QString& messageFin)
{
    QString texte =
        QStringLiteral("C'est fini pour cette fois. Score : %1.").arg(texteScore(points));
    if (!messageFin.isEmpty())
        texte +=
            QLatin1Char(' ') + QString(messageFin).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return texte;
}

QString annonceInscription(const QString& nom)
{
    // Both arguments go in one call, so a "%2" inside the name is not replaced.
    return QStringLiteral("Inscription faite pour %1. Choisis maintenant ton nom dans « %2 ».")
        .arg(nom, kQuiJoue);
}
