#pragma once

// A real main window, shown offscreen in a fresh working directory, for the window tests.

#include "game/partie.h"
#include "journaux_de_test.h"
#include "octets.h"
#include "players/liste.h"
#include "programme.h"
#include "ui/widgetjauge.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

// The day every window test plays on, so that result lines are compared as written:
// "05/03/2009 -> Niveau 1. Nombres 20 à 59 : 10 point(s)."
inline QDate jourDesTests()
{
    return QDate(2009, 3, 5);
}

// The result line of a game recorded on the tests' day.
inline QString ligneDesTests(int niveau, int min, int max, int points)
{
    return QStringLiteral("05/03/2009 -> Niveau %1. Nombres %2 à %3 : %4 point(s).")
        .arg(niveau)
        .arg(min)
        .arg(max)
        .arg(points);
}

// The program as it starts, on the tests' day, from 10 o'clock.
inline Parametres parametresDesTests()
{
    Parametres p;
    p.donnees = donneesDuPoste();
    // A second later at each reading, as on a real seat: backups keep their order.
    p.maintenant = [t = QDateTime(jourDesTests(), QTime(10, 0))]() mutable {
        return t = t.addSecs(1);
    };
    return p;
}

// Clocks short enough for whole games through the real event loop; `horlogeNiveau` is the
// period of the game clock, so a game lasts 100 times that.
inline Parametres parametresRapides(int horlogeNiveau)
{
    Parametres p = parametresDesTests();
    p.cadence = Cadence{.compteur = 3,
                        .horloge = 5,
                        .pauseInitiale = 1,
                        .pause = 1,
                        .horlogeNiveau = horlogeNiveau};
    return p;
}

// Types text key by key, accented letters included.
inline void taper(QWidget* cible, const QString& texte)
{
    for (const QChar c : texte) {
        const Qt::Key touche =
            c.isDigit() ? Qt::Key(Qt::Key_0 + c.digitValue())
                        : (c.unicode() < 128 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown);
        QTest::sendKeyEvent(QTest::Click, cible, touche, QString(c), Qt::NoModifier);
    }
}

// The pupil types a name into the roster box of a window, as if letter by letter at the end.
inline void choisirDans(TForm1* f, const QString& nom)
{
    f->ComboBox1->lineEdit()->clear();
    f->ComboBox1->lineEdit()->setFocus();
    taper(f->ComboBox1->lineEdit(), nom);
}

// The pupil's gestures on any window, for tests with one seat or several.

// Picks a name from the roster's list, as with the mouse.
inline void prendre(TForm1* f, const QString& nom)
{
    const int i = f->ComboBox1->findText(nom, Qt::MatchExactly);
    QVERIFY2(i >= 0, qPrintable(nom.left(40)));
    f->ComboBox1->setCurrentIndex(i);
    emit f->ComboBox1->textActivated(f->ComboBox1->currentText());
}

// Answers the exercise on screen right (or wrong) by typing and pressing Enter.
inline void repondre(TForm1* f, const EtatJeu& etat, bool juste = true)
{
    const int d = etat.difference + (juste ? 0 : 1);
    f->Edit1->setFocus();
    f->Edit1->selectAll();
    taper(f->Edit1, QString::number(d));
    QTest::keyClick(f->Edit1, Qt::Key_Return);
}

inline void finirPause(TForm1* f)
{
    for (int i = 0; i < kTicsPause; ++i)
        f->seance.Timer3Timer();
}

// Scores n points in the running game, each followed by its pause.
inline void marquer(TForm1* f, const EtatJeu& etat, int n)
{
    for (int i = 0; i < n; ++i) {
        repondre(f, etat);
        finirPause(f);
    }
}

inline void finirPartie(TForm1* f, const EtatJeu& etat)
{
    while (etat.tics < kTicsPartie)
        f->seance.Timer2Timer();
}

// "Jouer", "Commencer", `points` right answers, then the clock runs out.
inline void partie(TForm1* f, const EtatJeu& etat, int points)
{
    QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
    QTest::mouseClick(f->commence, Qt::LeftButton);
    marquer(f, etat, points);
    finirPartie(f, etat);
}

// Answers every modal box that opens, noting what it said. With `echap`, answers with the
// Escape key, as a pupil at the keyboard does, and notes whether that closed the box.
class Boites : public QObject {
public:
    struct Vue {
        QString titre;
        QString texte;
        QMessageBox::Icon icone;
        bool fermeeParEchap = false;
        Qt::TextFormat format = Qt::AutoText;
    };

    Boites()
    {
        m_veille.setInterval(5);
        connect(&m_veille, &QTimer::timeout, this, [this] {
            auto* boite = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!boite || !boite->isVisible())
                return;
            if (pendant)
                pendant(boite);
            Vue vue{boite->windowTitle(), boite->text(), boite->icon(), false, boite->textFormat()};
            if (echap) {
                QTest::keyClick(boite->windowHandle(), Qt::Key_Escape);
                vue.fermeeParEchap = !boite->isVisible();
            }
            if (boite->isVisible()) {
                if (QAbstractButton* b = boite->button(reponse))
                    b->click();
                else
                    boite->done(0);
            }
            vues.push_back(vue);
        });
        m_veille.start();
    }

    QList<Vue> vues;
    QMessageBox::StandardButton reponse = QMessageBox::Ok;
    bool echap = false;
    // Runs while a box is on screen, before it is answered: what the window shows behind it.
    std::function<void(QMessageBox*)> pendant;

    QStringList textes() const
    {
        QStringList t;
        for (const Vue& v : vues)
            t << v.texte;
        return t;
    }

private:
    QTimer m_veille;
};

struct Fenetre {
    QTemporaryDir dossier;
    QString ancien = QDir::currentPath();
    std::unique_ptr<Programme> programme;
    EtatJeu* etat = nullptr;
    TForm1* f = nullptr;
    TForm2* fond = nullptr;
    Boites boites;

    // Files to put in the data folder before the window starts: name -> bytes.
    // `premiereImage`: let the first frame come, and what waits for it, before the test goes on.
    explicit Fenetre(const QList<std::pair<QString, QByteArray>>& fiches = {},
                     const Parametres& parametres = parametresDesTests(), bool premiereImage = true)
    {
        // The application as main sets it up, once.
        static const bool prete = (preparerApplication(), true);
        Q_UNUSED(prete);
        journalDuPosteDeTest();
        QDir::setCurrent(dossier.path());
        if (!fiches.isEmpty()) {
            QDir().mkpath(kDossierEleves);
            for (const auto& [nom, contenu] : fiches)
                ecrire(nom, contenu);
        }
        programme = std::make_unique<Programme>(parametres);
        etat = &programme->etat;
        f = &programme->form1;
        fond = &programme->form2;
        programme->demarrer();
        QApplication::setActiveWindow(f);
        if (premiereImage)
            (void)QTest::qWaitFor([this] { return f->policesDifferees.isEmpty(); });
    }
    ~Fenetre()
    {
        programme.reset();
        viderDemandeDeFin();
        viderLeJournalDuPoste(kDossierEleves);
        QDir::setCurrent(ancien);
    }

    // A window manager hands the keys back to the main window when a box closes; the offscreen
    // platform has none, so the test does it.
    void reprendre()
    {
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f));
    }

    // As the pupil at the keyboard finds the window: active, and boxes answered with Escape.
    void auClavier()
    {
        boites.echap = true;
        (void)QTest::qWaitForWindowActive(f);
    }

    WidgetJauge* gauge() const { return f->gauge; }

    static QString chemin(const QString& nom) { return kDossierEleves + nom; }
    static void ecrire(const QString& nom, const QByteArray& contenu)
    {
        QVERIFY(ecrireOctets(chemin(nom), contenu));
    }
    static QByteArray lire(const QString& nom) { return lireOctets(chemin(nom)); }

    // The pupil types a name into the roster box, as if letter by letter at the end.
    void choisir(const QString& nom) { choisirDans(f, nom); }

    void inscrire(const QString& nom)
    {
        f->Edit2->setText(nom);
        QTest::mouseClick(f->Button5, Qt::LeftButton);
    }

    // Registers, picks and starts a game for a player.
    void commencer(const QString& nom)
    {
        inscrire(nom);
        choisir(nom);
        QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
        QTest::mouseClick(f->commence, Qt::LeftButton);
    }

    void prendre(const QString& nom) { ::prendre(f, nom); }
    void repondre(bool juste = true) { ::repondre(f, *etat, juste); }
    void finirPause() { ::finirPause(f); }
    void marquer(int n) { ::marquer(f, *etat, n); }
    void finirPartie() { ::finirPartie(f, *etat); }
};
