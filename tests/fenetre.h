#pragma once

// A real main window, shown offscreen in a fresh working directory, for the window tests.

#include "players/liste.h"
#include "programme.h"
#include "ui/widgetjauge.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

// The result line a game recorded today writes, in the locale's short date.
inline QString ligneDuJour(int niveau, int min, int max, int points)
{
    return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat) +
           QStringLiteral(" -> Niveau %1. Nombres %2 à %3 : %4 point(s).")
               .arg(niveau)
               .arg(min)
               .arg(max)
               .arg(points);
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

// Answers every modal box that opens, noting what it said.
class Boites : public QObject {
public:
    struct Vue {
        QString titre;
        QString texte;
        QMessageBox::Icon icone;
    };

    Boites()
    {
        m_veille.setInterval(5);
        connect(&m_veille, &QTimer::timeout, this, [this] {
            auto* boite = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!boite || !boite->isVisible())
                return;
            vues.push_back({boite->windowTitle(), boite->text(), boite->icon()});
            if (QAbstractButton* b = boite->button(reponse))
                b->click();
            else
                boite->done(0);
        });
        m_veille.start();
    }

    QList<Vue> vues;
    QMessageBox::StandardButton reponse = QMessageBox::Ok;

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
    explicit Fenetre(const QList<std::pair<QString, QByteArray>>& fiches = {},
                     const Parametres& parametres = {})
    {
        QDir::setCurrent(dossier.path());
        if (!fiches.isEmpty()) {
            QDir().mkpath(QStringLiteral("Eleve/KAVRO"));
            for (const auto& [nom, contenu] : fiches)
                ecrire(nom, contenu);
        }
        programme = std::make_unique<Programme>(parametres);
        etat = &programme->etat;
        f = &programme->form1;
        fond = &programme->form2;
        programme->demarrer();
        QApplication::setActiveWindow(f);
    }
    ~Fenetre()
    {
        programme.reset();
        viderDemandeDeFin();
        QDir::setCurrent(ancien);
    }

    WidgetJauge* gauge() const { return f->gauge; }

    static QString chemin(const QString& nom) { return QStringLiteral("Eleve/KAVRO/") + nom; }
    static void ecrire(const QString& nom, const QByteArray& contenu)
    {
        QFile fichier(chemin(nom));
        QVERIFY(fichier.open(QIODevice::WriteOnly));
        fichier.write(contenu);
    }
    static QByteArray lire(const QString& nom)
    {
        QFile fichier(chemin(nom));
        return fichier.open(QIODevice::ReadOnly) ? fichier.readAll() : QByteArray("<absent>");
    }

    // The pupil types a name into the roster box, as if letter by letter at the end.
    void choisir(const QString& nom)
    {
        f->ComboBox1->lineEdit()->clear();
        f->ComboBox1->lineEdit()->setFocus();
        taper(f->ComboBox1->lineEdit(), nom);
    }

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

    // Answers the exercise on screen right (or wrong) by typing and pressing Enter.
    void repondre(bool juste = true)
    {
        const int d = etat->difference + (juste ? 0 : 1);
        f->Edit1->setFocus();
        f->Edit1->selectAll();
        taper(f->Edit1, QString::number(d));
        QTest::keyClick(f->Edit1, Qt::Key_Return);
    }

    void finirPause()
    {
        for (int i = 0; i < 5; ++i)
            f->Timer3Timer();
    }

    // Scores n points in the running game, each followed by its pause.
    void marquer(int n)
    {
        for (int i = 0; i < n; ++i) {
            repondre();
            finirPause();
        }
    }

    void finirPartie()
    {
        while (etat->tics < 100)
            f->Timer2Timer();
    }
};
