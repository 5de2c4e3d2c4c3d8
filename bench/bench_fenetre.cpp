// The real main window, offscreen: one whole exercise, a record loaded into the memo and
// rewritten after a game, the roster rebuilt, and the window built and first painted. Each
// step is followed by the painting it causes, as on a screen.
#include "app/programme.h"
#include "app/tform1.h"
#include "app/tform2.h"
#include "donnees.h"
#include "game/etatjeu.h"
#include "ui/images.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void peindre()
{
    QApplication::processEvents();
}

struct Fenetre {
    Seance seance;
    EtatJeu& etat = seance.etat;
    std::unique_ptr<TForm1> f;
    std::unique_ptr<TForm2> fond;

    explicit Fenetre(const QString& dossier)
        : seance(dossier, QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
    {
        f = std::make_unique<TForm1>(seance);
        fond = std::make_unique<TForm2>(f.get());
        f->lierFond(fond.get());
        f->show();
        QApplication::setActiveWindow(f.get());
        peindre();
    }
    // Hidden first, while whole: hiding takes the focus from the roster box, which may then
    // report its name as picked, and the window must still be there to load it.
    ~Fenetre() { f->hide(); }
    Fenetre(const Fenetre&) = delete;
    Fenetre& operator=(const Fenetre&) = delete;
};

// A scratch data folder holding one player, "Ana", with a history of `lignes` lines.
class DossierAna {
public:
    explicit DossierAna(int lignes) : m_octets(donnees::fiche(lignes))
    {
        if (!m_racine.isValid())
            std::abort();
        QDir().mkpath(dossier());
        remettre();
    }
    QString dossier() const { return m_racine.path() + QStringLiteral("/Eleve/KAVRO/"); }
    void remettre() const { donnees::ecrire(dossier() + QStringLiteral("Ana"), m_octets); }

private:
    QTemporaryDir m_racine;
    QByteArray m_octets;
};

void ecrireDans(QLineEdit* boite, int nombre)
{
    boite->setFocus(Qt::TabFocusReason);
    boite->selectAll();
    QTest::keyClicks(boite, QString::number(nombre));
}

// Put up, answered by the keyboard, judged with Enter and painted; then the pause runs out and
// the next one is put up and painted. With z_complet:1 the pupil also writes the two multiples
// of ten and the three jumps of the Z before the total.
void BM_Exercice(benchmark::State& etat)
{
    const bool complet = etat.range(0) != 0;
    const DossierAna d(10);
    Fenetre w(d.dossier());
    w.f->Entree->hide();
    w.f->commenceClick();
    w.f->Timer2->stop(); // the game clock would end the game; its ticks are not this step
    peindre();
    const EtatJeu& e = w.etat;
    for (auto _ : etat) {
        if (complet) {
            const int haut = (e.depart / 10 + 1) * 10;
            const int bas = e.arrivee / 10 * 10;
            ecrireDans(w.f->Edit3, haut);
            ecrireDans(w.f->Edit4, bas);
            ecrireDans(w.f->Edit6, haut - e.depart);
            ecrireDans(w.f->Edit7, bas - haut);
            ecrireDans(w.f->Edit8, e.arrivee - bas);
        }
        ecrireDans(w.f->Edit1, e.difference);
        QTest::keyClick(w.f->Edit1, Qt::Key_Return);
        peindre();
        for (int i = 0; i < 5; ++i)
            w.f->seance.Timer3Timer();
        peindre();
    }
    if (e.points != static_cast<int>(etat.iterations()))
        etat.SkipWithError("an answer was not judged right");
}
BENCHMARK(BM_Exercice)->ArgName("z_complet")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The pupil picks a player: the record is read, the memo filled and painted.
void BM_ChargerFiche(benchmark::State& etat)
{
    const DossierAna d(static_cast<int>(etat.range(0)));
    Fenetre w(d.dossier());
    for (auto _ : etat) {
        w.f->ComboBox1->setEditText(QStringLiteral("Ana"));
        w.f->ComboBox1Change();
        peindre();
    }
    if (!w.f->BitBtn1->isEnabled())
        etat.SkipWithError("the record was not loaded");
    etat.SetItemsProcessed(etat.iterations() * etat.range(0));
    etat.SetComplexityN(etat.range(0));
}

// A game of 5 points ends: the line is made, the record read again to see it did not change,
// its previous version backed up, the record rewritten with the line, flushed and renamed into
// place, the line added to the memo, and the end panel painted.
void BM_EnregistrerPartie(benchmark::State& etat)
{
    const DossierAna d(static_cast<int>(etat.range(0)));
    Fenetre w(d.dossier());
    for (auto _ : etat) {
        etat.PauseTiming();
        d.remettre();
        w.f->ComboBox1->setEditText(QStringLiteral("Ana"));
        w.f->ComboBox1Change();
        w.etat.points = 5;
        w.etat.dejaSauve = 0;
        peindre();
        etat.ResumeTiming();
        w.f->sauveResultat();
        peindre();
    }
    if (w.etat.points != 0)
        etat.SkipWithError("the game was not recorded");
    etat.SetItemsProcessed(etat.iterations() * etat.range(0));
    etat.SetComplexityN(etat.range(0));
}

void tailles(benchmark::internal::Benchmark* b)
{
    b->ArgName("lignes")->Arg(10)->Arg(1000)->Arg(10000)->Arg(100000);
    b->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}
BENCHMARK(BM_ChargerFiche)->Apply(tailles);
BENCHMARK(BM_EnregistrerPartie)->Apply(tailles);

// The roster rebuilt, as after a registration: the folder listed and the box filled again.
void BM_Toutdebut(benchmark::State& etat)
{
    const QString& dossier = donnees::dossierJoueurs(static_cast<int>(etat.range(0)));
    Fenetre w(dossier);
    for (auto _ : etat) {
        w.f->Toutdebut();
        peindre();
    }
    if (w.f->ComboBox1->count() != etat.range(0))
        etat.SkipWithError("the roster is incomplete");
    etat.SetItemsProcessed(etat.iterations() * etat.range(0));
    etat.SetComplexityN(etat.range(0));
}
BENCHMARK(BM_Toutdebut)
    ->ArgName("joueurs")
    ->Arg(100)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The window built, shown and painted once, then closed: the part of the start-up that is the
// game's own once the toolkit is up (its first run, with cold caches, is in startup.sh).
void BM_ConstruireFenetre(benchmark::State& etat)
{
    const DossierAna d(10);
    for (auto _ : etat) {
        Fenetre w(d.dossier());
        benchmark::DoNotOptimize(w.f.get());
    }
}
BENCHMARK(BM_ConstruireFenetre)->Unit(benchmark::kMillisecond);

// The application icon at every size, as start-up paints it and as the X window system takes
// it: straight (not premultiplied) ARGB, every size in one property.
void BM_IconeApplication(benchmark::State& etat)
{
    for (auto _ : etat) {
        const QIcon icone = iconeApplication();
        qsizetype octets = 0;
        for (const QSize& taille : icone.availableSizes())
            octets +=
                icone.pixmap(taille).toImage().convertToFormat(QImage::Format_ARGB32).sizeInBytes();
        etat.counters["ko"] = static_cast<double>(octets) / 1024;
    }
}
BENCHMARK(BM_IconeApplication)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    preparerApplication();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
