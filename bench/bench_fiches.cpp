// What no file in the data folder may cost a seat: a record of one line of a megabyte or of ten
// megabytes of empty lines loaded into the real window (time, and the memory it takes at its
// peak), and a game recorded, and the start-up cleanup, while another account has filled the
// data folder with look-alikes of this account's fallback writing folder.
#include "app/programme.h"
#include "app/tform1.h"
#include "app/tform2.h"
#include "players/ecrituredurable.h"
#include "players/fiche.h"
#include "players/menage.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void peindre()
{
    QApplication::processEvents();
}

// The record's forms, by the benchmark's argument.
QByteArray ficheEnorme(int forme)
{
    QByteArray octets = "*_*\r\n1\r\nTes r\xc3\xa9sultats :\r\n";
    if (forme == 0)
        return octets + QString(500000, u'é').toUtf8() + "\r\n";
    const qsizetype vides = (10'000'000 - octets.size()) / 2;
    for (qsizetype i = 0; i < vides; ++i)
        octets += "\r\n";
    return octets;
}

const char* nomDeForme(int forme)
{
    return forme == 0 ? "1 Mo, une ligne" : "10 Mo de lignes vides";
}

// Resident memory from /proc/self/status, in kB: "VmRSS" now, "VmHWM" its peak since reset.
long memoire(const char* champ)
{
    QFile statut(QStringLiteral("/proc/self/status"));
    if (!statut.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& ligne : statut.readAll().split('\n'))
        if (ligne.startsWith(champ))
            return ligne.mid(qstrlen(champ) + 1).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Sets the peak back to what is resident now (Linux: "5" to clear_refs), once the memory freed
// earlier went back to the system: reused, it would not count again.
long repartirDuResident()
{
    ::malloc_trim(0);
    const int effacer = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (effacer >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(effacer, "5", 1);
        ::close(effacer);
    }
    return memoire("VmRSS:");
}

class DossierL {
public:
    explicit DossierL(const QByteArray& octets)
    {
        if (!m_racine.isValid())
            std::abort();
        QDir().mkpath(dossier());
        QFile f(dossier() + QStringLiteral("L"));
        if (!f.open(QIODevice::WriteOnly) || f.write(octets) != octets.size())
            std::abort();
    }
    QString dossier() const { return m_racine.path() + QStringLiteral("/Eleve/KAVRO/"); }

private:
    QTemporaryDir m_racine;
};

// The name typed in the roster box: the record read, the results box filled and painted. The
// peak is the most memory above what was resident before the load, over all the loads.
void BM_ChargerDansLaFenetre(benchmark::State& etat)
{
    const int forme = static_cast<int>(etat.range(0));
    etat.SetLabel(nomDeForme(forme));
    const DossierL d(ficheEnorme(forme));
    Seance seance(d.dossier(),
                  QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    TForm1 f(seance);
    TForm2 fond(&f);
    f.lierFond(&fond);
    f.show();
    peindre();
    long pic = 0;
    for (auto _ : etat) {
        etat.PauseTiming();
        f.ComboBox1->setEditText(QString());
        f.ComboBox1Change();
        peindre();
        const long avant = repartirDuResident();
        etat.ResumeTiming();
        f.ComboBox1->setEditText(QStringLiteral("L"));
        f.ComboBox1Change();
        peindre();
        etat.PauseTiming();
        pic = std::max(pic, memoire("VmHWM:") - avant);
        etat.ResumeTiming();
    }
    if (!f.BitBtn1->isEnabled())
        etat.SkipWithError("the record was not loaded");
    etat.counters["pic_Mo"] = static_cast<double>(pic) / 1024;
    f.hide();
}
BENCHMARK(BM_ChargerDansLaFenetre)->ArgName("forme")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The record read alone, as every load and every recording reads it.
void BM_LireFiche(benchmark::State& etat)
{
    const int forme = static_cast<int>(etat.range(0));
    etat.SetLabel(nomDeForme(forme));
    const DossierL d(ficheEnorme(forme));
    long pic = 0;
    for (auto _ : etat) {
        etat.PauseTiming();
        const long avant = repartirDuResident();
        etat.ResumeTiming();
        const Fiche fiche = lireFiche(d.dossier(), QStringLiteral("L"));
        benchmark::DoNotOptimize(fiche.historiqueBrut.constData());
        etat.PauseTiming();
        pic = std::max(pic, memoire("VmHWM:") - avant);
        etat.ResumeTiming();
    }
    etat.counters["pic_Mo"] = static_cast<double>(pic) / 1024;
}
BENCHMARK(BM_LireFiche)->ArgName("forme")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A data folder where another account took the shared writing folder's and this account's own
// folder's names, and planted `sosies` folders named like this account's fallback. Root only:
// the folders must belong to another account.
class DossierAssiege {
public:
    explicit DossierAssiege(int sosies)
    {
        if (!m_racine.isValid())
            std::abort();
        const QByteArray d = QFile::encodeName(dossier());
        QDir().mkpath(dossier());
        QFile partage(dossier() + QLatin1String(kDossierEcriture));
        if (!partage.open(QIODevice::WriteOnly))
            std::abort();
        const QByteArray personnel = d + nomEcriturePersonnel();
        m_possible = ::mkdir(personnel.constData(), 0755) == 0 &&
                     ::chown(personnel.constData(), 61002, 61002) == 0;
        for (int i = 0; m_possible && i < sosies; ++i) {
            const QByteArray sosie = personnel + '-' + QByteArray::number(0x10000 + i, 16);
            m_possible = ::mkdir(sosie.constData(), 0755) == 0 &&
                         ::chown(sosie.constData(), 61002, 61002) == 0;
        }
        creerFiche(dossier(), donneesLocales(), QStringLiteral("Ana"), QStringLiteral("1"));
    }
    QString dossier() const { return m_racine.path() + QStringLiteral("/KAVRO/"); }
    // This account's own data folder, where it remembers its fallback writing folder.
    QString donneesLocales() const { return m_racine.path() + QStringLiteral("/donnees"); }
    bool possible() const { return m_possible; }

private:
    QTemporaryDir m_racine;
    bool m_possible = false;
};

// One game recorded: the record read, backed up, written through the writing folder and renamed.
void BM_EnregistrerParmiSosies(benchmark::State& etat)
{
    const DossierAssiege d(static_cast<int>(etat.range(0)));
    if (!d.possible()) {
        etat.SkipWithError("root only: the look-alikes must be another account's");
        return;
    }
    const QString ligne = QStringLiteral("05/03/2009 -> Niveau 1. Nombres 20 à 59 : 3 point(s).");
    Fiche fiche = lireFiche(d.dossier(), QStringLiteral("Ana"));
    for (auto _ : etat) {
        fiche = enregistrerPartie(d.dossier(), d.donneesLocales(), QStringLiteral("Ana"), fiche, 1,
                                  false, nullptr, ligne, QDateTime::currentDateTime())
                    .fiche;
    }
}
BENCHMARK(BM_EnregistrerParmiSosies)
    ->ArgName("sosies")
    ->Arg(0)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);

// The cleanup that every start-up runs.
void BM_NettoyerParmiSosies(benchmark::State& etat)
{
    const DossierAssiege d(static_cast<int>(etat.range(0)));
    if (!d.possible()) {
        etat.SkipWithError("root only: the look-alikes must be another account's");
        return;
    }
    // A game first: the fallback folder exists, as on any seat that already played.
    enregistrerPartie(d.dossier(), d.donneesLocales(), QStringLiteral("Ana"),
                      lireFiche(d.dossier(), "Ana"), 1, false, nullptr, QStringLiteral("x"),
                      QDateTime::currentDateTime());
    for (auto _ : etat)
        benchmark::DoNotOptimize(
            nettoyerProvisoires(d.dossier(), d.donneesLocales(), std::time(nullptr)));
}
BENCHMARK(BM_NettoyerParmiSosies)
    ->ArgName("sosies")
    ->Arg(0)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    preparerApplication();
    // The fallback's name is remembered under the test folder, not in the user's own data.
    QStandardPaths::setTestModeEnabled(true);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
