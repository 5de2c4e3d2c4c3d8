// The whole teacher's report on a large class: reading every record file, the CSV and the page.
#include "bilan/classe.h"
#include "bilan/csv.h"
#include "bilan/html.h"
#include "donnees.h"
#include "players/fiche.h"
#include "players/ligneresultat.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int kEleves = 1000;
constexpr int kPartiesParEleve = 1000;
constexpr int kPartiesParJour = 4;

// Written once and shared by every run: what a school's folder could hold after years of play.
class GrandeClasse {
public:
    GrandeClasse()
    {
        if (!m_racine.isValid())
            std::abort();
        const QDate rentree(2022, 9, 1);
        const QLocale francais(QLocale::French, QLocale::France);
        for (int e = 0; e < kEleves; ++e) {
            QStringList historique{QStringLiteral("Tes résultats :")};
            historique.reserve(kPartiesParEleve + 1);
            for (int p = 0; p < kPartiesParEleve; ++p) {
                const int niveau = 1 + std::min(7, p / 140);
                const QString date = francais.toString(rentree.addDays(p / kPartiesParJour),
                                                       QStringLiteral("dd/MM/yyyy"));
                historique.append(
                    ligneResultat(date, niveau, 20 + niveau, 60 + 20 * niveau, (p * 7 + e) % 23));
            }
            QFile fichier(dossier() + QStringLiteral("Élève %1").arg(e));
            const QByteArray octets = donnees::octetsFiche(8, historique);
            if (!fichier.open(QIODevice::WriteOnly) || fichier.write(octets) != octets.size())
                std::abort();
        }
    }
    QString dossier() const { return m_racine.path() + u'/'; }

private:
    QTemporaryDir m_racine;
};

const GrandeClasse& grandeClasse()
{
    static const GrandeClasse classe;
    return classe;
}

void bilanComplet(benchmark::State& etat, const QLocale& locale)
{
    const QString dossier = grandeClasse().dossier();
    const QDate jour(2025, 6, 30);
    for (auto _ : etat) {
        const Classe classe = lireClasse(dossier, locale);
        const QByteArray csv = bilanCsv(classe);
        const QByteArray html = bilanHtml(classe, dossier, jour);
        benchmark::DoNotOptimize(csv.data());
        benchmark::DoNotOptimize(html.data());
        etat.counters["Mo_html"] = static_cast<double>(html.size()) / 1e6;
    }
    etat.SetItemsProcessed(etat.iterations() * kEleves * kPartiesParEleve);
}

// The machine's locale is the French one, as in a French school.
void BM_BilanClasse(benchmark::State& etat)
{
    bilanComplet(etat, QLocale(QLocale::French, QLocale::France));
}

// French records read on a machine set to another locale: each date is tried twice.
void BM_BilanClasseAutreLocale(benchmark::State& etat)
{
    bilanComplet(etat, QLocale(QLocale::English, QLocale::UnitedStates));
}

} // namespace

BENCHMARK(BM_BilanClasse)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_BilanClasseAutreLocale)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

BENCHMARK_MAIN();
