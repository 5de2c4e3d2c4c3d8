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

struct Place {
    int x, y, largeur, hauteur;
};

template <typename W> W* placer(W* w, Place p)
{
    w->setGeometry(p.x, p.y, p.largeur, p.hauteur);
    return w;
}

QLabel* texte(QWidget* parent, Place p)
{
    auto* l = placer(new QLabel(QStringLiteral("Texte"), parent), p);
    l->adjustSize();
    return l;
}

QLineEdit* boite(QWidget* parent, Place p)
{
    return placer(new QLineEdit(QStringLiteral("0"), parent), p);
}

QPushButton* bouton(QWidget* parent, Place p)
{
    return placer(new QPushButton(QStringLiteral("Bouton"), parent), p);
}

QFrame* panneau(QWidget* parent, Place p, bool biseau)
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
    fenetre.setFixedSize(779, 668);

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

    texte(client, {35, 8, 681, 24});
    placer(new QWidget(client), {40, 72, 580, 500})->setAttribute(Qt::WA_OpaquePaintEvent);
    texte(client, {20, 600, 554, 33});
    QLineEdit* reponse = nullptr;
    for (const Place p : {Place{76, 341, 95, 44}, Place{76, 151, 95, 44}, Place{268, 495, 124, 64},
                          Place{296, 392, 70, 40}, Place{296, 271, 70, 40}, Place{296, 170, 70, 40},
                          Place{496, 194, 95, 44}, Place{496, 426, 95, 44}}) {
        QLineEdit* b = boite(client, p);
        if (p.x == 268)
            reponse = b;
    }
    reponse->setEnabled(false); // the answer box waits for a game
    QFrame* panneau2 = panneau(client, {631, 504, 138, 70}, false);
    bouton(panneau2, {7, 12, 124, 51})->setEnabled(false);
    QFrame* panneau1 = panneau(client, {632, 72, 137, 431}, false);
    placer(new QWidget(panneau1), {8, 5, 120, 418});
    bouton(client, {224, 240, 214, 121})->setHidden(true);
    QFrame* fini = panneau(client, {140, 77, 363, 491}, true);
    texte(fini, {46, 224, 120, 37});
    bouton(fini, {125, 56, 112, 34});
    bouton(fini, {114, 151, 134, 34});
    bouton(fini, {125, 414, 112, 34});
    fini->setHidden(true);
    QFrame* entree = panneau(client, {5, 6, 764, 638}, true);
    placer(new QLabel(entree), {3, 4, 126, 127});
    texte(entree, {11, 577, 223, 18});
    auto* roster = placer(new QComboBox(entree), {41, 364, 288, 44});
    roster->setEditable(true);
    roster->setFocus();
    auto* memo = placer(new QPlainTextEdit(entree), {344, 11, 409, 617});
    QPushButton* jouer = bouton(entree, {133, 431, 109, 92});
    jouer->setEnabled(false);
    boite(entree, {41, 156, 288, 29});
    bouton(entree, {139, 197, 93, 50});
    placer(new QListWidget(entree), {476, 448, 100, 24})->setHidden(true);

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
