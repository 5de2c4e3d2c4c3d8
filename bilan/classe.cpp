#include "bilan/classe.h"

#include "game/erreurs.h"
#include "players/fiche.h"
#include "players/liste.h"

#include <QCollator>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <dirent.h>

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
    const QDate date(valeurs[2], valeurs[1], valeurs[0]);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString raisonDossier(int code)
{
    switch (code) {
    case ENOENT:
        return QStringLiteral("dossier introuvable");
    case ENOTDIR:
        return QStringLiteral("ce n'est pas un dossier");
    case EACCES:
    case EPERM:
        return QStringLiteral("permission refusée");
    default:
        return QStringLiteral("erreur du système n° %1").arg(code);
    }
}

// listerDossier() cannot tell an empty folder from one it could not open.
void verifierDossier(const QString& dossier)
{
    DIR* flux = ::opendir(QFile::encodeName(dossier).constData());
    if (flux == nullptr)
        throw ErreurFichier(QStringLiteral("Impossible de lire le dossier %1 : %2.")
                                .arg(dossier, raisonDossier(errno)));
    ::closedir(flux);
}

// French order whatever the machine's locale, so that a report reads the same everywhere;
// "Élève2" before "Élève10". Names the collator deems equal fall back to their code points.
class OrdreDesNoms {
public:
    OrdreDesNoms() : m_collateur(QLocale(QLocale::French, QLocale::France))
    {
        m_collateur.setNumericMode(true);
    }
    bool operator()(const QString& a, const QString& b) const
    {
        const int ordre = m_collateur.compare(a, b);
        return ordre != 0 ? ordre < 0 : a < b;
    }

private:
    QCollator m_collateur;
};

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
        if (m_anneeSurDeuxChiffres && selonLocale.year() < 2000)
            selonLocale = selonLocale.addYears(100);
        date = selonLocale;
    } else {
        date = dateFrancaise(texte);
    }
    m_dejaLues.insert(texte, date);
    return date;
}

void trierParties(QList<Partie>& parties)
{
    std::stable_sort(parties.begin(), parties.end(), [](const Partie& a, const Partie& b) {
        if (a.date && b.date)
            return *a.date < *b.date;
        return a.date.has_value() && !b.date.has_value();
    });
}

const Partie* derniereEnregistree(const Eleve& eleve)
{
    const auto derniere =
        std::max_element(eleve.parties.cbegin(), eleve.parties.cend(),
                         [](const Partie& a, const Partie& b) { return a.rang < b.rang; });
    return derniere == eleve.parties.cend() ? nullptr : &*derniere;
}

Classe lireClasse(const QString& dossier, const QLocale& locale)
{
    // The reader joins folder and name as they are.
    const QString dossierFiches = dossier.endsWith(u'/') ? dossier : dossier + u'/';
    verifierDossier(dossierFiches);

    Classe classe;
    LecteurDates dates(locale);
    const QStringList noms = listerDossier(dossierFiches).joueurs;
    for (const QString& nom : noms) {
        Fiche fiche;
        try {
            fiche = lireFiche(dossierFiches, nom);
        } catch (const Erreur& erreur) {
            classe.illisibles.append({nom, erreur.message()});
            continue;
        }
        Eleve eleve{nom, fiche.niveau, {}};
        for (const QString& ligne : std::as_const(fiche.historique)) {
            std::optional<LigneResultat> resultat = analyserLigneResultat(ligne);
            if (!resultat)
                continue;
            const std::optional<QDate> date = dates.lire(resultat->date);
            eleve.parties.append({std::move(*resultat), date, eleve.parties.size()});
        }
        trierParties(eleve.parties);
        classe.eleves.append(std::move(eleve));
    }

    const OrdreDesNoms ordre;
    std::sort(classe.eleves.begin(), classe.eleves.end(),
              [&ordre](const Eleve& a, const Eleve& b) { return ordre(a.nom, b.nom); });
    std::sort(
        classe.illisibles.begin(), classe.illisibles.end(),
        [&ordre](const FicheIllisible& a, const FicheIllisible& b) { return ordre(a.nom, b.nom); });
    return classe;
}
