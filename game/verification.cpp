/*
 * Jumps are compared as numbers, the total as exact text, so "07" can pass as a jump but not as a
 * total.
 */
#include "game/verification.h"

#include <optional>

QChar filtreTouche(QChar c)
{
    const char16_t u = c.unicode();
    if (u == 8 || u == 13 || u == u'.' || (u >= u'0' && u <= u'9'))
        return c;
    return QChar(0);
}

namespace {

std::optional<qint64> entier(const QString& texte)
{
    bool ok = false;
    const int n = texte.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    // Widened to 64 bits so that the subtraction in sautJuste cannot overflow: two ints at
    // opposite ends of their range differ by more than an int holds.
    return n;
}

bool sautJuste(const QString& debut, const QString& fin, const QString& saut)
{
    const auto a = entier(debut);
    const auto b = entier(fin);
    const auto s = entier(saut);
    return a && b && s && *b - *a == *s;
}

} // namespace

std::array<bool, 3> jugerSauts(const BoitesZ& b)
{
    return {sautJuste(b.edit9, b.edit3, b.edit6), sautJuste(b.edit3, b.edit4, b.edit7),
            sautJuste(b.edit4, b.edit5, b.edit8)};
}

bool totalJuste(const QString& reponse, int difference)
{
    return reponse == QString::number(difference);
}

QString ligneQuestion(const QString& question, const QString& reponse)
{
    return reponse == QLatin1String("0") ? question : question + reponse;
}
