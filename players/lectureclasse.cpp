/*
 * Turns the raw text of a class folder into values that can be shown and sorted. LecteurDates
 * picks its method once, from the locale's short format: the French form is parsed directly, while
 * another form goes through QLocale first, then the French parser, with each answer kept by text.
 * File names are decoded byte by byte, and the comparator gives them one order.
 */
#include "players/lectureclasse.h"

namespace {

// dd/mm/yyyy by hand: the common case, and QDate::fromString is slow on a million games.
std::optional<QDate> dateFrancaise(const QString& texte)
{
    constexpr qsizetype kLongueur = 10;
    if (texte.size() != kLongueur || texte[2] != u'/' || texte[5] != u'/')
        return std::nullopt;
    int valeurs[3] = {0, 0, 0};
    constexpr qsizetype kDebuts[3] = {0, 3, 6};
    constexpr qsizetype kLongueurs[3] = {2, 2, 4};
    for (int champ = 0; champ < 3; ++champ) {
        for (qsizetype i = kDebuts[champ]; i < kDebuts[champ] + kLongueurs[champ]; ++i) {
            const QChar c = texte[i];
            if (c < u'0' || c > u'9')
                return std::nullopt;
            valeurs[champ] = valeurs[champ] * 10 + (c.unicode() - u'0');
        }
    }
    // The loop checks only digits and slashes: 31/02/2009 gets this far and is refused by isValid.
    const QDate date(valeurs[2], valeurs[1], valeurs[0]);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace

LecteurDates::LecteurDates(const QLocale& locale)
    : m_locale(locale), m_format(locale.dateFormat(QLocale::ShortFormat))
{
    // QLocale reads "yy" as 19yy, but no game was recorded last century.
    m_anneeSurDeuxChiffres =
        m_format.contains(QLatin1String("yy")) && !m_format.contains(QLatin1String("yyyy"));
    m_formatFrancais = m_format == QLatin1String("dd/MM/yyyy");
}

std::optional<QDate> LecteurDates::lire(const QString& texte)
{
    if (m_formatFrancais)
        return dateFrancaise(texte);
    const auto trouvee = m_dejaLues.constFind(texte);
    if (trouvee != m_dejaLues.cend())
        return *trouvee;
    std::optional<QDate> date;
    QDate selonLocale = m_locale.toDate(texte, m_format);
    if (selonLocale.isValid()) {
        // A year read as 1909 becomes 2009; a four-digit format is left as read.
        if (m_anneeSurDeuxChiffres && selonLocale.year() < 2000)
            selonLocale = selonLocale.addYears(100);
        date = selonLocale;
    } else {
        date = dateFrancaise(texte);
    }
    // Failures are kept too, as an empty optional, so an unreadable text is not parsed again.
    m_dejaLues.insert(texte, date);
    return date;
}

QString nomLisible(QByteArrayView octets)
{
    QString nom;
    qsizetype i = 0;
    while (i < octets.size()) {
        const auto tete = static_cast<unsigned char>(octets[i]);
        // The first byte announces the length, and isValidUtf8 then judges the whole piece: a
        // stray 0x80 announces two bytes and is refused there.
        const qsizetype longueur = tete < 0x80 ? 1 : tete < 0xE0 ? 2 : tete < 0xF0 ? 3 : 4;
        if (i + longueur <= octets.size() && octets.sliced(i, longueur).isValidUtf8()) {
            nom += QString::fromUtf8(octets.sliced(i, longueur));
            i += longueur;
        } else {
            nom += QStringLiteral("\\x") +
                   QString::number(uint{tete}, 16).toUpper().rightJustified(2, u'0');
            // One byte only, whatever length was announced: in E9 6C, E9 is escaped and the "l"
            // after it is still read as a letter.
            ++i;
        }
    }
    return nom;
}

OrdreDesNoms::OrdreDesNoms() : m_collateur(QLocale(QLocale::French, QLocale::France))
{
    m_collateur.setNumericMode(true);
}

bool OrdreDesNoms::operator()(const QString& a, const QString& b) const
{
    const int ordre = m_collateur.compare(a, b);
    // Without this tie-break, two different names the collator deems equal would count as the same
    // key in a sorted container.
    return ordre != 0 ? ordre < 0 : a < b;
}
