// The floor that the game's start-up is measured against: the least a Qt Widgets window of the
// same kind costs. A borderless 779 × 668 main window with a menu bar of the same menus and
// items, the same number of children of each kind at the same places (and the same ones hidden
// or disabled), three timers of which one runs. The place of the Z is an empty widget of its
// size, opaque as the game's: the game paints its Z only when a game starts, under the entry
// panel until then. Default fonts, colours and style: nothing else.
//
// It also answers the two keys that bench/touches.sh times, with the least Qt needs for them:
// a name typed in the roster box that names a file of Eleve/KAVRO/ puts the whole file in the
// results box; the button at "Jouer" then uncovers the answer box, where Enter turns the box
// red and white in turn.
#include "ui/disposition.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {

using namespace disposition;

template <typename W> W* placer(W* w, const Place& p)
{
    w->setGeometry(p.place);
    return w;
}

QLabel* texte(QWidget* parent, const Place& p)
{
    auto* l = placer(new QLabel(QStringLiteral("Texte"), parent), p);
    l->adjustSize();
    return l;
}

QLineEdit* boite(QWidget* parent, const Place& p)
{
    return placer(new QLineEdit(QStringLiteral("0"), parent), p);
}

QPushButton* bouton(QWidget* parent, const Place& p)
{
    return placer(new QPushButton(QStringLiteral("Bouton"), parent), p);
}

QFrame* panneau(QWidget* parent, const Place& p, bool biseau)
{
    auto* f = placer(new QFrame(parent), p);
    if (biseau)
        f->setFrameStyle(QFrame::Panel | QFrame::Raised);
    f->setAutoFillBackground(true);
    return f;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow fenetre(nullptr, Qt::Window | Qt::FramelessWindowHint);
    fenetre.setFixedSize(kFenetre);

    QMenuBar* barre = fenetre.menuBar();
    barre->setNativeMenuBar(false);
    QMenu* fichier = barre->addMenu(QStringLiteral("Fichier"));
    fichier->addAction(QStringLiteral("Un"));
    fichier->addAction(QStringLiteral("Deux"));
    fichier->addAction(QStringLiteral("Trois"));
    QMenu* affichage = fichier->addMenu(QStringLiteral("Quatre"));
    affichage->addAction(QStringLiteral("Cinq"));
    affichage->addAction(QStringLiteral("Six"));
    fichier->addAction(QStringLiteral("Sept"));
    barre->addMenu(QStringLiteral("Information"))->addAction(QStringLiteral("Huit"));

    auto* client = new QWidget(&fenetre);
    fenetre.setCentralWidget(client);

    texte(client, kLabel1);
    placer(new QWidget(client), kImage1)->setAttribute(Qt::WA_OpaquePaintEvent);
    texte(client, kLabel2);
    QLineEdit* reponse = nullptr;
    for (const Place& p : {kEdit4, kEdit9, kEdit1, kEdit8, kEdit7, kEdit6, kEdit3, kEdit5}) {
        QLineEdit* b = boite(client, p);
        if (qstrcmp(p.nom, kEdit1.nom) == 0)
            reponse = b;
    }
    reponse->setEnabled(false); // the answer box waits for a game
    QFrame* panneau2 = panneau(client, kPanel2, false);
    bouton(panneau2, kBitBtn5)->setEnabled(false);
    QFrame* panneau1 = panneau(client, kPanel1, false);
    placer(new QWidget(panneau1), kGauge);
    bouton(client, kCommence)->setHidden(true);
    QFrame* fini = panneau(client, kFini, true);
    texte(fini, kLabel4);
    bouton(fini, kBitBtn2);
    bouton(fini, kBitBtn3);
    bouton(fini, kBitBtn4);
    fini->setHidden(true);
    QFrame* entree = panneau(client, kEntree, true);
    placer(new QLabel(entree), kImage2);
    texte(entree, kLabel3);
    auto* roster = placer(new QComboBox(entree), kComboBox1);
    roster->setEditable(true);
    roster->setFocus();
    auto* memo = placer(new QPlainTextEdit(entree), kMemo1);
    QPushButton* jouer = bouton(entree, kBitBtn1);
    jouer->setEnabled(false);
    boite(entree, kEdit2);
    bouton(entree, kButton5);
    placer(new QListWidget(entree), kListBox1)->setHidden(true);

    QTimer compteur;
    compteur.setInterval(456);
    QTimer horloge;
    QTimer pause;
    compteur.start();

    QObject::connect(roster->lineEdit(), &QLineEdit::textEdited, memo, [=](const QString& nom) {
        QFile donnees(QStringLiteral("Eleve/KAVRO/") + nom);
        if (nom.isEmpty() || !donnees.open(QIODevice::ReadOnly)) {
            memo->clear();
            return;
        }
        memo->setPlainText(QString::fromUtf8(donnees.readAll()));
        jouer->setEnabled(true);
    });
    QObject::connect(jouer, &QPushButton::clicked, entree, [=] {
        entree->hide();
        reponse->setEnabled(true);
        reponse->setFocus();
    });
    QObject::connect(reponse, &QLineEdit::returnPressed, reponse, [reponse] {
        QPalette pal = reponse->palette();
        const bool blanc = pal.color(QPalette::Base) == Qt::white;
        pal.setColor(QPalette::Base, blanc ? QColor(221, 0, 0) : QColor(Qt::white));
        reponse->setPalette(pal);
    });

    fenetre.show();
    return QApplication::exec();
}
