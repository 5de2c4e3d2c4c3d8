/*
 * Builds the whole main window in one pass. construireForm1 sets up the window and its menu bar,
 * then fills the client area: labels and picture, boxes, panels and, last, the entry panel, since
 * a later sibling lies over an earlier one. Tab order, spoken names and key handling follow,
 * because they need the widgets to exist. The boxes' fonts are only queued in policesDifferees,
 * for the window to set later. It is meant to run once for a Form1Ui: a second run would replace
 * the pointers and lengthen that queue.
 */
#include "ui/form1ui.h"

#include "ui/clavier.h"
#include "ui/couleurs.h"
#include "ui/disposition.h"
#include "ui/fabrique.h"
#include "ui/images.h"
#include "ui/imagez.h"
#include "ui/panneauentree.h"
#include "ui/style.h"
#include "ui/widgetjauge.h"

#include <QApplication>
#include <QComboBox>
#include <QIconEngine>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOption>

#include <algorithm>
#include <map>

namespace {

using namespace disposition;
using namespace palette;
using namespace fabrique;

// Side of the "A propos ..." picture. The icon engine scales from it and the menu's style reports
// it as the icon size, so both have to use this one value.
constexpr int kIconeAPropos = 60;

// Menu icons are small by default; the "A propos ..." picture is shown at its own size.
class TailleIcone : public QProxyStyle {
public:
    // Over the game's base style, made by name: with no base, the proxy would build the
    // desktop's style afresh, looking through the style plugins first.
    explicit TailleIcone(int taille)
        : QProxyStyle(QString::fromLatin1(kStyleDeBase)), m_taille(taille)
    {
    }
    int pixelMetric(PixelMetric metrique, const QStyleOption* option,
                    const QWidget* widget) const override
    {
        // Only this metric changes. The others come from the base style, so the menu keeps the
        // look of its neighbours.
        if (metrique == PM_SmallIconSize)
            return m_taille;
        return QProxyStyle::pixelMetric(metrique, option, widget);
    }

private:
    int m_taille;
};

// A box of the play area. Its font is left for later (see policesDifferees): meanwhile it lays
// its text out in the window's font, already loaded.
QLineEdit* boite(QWidget* parent, const disposition::Place& p, const char* texte,
                 const QString& face, int pixels, quint32 texteCouleur, quint32 couleurFond,
                 QList<std::pair<QWidget*, QFont>>& differees, int style = Normal)
{
    auto* e = place(new QLineEdit(parent), p);
    // Queued with its font rather than given it now. The list does not own the box, which belongs
    // to its parent, so the pair is good only while the box lives.
    differees.append({e, fonte(face, pixels, style)});
    couleurTexte(e, texteCouleur);
    // Base is the role a line edit fills behind its text; colorer changes the same one later.
    fond(e, couleurFond, QPalette::Base);
    e->setAlignment(Qt::AlignCenter);
    e->setText(QString::fromUtf8(texte));
    return e;
}

QFrame* panneau(QWidget* parent, const disposition::Place& p, quint32 couleurFond, bool biseau)
{
    auto* f = place(new QFrame(parent), p);
    habillerPanneau(f, couleurFond, biseau);
    return f;
}

// The picture of the about item, painted the first time the menu shows it, at the resolution
// of the screen it is shown on rather than stretched from another: nobody opens that menu
// before the window is up, so start-up does not pay for it.
class IconeAPropos : public QIconEngine {
public:
    // Goes through pixmap(), so that both ways of asking for the picture share one cache.
    void paint(QPainter* peintre, const QRect& rect, QIcon::Mode mode, QIcon::State etat) override
    {
        peintre->drawPixmap(rect, pixmap(rect.size(), mode, etat));
    }
    QPixmap pixmap(const QSize& taille, QIcon::Mode mode, QIcon::State /*etat*/) override
    {
        // The scale follows the width asked for: 60 gives 1.0, and 120, as on a screen of twice
        // the density, gives 2.0.
        const qreal echelle = qreal(taille.width()) / kIconeAPropos;
        // A new width and mode insert a null pixmap here, and the reference lets the lines below
        // fill that entry in place. The on/off state is left out of the key because the picture
        // does not depend on it.
        QPixmap& pix = m_faites[{taille.width(), int(mode)}];
        if (pix.isNull()) {
            pix = imageAPropos(echelle);
            // The size asked for is already in device pixels, so the pixmap is marked one to one,
            // whatever ratio it came with.
            pix.setDevicePixelRatio(1.0);
            // The application's style derives these two looks from the normal picture. Each is
            // kept under its own mode, so the work is done once per width.
            if (mode == QIcon::Disabled || mode == QIcon::Selected) {
                QStyleOption option;
                option.palette = QApplication::palette();
                pix = QApplication::style()->generatedIconPixmap(mode, pix, &option);
            }
        }
        return pix;
    }
    QSize actualSize(const QSize& taille, QIcon::Mode, QIcon::State) override
    {
        // A square that fits the smaller side and never exceeds 60: room of 100 by 40 gives 40 by
        // 40, and 200 by 200 gives 60 by 60.
        const int cote = std::min({taille.width(), taille.height(), kIconeAPropos});
        return {cote, cote};
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {QSize(kIconeAPropos, kIconeAPropos)};
    }
    // Nothing may be painted yet, but the icon exists: answering true would let a caller take it
    // for a missing one.
    bool isNull() override { return false; }
    // The copy takes along the pictures already made. Pixmaps share their data until one is
    // changed, so this costs little.
    QIconEngine* clone() const override { return new IconeAPropos(*this); }

private:
    std::map<std::pair<int, int>, QPixmap> m_faites; // by width in device pixels and mode
};

// Boxes get a name because they hold only a number; most buttons need just a description, their
// caption being read already. Needs the whole form built, as it uses the pointers without testing
// them.
void nommerLesWidgets(Form1Ui& ui)
{
    // With the form's first numbers, 67 and 123, the tens are 70 and 120, the jumps 3, 50 and 3,
    // and the answer 56.
    nommer(ui.Image1, QStringLiteral("Le Z"),
           QStringLiteral("Le nombre de départ est en haut à gauche, le nombre d'arrivée en bas à "
                          "droite. On passe par deux dizaines en trois sauts ; la différence "
                          "s'écrit en bas."));
    nommer(ui.Edit9, QStringLiteral("Nombre de départ"),
           QStringLiteral("Le plus petit nombre, en haut à gauche du Z."));
    nommer(
        ui.Edit3, QStringLiteral("Première dizaine"),
        QStringLiteral("La dizaine juste au-dessus du nombre de départ, en haut à droite du Z."));
    nommer(
        ui.Edit4, QStringLiteral("Deuxième dizaine"),
        QStringLiteral("La dizaine juste en dessous du nombre d'arrivée, en bas à gauche du Z."));
    nommer(ui.Edit5, QStringLiteral("Nombre d'arrivée"),
           QStringLiteral("Le plus grand nombre, en bas à droite du Z."));
    nommer(ui.Edit6, QStringLiteral("Premier saut"),
           QStringLiteral("Du nombre de départ à la première dizaine."));
    nommer(ui.Edit7, QStringLiteral("Deuxième saut"),
           QStringLiteral("De la première dizaine à la deuxième dizaine."));
    nommer(ui.Edit8, QStringLiteral("Troisième saut"),
           QStringLiteral("De la deuxième dizaine au nombre d'arrivée."));
    nommer(ui.Edit1, QStringLiteral("Réponse"),
           QStringLiteral("La différence entre les deux nombres. Entrée pour vérifier."));
    nommer(ui.BitBtn5, {}, QStringLiteral("Vérifie les sauts et la réponse."));
    nommer(ui.commence, {}, QStringLiteral("Lance la partie et le chronomètre."));
    nommer(ui.Fini, QStringLiteral("Fin de la partie"));
    nommer(ui.BitBtn2, {}, QStringLiteral("Une nouvelle partie, au niveau atteint."));
    nommer(ui.BitBtn3, {}, QStringLiteral("Retour à l'accueil pour choisir un autre joueur."));
    nommer(ui.BitBtn4, {}, QStringLiteral("Ferme le jeu."));
    for (QMenu* menu : {ui.MenuItem3, ui.MenuItem8, ui.MenuItem1})
        nommer(menu, menu->title());
}

} // namespace

// The window owns what is built here, directly or through a parent; the members are plain
// pointers, valid only while it lives.
void Form1Ui::construireForm1(QMainWindow* fenetre)
{
    fenetre->setObjectName(QStringLiteral("Form1"));
    fenetre->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    fenetre->setWindowTitle(
        QStringLiteral("Trouver la différence entre deux nombres par compléments successifs."));
    // Places in the table are absolute, and no layout would move the widgets if the window were
    // resized.
    fenetre->setFixedSize(kFenetre);

    MainMenu1 = new QMenuBar(fenetre);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    // Kept inside the window: a desktop's global menu bar would take it away, and the client area
    // would then start at the top.
    MainMenu1->setNativeMenuBar(false);
    // Of the 668 pixels of height this leaves 649 for the client area; the entry panel ends at 6 +
    // 638 = 644.
    MainMenu1->setFixedHeight(kHauteurMenu);
    fenetre->setMenuBar(MainMenu1);
    MenuItem3 = MainMenu1->addMenu(QStringLiteral("Fichier"));
    MenuItem5 = MenuItem3->addAction(QStringLiteral("Niveau précédent"));
    MenuItem7 = MenuItem3->addAction(QStringLiteral("Niveau suivant"));
    MenuItem6 = MenuItem3->addAction(QStringLiteral("Changer de joueur"));
    MenuItem8 = MenuItem3->addMenu(QStringLiteral("Affichage"));
    MenuItem9 = MenuItem8->addAction(QStringLiteral("Fond plein écran"));
    MenuItem10 = MenuItem8->addAction(QStringLiteral("Déplaçable"));
    MenuItem4 = MenuItem3->addAction(QStringLiteral("Quitter"));
    MenuItem1 = MainMenu1->addMenu(QStringLiteral("Information"));
    MenuItem2 = MenuItem1->addAction(QStringLiteral("A propos ..."));
    // QIcon takes ownership of the engine.
    MenuItem2->setIcon(QIcon(new IconeAPropos));
    auto* styleAPropos = new TailleIcone(kIconeAPropos);
    // setStyle does not take ownership, so the menu is made the parent and deletes the style with
    // itself. Set on this menu alone, it leaves the other menus' icons small.
    styleAPropos->setParent(MenuItem1);
    MenuItem1->setStyle(styleAPropos);
    const std::pair<QObject*, const char*> noms[] = {
        {MenuItem3, "MenuItem3"},   {MenuItem5, "MenuItem5"}, {MenuItem7, "MenuItem7"},
        {MenuItem6, "MenuItem6"},   {MenuItem8, "MenuItem8"}, {MenuItem9, "MenuItem9"},
        {MenuItem10, "MenuItem10"}, {MenuItem4, "MenuItem4"}, {MenuItem1, "MenuItem1"},
        {MenuItem2, "MenuItem2"}};
    for (const auto& [objet, nom] : noms)
        objet->setObjectName(QString::fromLatin1(nom));

    client = new QWidget(fenetre);
    client->setObjectName(QStringLiteral("client"));
    fond(client, kFondFenetre, QPalette::Window);
    fenetre->setCentralWidget(client);

    // Labels and pictures first: they lie under every box, button and panel of their parent.
    Label1 = etiquette(client, kLabel1,
                       QStringLiteral("Après avoir complété le \"Z\", indiquer la différence "
                                      "entre les deux nombres donnés."));
    police(Label1, kTimes, 21, kNoir);
    Label1->adjustSize();
    Image1 = place(new ImageZ(client), kImage1);
    Label2 =
        etiquette(client, kLabel2, QStringLiteral("Combien pour aller de 67 à 123 ?  Réponse : "));
    police(Label2, kArial, 27, kNoir);
    Label2->adjustSize();

    // Boxes are made in the order of kPlaces, which is their stacking order; the Tab key follows
    // the separate list further down.
    Edit4 = boite(client, kEdit4, "0", kArial, 32, kNoir, 0xDBFCBA, policesDifferees);
    Edit9 = boite(client, kEdit9, "67", kArial, 35, kMarron, 0x18EDF8, policesDifferees);
    // Read-only rather than disabled: a given number keeps its colour and can still take the
    // focus, so a screen reader can reach it.
    Edit9->setReadOnly(true);
    Edit1 = boite(client, kEdit1, "0", kTimes, 53, kBleu, kBlanc, policesDifferees, Gras);
    // Room for an answer up to 999.
    Edit1->setMaxLength(3);
    Edit1->setEnabled(false);
    Edit8 = boite(client, kEdit8, "0", kArial, 32, kBleu, kSaut, policesDifferees);
    Edit7 = boite(client, kEdit7, "0", kArial, 32, kBleu, kSaut, policesDifferees);
    Edit6 = boite(client, kEdit6, "0", kArial, 32, kBleu, kSaut, policesDifferees);
    Edit3 = boite(client, kEdit3, "0", kArial, 32, kNoir, 0xBBFBE4, policesDifferees);
    Edit5 = boite(client, kEdit5, "123", kArial, 35, kMarron, 0xEACC22, policesDifferees);
    Edit5->setReadOnly(true);

    Panel2 = panneau(client, kPanel2, kFondFenetre, false);
    BitBtn5 = bouton(Panel2, kBitBtn5, "Vérifier");
    police(BitBtn5, kTimes, 24, kFuchsia, Gras);
    BitBtn5->setEnabled(false);
    // A click keeps the focus in the answer box, so an emptied box can be told apart from "0".
    BitBtn5->setFocusPolicy(Qt::TabFocus);

    Panel1 = panneau(client, kPanel1, kFondFenetre, false);
    gauge = place(new WidgetJauge(Panel1), kGauge);

    commence = bouton(client, kCommence, "Commencer");
    police(commence, kTimes, 32, kRouge, Gras);
    fond(commence, kBleu, QPalette::Button);
    // Hidden explicitly, otherwise showing the window would show it with the other children. The
    // same holds for Fini below.
    commence->setHidden(true);

    Fini = panneau(client, kFini, 0x00AA30, true);
    Label4 = etiquette(Fini, kLabel4, QStringLiteral("Tu passes"));
    police(Label4, kTimes, 32, kRouge);
    Label4->adjustSize();
    BitBtn2 = bouton(Fini, kBitBtn2, "Continuer");
    police(BitBtn2, kTimes, 21, kNoir, Gras);
    BitBtn3 = bouton(Fini, kBitBtn3, "Autre joueur");
    police(BitBtn3, kTimes, 21, kNoir, Gras);
    BitBtn4 = bouton(Fini, kBitBtn4, "Quitter");
    police(BitBtn4, kTimes, 19, kNoir, Italique);
    Fini->setHidden(true);

    // Made last, so it lies over the play area. It creates its own widgets, and the pointers
    // copied below are second names for them, not other widgets.
    Entree = new PanneauEntree(client);
    Image2 = Entree->Image2;
    Label3 = Entree->Label3;
    ComboBox1 = Entree->ComboBox1;
    Memo1 = Entree->Memo1;
    BitBtn1 = Entree->BitBtn1;
    Edit2 = Entree->Edit2;
    Button5 = Entree->Button5;
    ListBox1 = Entree->ListBox1;
    messageInscription = Entree->messageInscription;

    // Tab order: window's children by their order, each container's children where it stands.
    QWidget* const ordre[] = {commence, ComboBox1, Memo1,   BitBtn1, Edit2, Button5, ListBox1,
                              BitBtn2,  BitBtn3,   BitBtn4, BitBtn5, Edit1, Edit3,   Edit4,
                              Edit5,    Edit6,     Edit7,   Edit8,   Edit9};
    // setTabOrder puts its second widget right after its first, so the pairs must run from the
    // start of the list to its end: commence to ComboBox1, then ComboBox1 to Memo1, and so on.
    // Swapping the calls around could break the chain.
    for (std::size_t i = 1; i < std::size(ordre); ++i)
        QWidget::setTabOrder(ordre[i - 1], ordre[i]);

    nommerLesWidgets(*this);
    entreeAppuieLesBoutons(fenetre);
    focusALApparition(Fini, BitBtn2);
    // The window is not shown yet: Qt remembers this widget and gives it the focus when the window
    // becomes active.
    ComboBox1->setFocus();
}
