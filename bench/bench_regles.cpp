// The rules alone, without a window: the draw, the judging of a check, the result line, and
// the record files and the roster at every size a school can reach.
#include "donnees.h"
#include "game/exercice.h"
#include "game/niveaux.h"
#include "game/verification.h"
#include "players/fiche.h"
#include "players/ligneresultat.h"
#include "players/liste.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

namespace {

// One exercise at a level, drawn as the window draws it: a fresh counter (Timer1 ticks between
// two exercises), the ring of recent draws and a Mersenne twister behind a std::function.
void BM_Tirage(benchmark::State& etat)
{
    const LigneNiveau ligne = *ligneNiveau(static_cast<int>(etat.range(0)));
    std::mt19937 generateur(12345);
    const Aleatoire rnd = [&generateur](int n) {
        return std::uniform_int_distribution<int>(0, n - 1)(generateur);
    };
    Anneau dejaFaits{};
    int index = 0;
    int compteur = 0;
    for (auto _ : etat) {
        compteur += 3;
        const Tirage t =
            tirerExercice(ligne.nombreMin, ligne.nombreMax, compteur, dejaFaits, index, rnd);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_Tirage)->DenseRange(1, kNiveauMax)->ArgName("niveau");

// A check as "Vérifier" makes it: the three jumps read from the boxes, then the total.
void BM_Verification(benchmark::State& etat)
{
    const Exercice ex = exerciceDepuis(83, 4);
    const int haut = (ex.depart / 10 + 1) * 10;
    const int bas = ex.arrivee / 10 * 10;
    const BoitesZ boites{QString::number(ex.depart),
                         QString::number(haut),
                         QString::number(bas),
                         QString::number(ex.arrivee),
                         QString::number(haut - ex.depart),
                         QString::number(bas - haut),
                         QString::number(ex.arrivee - bas)};
    const QString total = QString::number(ex.difference);
    for (auto _ : etat) {
        const auto sauts = jugerSauts(boites);
        const bool juste = totalJuste(total, ex.difference);
        benchmark::DoNotOptimize(sauts);
        benchmark::DoNotOptimize(juste);
    }
}
BENCHMARK(BM_Verification);

// The line a recorded game adds, with today's date in the machine's short format as the window
// writes it.
void BM_LigneResultat(benchmark::State& etat)
{
    const QLocale locale = QLocale::system();
    for (auto _ : etat) {
        const QString ligne = ligneResultat(
            locale.toString(QDate::currentDate(), QLocale::ShortFormat), 3, 20, 109, 14);
        benchmark::DoNotOptimize(ligne.constData());
    }
}
BENCHMARK(BM_LigneResultat);

// The same line read back, as the class report reads every line of every record.
void BM_AnalyseLigneResultat(benchmark::State& etat)
{
    const QString ligne = ligneResultat(QStringLiteral("05/03/2009"), 3, 20, 109, 14);
    for (auto _ : etat)
        benchmark::DoNotOptimize(analyserLigneResultat(ligne));
}
BENCHMARK(BM_AnalyseLigneResultat);

class Fiche1 {
public:
    explicit Fiche1(int lignes)
    {
        if (!m_racine.isValid())
            std::abort();
        donnees::ecrire(dossier() + QStringLiteral("Ana"), donnees::fiche(lignes));
    }
    QString dossier() const { return m_racine.path() + u'/'; }
    // This account's own data folder, apart from the class's.
    QString donneesLocales() const { return m_local.path(); }

private:
    QTemporaryDir m_racine;
    QTemporaryDir m_local;
};

void parLigne(benchmark::State& etat)
{
    etat.SetItemsProcessed(etat.iterations() * etat.range(0));
    etat.SetComplexityN(etat.range(0));
}

void BM_LireFiche(benchmark::State& etat)
{
    const Fiche1 f(static_cast<int>(etat.range(0)));
    for (auto _ : etat) {
        const Fiche fiche = lireFiche(f.dossier(), QStringLiteral("Ana"));
        benchmark::DoNotOptimize(fiche.historiqueBrut.constData());
    }
    parLigne(etat);
}

// A game recorded the way the game does it: the replaced version kept as a backup, the whole
// file written again with one more line, flushed to disk, checked once more and renamed into
// place. The history stays the same size: each game starts from the same typed history.
void BM_EnregistrerPartie(benchmark::State& etat)
{
    const int lignes = static_cast<int>(etat.range(0));
    const Fiche1 f(lignes);
    const QStringList historique = donnees::historique(lignes);
    const QString nouvelle = ligneResultat(QStringLiteral("30/06/2025"), 8, 99, 199, 12);
    Fiche chargee = lireFiche(f.dossier(), QStringLiteral("Ana"));
    QDateTime quand(QDate(2025, 6, 30), QTime(10, 0));
    for (auto _ : etat) {
        quand = quand.addSecs(1);
        chargee = enregistrerPartie(f.dossier(), f.donneesLocales(), QStringLiteral("Ana"), chargee,
                                    3, false, &historique, nouvelle, quand)
                      .fiche;
    }
    parLigne(etat);
}

void tailles(benchmark::internal::Benchmark* b)
{
    b->ArgName("lignes")->Arg(10)->Arg(1000)->Arg(10000)->Arg(100000);
    b->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);
}
BENCHMARK(BM_LireFiche)->Apply(tailles);
BENCHMARK(BM_EnregistrerPartie)->Apply(tailles);

void BM_ListerDossier(benchmark::State& etat)
{
    const QString& dossier = donnees::dossierJoueurs(static_cast<int>(etat.range(0)));
    for (auto _ : etat) {
        const Liste liste = listerDossier(dossier);
        benchmark::DoNotOptimize(liste.joueurs.constData());
    }
    etat.SetItemsProcessed(etat.iterations() * etat.range(0));
    etat.SetComplexityN(etat.range(0));
}
BENCHMARK(BM_ListerDossier)
    ->ArgName("joueurs")
    ->Arg(100)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
