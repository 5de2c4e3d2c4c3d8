#include "players/ligneresultat.h"

#include <limits>

namespace {

constexpr QStringView kApresDate = u" -> Niveau ";
constexpr QStringView kAvantMin = u". Nombres ";
constexpr QStringView kAvantMax = u" à ";
constexpr QStringView kAvantPoints = u" : ";
constexpr QStringView kFin = u" point(s).";

// Walks the text after the date; the first piece that does not fit makes the whole line fail.
class Lecteur {
public:
    explicit Lecteur(QStringView texte) : m_reste(texte) {}

    // A decimal integer as QString::number writes it: ASCII digits after an optional minus.
    int entier()
    {
        qsizetype i = 0;
        const bool negatif = !m_reste.isEmpty() && m_reste.front() == u'-';
        if (negatif)
            ++i;
        const qsizetype debutChiffres = i;
        constexpr qint64 kPlusGrand = qint64{std::numeric_limits<int>::max()} + 1;
        qint64 valeur = 0;
        while (m_ok && i < m_reste.size() && m_reste[i] >= u'0' && m_reste[i] <= u'9') {
            valeur = valeur * 10 + (m_reste[i].unicode() - u'0');
            m_ok = valeur <= kPlusGrand;
            ++i;
        }
        if (negatif)
            valeur = -valeur;
        m_ok = m_ok && i > debutChiffres && valeur <= std::numeric_limits<int>::max();
        if (!m_ok)
            return 0;
        m_reste = m_reste.sliced(i);
        return static_cast<int>(valeur);
    }

    void fixe(QStringView texte)
    {
        m_ok = m_ok && m_reste.startsWith(texte);
        if (m_ok)
            m_reste = m_reste.sliced(texte.size());
    }

    bool toutLu() const { return m_ok && m_reste.isEmpty(); }

private:
    QStringView m_reste;
    bool m_ok = true;
};

} // namespace

std::optional<LigneResultat> analyserLigneResultat(const QString& ligne)
{
    // Everything after the date is digits and fixed text, so the last " -> Niveau " is the one
    // that ends the date, whatever the date itself holds.
    const qsizetype finDate = ligne.lastIndexOf(kApresDate);
    if (finDate <= 0)
        return std::nullopt;
    Lecteur lecteur(QStringView(ligne).sliced(finDate + kApresDate.size()));
    LigneResultat partie;
    partie.niveau = lecteur.entier();
    lecteur.fixe(kAvantMin);
    partie.nombreMin = lecteur.entier();
    lecteur.fixe(kAvantMax);
    partie.nombreMax = lecteur.entier();
    lecteur.fixe(kAvantPoints);
    partie.points = lecteur.entier();
    lecteur.fixe(kFin);
    if (!lecteur.toutLu())
        return std::nullopt;
    partie.date = ligne.first(finDate);
    return partie;
}

QString ligneResultat(const QString& date, int niveauJoue, int nombreMin, int nombreMax, int points)
{
    QString ligne = date;
    ligne += kApresDate;
    ligne += QString::number(niveauJoue);
    ligne += kAvantMin;
    ligne += QString::number(nombreMin);
    ligne += kAvantMax;
    ligne += QString::number(nombreMax);
    ligne += kAvantPoints;
    ligne += QString::number(points);
    ligne += kFin;
    return ligne;
}
