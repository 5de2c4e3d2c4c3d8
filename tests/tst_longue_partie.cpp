// Years of use in one run: a scripted class plays 1,000 games through the real window, and
// every record file ends up holding exactly the games the script played, in order.

#include "fenetre.h"

#include <QMap>

#include <array>
#include <random>

namespace {

constexpr int kParties = 1000;
constexpr unsigned kGraine = 20090305;

struct Plage {
    int min;
    int max;
};
// The number range of each level, as the pupil's record names it.
constexpr std::array<Plage, 8> kPlages{
    {{20, 59}, {40, 99}, {20, 109}, {50, 119}, {60, 139}, {40, 159}, {50, 199}, {99, 199}}};

// Newcomers register along the way: (game number, name). No name is a prefix of another, so
// typing one never loads another on the way.
const QList<std::pair<int, QString>> kInscriptions{{0, QStringLiteral("Ana")},
                                                   {0, QStringLiteral("Bob")},
                                                   {150, QStringLiteral("Zoé")},
                                                   {400, QStringLiteral("Léo")},
                                                   {700, QStringLiteral("Inès")}};

// The peak resident memory of the process so far, in kB.
qint64 picMemoire()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// What the record of each pupil must hold, kept by the rules of the game as the pupil sees
// them, apart from the program.
class Modele {
public:
    struct Fiche {
        int niveau = 1;
        QStringList historique{QStringLiteral("Tes résultats :")};
    };

    void inscrire(const QString& nom) { m_fiches.insert(nom, Fiche{}); }
    void charger(const QString& nom)
    {
        m_joueur = nom;
        niveau = m_fiches.value(nom).niveau;
    }
    void preparer() { niveau = std::min(niveau, 8); }

    // The game is left or over with `points`: decided and recorded if it scored.
    void decider(int points)
    {
        if (points == 0)
            return;
        const int joue = niveau;
        if (points >= 10)
            ++niveau;
        const Plage p = kPlages[static_cast<std::size_t>(joue - 1)];
        Fiche& f = m_fiches[m_joueur];
        f.niveau = niveau;
        f.historique << m_date + QStringLiteral(" -> Niveau %1. Nombres %2 à %3 : %4 point(s).")
                                     .arg(joue)
                                     .arg(p.min)
                                     .arg(p.max)
                                     .arg(points);
        ++m_enregistrees;
    }

    QByteArray octets(const QString& nom) const
    {
        const Fiche f = m_fiches.value(nom);
        QByteArray b = "*_*\r\n" + QByteArray::number(f.niveau) + "\r\n";
        for (const QString& l : f.historique)
            b += l.toUtf8() + "\r\n";
        return b;
    }
    QStringList joueurs() const { return m_fiches.keys(); }
    const QString& joueur() const { return m_joueur; }
    int enregistrees() const { return m_enregistrees; }

    int niveau = 1;

private:
    QMap<QString, Fiche> m_fiches;
    QString m_joueur;
    QString m_date = QStringLiteral("05/03/2009");
    int m_enregistrees = 0;
};

enum class Ecran { Entree, Pret, Fini };

} // namespace

class TestLonguePartie : public QObject {
    Q_OBJECT
private slots:
    void milleParties();
};

void TestLonguePartie::milleParties()
{
    Fenetre w;
    Modele m;
    std::mt19937 hasard(kGraine);
    const auto tirer = [&hasard](int n) {
        return std::uniform_int_distribution<int>(0, n - 1)(hasard);
    };
    QStringList inscrits;
    Ecran ecran = Ecran::Entree;
    qint64 picApres10 = 0;

    // From the entry panel: a pupil is chosen, typed or picked from the list, and "Jouer".
    const auto choisirEtJouer = [&] {
        const QString nom = inscrits.at(tirer(int(inscrits.size())));
        // Picking the name the box shows already changes nothing, so that one is typed.
        if (tirer(2) == 0 || w.f->ComboBox1->currentText() == nom) {
            w.choisir(nom);
        } else {
            w.f->ComboBox1->setCurrentIndex(w.f->ComboBox1->findText(nom));
            emit w.f->ComboBox1->textActivated(nom);
        }
        m.charger(nom);
        QTest::mouseClick(w.f->BitBtn1, Qt::LeftButton);
        m.preparer();
    };

    for (int partie = 0; partie < kParties; ++partie) {
        for (const auto& [quand, nom] : kInscriptions) {
            if (quand != partie)
                continue;
            if (ecran != Ecran::Entree) {
                // Back to the entry panel to let the newcomer register.
                if (ecran == Ecran::Fini)
                    QTest::mouseClick(w.f->BitBtn3, Qt::LeftButton);
                else
                    w.f->MenuItem6->trigger();
                ecran = Ecran::Entree;
            }
            w.inscrire(nom);
            m.inscrire(nom);
            inscrits << nom;
        }

        // Get a game ready.
        switch (ecran) {
        case Ecran::Entree:
            choisirEtJouer();
            break;
        case Ecran::Fini: {
            const int choix = tirer(10);
            if (choix < 6) {
                QTest::mouseClick(w.f->BitBtn2, Qt::LeftButton); // "Continuer"
                m.preparer();
            } else if (choix < 8) {
                QTest::mouseClick(w.f->BitBtn3, Qt::LeftButton); // "Autre joueur"
                choisirEtJouer();
            } else if (m.niveau > 1) {
                w.f->MenuItem5->trigger(); // "Niveau précédent" on the end panel
                --m.niveau;
                m.preparer();
            } else {
                w.f->MenuItem7->trigger();
                ++m.niveau;
                m.preparer();
            }
            break;
        }
        case Ecran::Pret:
            break;
        }
        QVERIFY2(!w.f->commence->isHidden(), qPrintable(QStringLiteral("partie %1").arg(partie)));
        QTest::mouseClick(w.f->commence, Qt::LeftButton);
        QCOMPARE(w.etat->niveau, m.niveau);

        // Play: right and wrong answers, the clock ticking, the pauses.
        const int points = tirer(4) == 0 ? 0 : tirer(13);
        for (int i = 0; i < points; ++i) {
            if (tirer(4) == 0)
                w.repondre(false);
            if (tirer(3) == 0)
                w.f->seance.Timer2Timer();
            w.repondre();
            if (i + 1 < points || tirer(2) == 0)
                w.finirPause();
        }
        QCOMPARE(w.etat->points, points);

        // Leave: at the end of the clock, by a level command, or by changing the pupil.
        const int fin = tirer(20);
        if (fin < 3 && m.niveau < 8) {
            w.f->MenuItem7->trigger(); // "Niveau suivant"
            m.decider(points);
            m.niveau = std::min(m.niveau + 1, 8);
            ecran = Ecran::Pret;
        } else if (fin < 6 && m.niveau > 1) {
            w.f->MenuItem5->trigger(); // "Niveau précédent"
            m.decider(points);
            m.niveau = std::min(m.niveau - 1, 8);
            ecran = Ecran::Pret;
        } else if (fin < 8) {
            w.f->MenuItem6->trigger(); // "Changer de joueur"
            m.decider(points);
            ecran = Ecran::Entree;
        } else {
            w.finirPartie();
            m.decider(points);
            ecran = Ecran::Fini;
        }
        QCOMPARE(w.etat->niveau, m.niveau);
        QCOMPARE(w.etat->points, 0);
        for (const QString& texte : w.boites.textes())
            QCOMPARE(texte, QStringLiteral("C'est fini pour cette fois."));
        w.boites.vues.clear();

        if (partie + 1 == 10)
            picApres10 = picMemoire();
    }

    for (const QString& nom : m.joueurs())
        QCOMPARE(Fenetre::lire(nom), m.octets(nom));
    QStringList fichiers =
        QDir(QStringLiteral("Eleve/KAVRO")).entryList(QDir::Files | QDir::Hidden);
    fichiers.sort();
    QStringList attendus = m.joueurs();
    attendus.sort();
    QCOMPARE(fichiers, attendus);
    QVERIFY(m.enregistrees() > kParties / 2);

    const qint64 picApres1000 = picMemoire();
    qInfo("%d parties jouées, %d enregistrées ; pic de mémoire après 10 parties : %lld ko, "
          "après %d : %lld ko (%+.1f %%)",
          kParties, m.enregistrees(), picApres10, kParties, picApres1000,
          100.0 * double(picApres1000 - picApres10) / double(picApres10));
#ifndef __SANITIZE_ADDRESS__ // the sanitizer's quarantine keeps freed memory on purpose
    QVERIFY2(picApres10 > 0 && picApres1000 * 100 <= picApres10 * 105,
             "la mémoire grandit avec les parties jouées");
#endif
}

QTEST_MAIN(TestLonguePartie)
#include "tst_longue_partie.moc"
