// One refresh of the teacher's window on a class of 40 pupils with a year of games each (2,000):
// nothing changed, and one record changed since the last. With --appels [FOLDER], one refresh
// of each kind between marks on standard error, in a class made in FOLDER (a share's) when
// given, for bench/classe_appels.sh to count its system calls.
#include "donnees.h"
#include "players/attente.h"
#include "players/etatclasse.h"
#include "players/verrou.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int kEleves = 40;
constexpr int kPartiesParEleve = 2000;
// Seats playing now, and pupils with games waiting.
constexpr int kEnJeu = 12;
constexpr int kEnAttente = 3;
const QDate kLundi(2023, 6, 19);

void ecrire(const QString& chemin, const QByteArray& octets)
{
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        fichier.write(octets) != octets.size())
        std::abort();
}

// A class in the middle of a lesson: every record, a dozen locks, a few waiting games; made in
// `base` (a share's folder) when given, else in the temporary folder.
class Classe {
public:
    explicit Classe(const QString& base = {})
        : m_racine((base.isEmpty() ? QDir::tempPath() : base) + QStringLiteral("/classe-XXXXXX"))
    {
        if (!m_racine.isValid())
            std::abort();
        const QString d = dossier();
        QDir(d).mkdir(kDossierVerrous);
        QDir(d).mkdir(kDossierAttente);
        const QByteArray octets = donnees::octetsFiche(4, donnees::historique(kPartiesParEleve));
        for (int e = 0; e < kEleves; ++e) {
            const QString nom = QStringLiteral("Élève %1").arg(e);
            ecrire(d + nom, octets);
            if (e < kEnJeu) {
                InfosVerrou infos = infosDeCeProcessus(nom);
                infos.poste = QStringLiteral("poste%1").arg(e, 2, 10, QLatin1Char('0'));
                ecrire(Verrou::chemin(d, nom), contenuVerrou(infos));
            }
            if (e >= kEleves - kEnAttente)
                ecrire(
                    d + kDossierAttente + u'/' + nom,
                    octetsJournal(nom, {QStringLiteral("20/06/2023 -> Niveau 4. Nombres 24 à 140 : "
                                                       "9 point(s).")}));
        }
    }
    QString dossier() const { return m_racine.path() + u'/'; }
    // Rewrites one record with one game more or less, as a seat recording a game does.
    void changerUneFiche()
    {
        m_plus = !m_plus;
        ecrire(dossier() + QStringLiteral("Élève 7"),
               donnees::octetsFiche(4, donnees::historique(kPartiesParEleve + (m_plus ? 1 : 0))));
    }

private:
    QTemporaryDir m_racine;
    bool m_plus = false;
};

Classe& classe(const QString& base = {})
{
    static Classe c(base);
    return c;
}

void BM_RafraichirRienNeChange(benchmark::State& etat)
{
    EtatClasse lecture(classe().dossier(), QLocale(QLocale::French, QLocale::France));
    qsizetype lues = 0;
    lecture.surLecture([&lues](const QByteArray&) { ++lues; });
    lecture.rafraichir(kLundi);
    lues = 0;
    for (auto _ : etat)
        benchmark::DoNotOptimize(lecture.rafraichir(kLundi).size());
    etat.counters["fiches_lues"] =
        benchmark::Counter(static_cast<double>(lues), benchmark::Counter::kAvgIterations);
}

void BM_RafraichirUneFicheChangee(benchmark::State& etat)
{
    EtatClasse lecture(classe().dossier(), QLocale(QLocale::French, QLocale::France));
    qsizetype lues = 0;
    lecture.surLecture([&lues](const QByteArray&) { ++lues; });
    lecture.rafraichir(kLundi);
    lues = 0;
    for (auto _ : etat) {
        etat.PauseTiming();
        classe().changerUneFiche();
        etat.ResumeTiming();
        benchmark::DoNotOptimize(lecture.rafraichir(kLundi).size());
    }
    etat.counters["fiches_lues"] =
        benchmark::Counter(static_cast<double>(lues), benchmark::Counter::kAvgIterations);
}

// The window's first reading: every record.
void BM_PremiereLecture(benchmark::State& etat)
{
    for (auto _ : etat) {
        EtatClasse lecture(classe().dossier(), QLocale(QLocale::French, QLocale::France));
        benchmark::DoNotOptimize(lecture.rafraichir(kLundi).size());
    }
}

void repere(const char* phase)
{
    const QByteArray ligne = QByteArray("== ") + phase + '\n';
    [[maybe_unused]] const ssize_t ecrit = ::write(STDERR_FILENO, ligne.constData(), ligne.size());
}

// For strace, in `base` when given: the first reading, then one refresh with nothing changed, one
// after a change.
int appels(const QString& base)
{
    Classe& c = classe(base);
    EtatClasse lecture(c.dossier(), QLocale(QLocale::French, QLocale::France));
    repere("premiere");
    lecture.rafraichir(kLundi);
    repere("rien");
    lecture.rafraichir(kLundi);
    repere("pause");
    c.changerUneFiche();
    repere("une");
    lecture.rafraichir(kLundi);
    repere("fin");
    return 0;
}

} // namespace

BENCHMARK(BM_RafraichirRienNeChange)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_RafraichirUneFicheChangee)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_PremiereLecture)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

int main(int argc, char** argv)
{
    if ((argc == 2 || argc == 3) && std::strcmp(argv[1], "--appels") == 0)
        return appels(argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
