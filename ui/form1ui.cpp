#include "ui/form1ui.h"

#include "game/niveaux.h"
#include "game/textes.h"
#include "ui/clavier.h"
#include "ui/couleurs.h"
#include "ui/disposition.h"
#include "ui/imagelogo.h"
#include "ui/images.h"
#include "ui/imagez.h"
#include "ui/reglages.h"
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
#include <QStyledItemDelegate>

#include <algorithm>
#include <map>

namespace {

using namespace disposition;
using namespace palette;

enum Style { Normal = 0, Gras = 1, Italique = 2 };

constexpr int kIconeAPropos = 60;
constexpr int kHauteurLigneListe = 36;

// Rows of the roster's list, tall enough for a child's finger or a projector.
class LigneHaute : public QStyledItemDelegate {
public:
    LigneHaute(int hauteur, QObject* parent) : QStyledItemDelegate(parent), m_hauteur(hauteur) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), m_hauteur};
    }

private:
    int m_hauteur;
};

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
        if (metrique == PM_SmallIconSize)
            return m_taille;
        return QProxyStyle::pixelMetric(metrique, option, widget);
    }

private:
    int m_taille;
};

const QString kTimes = QStringLiteral("Times New Roman");
const QString kArial = QStringLiteral("Arial");

QFont fonte(const QString& face, int pixels, int style)
{
    QFont f(face);
    f.setPixelSize(pixels);
    f.setBold(style & Gras);
    f.setItalic(style & Italique);
    return f;
}

void couleurTexte(QWidget* w, quint32 texte)
{
    QPalette pal = w->palette();
    // A button keeps the style's own disabled text, so that "Jouer" and "Vérifier" look
    // disabled while they are.
    const bool bouton = qobject_cast<QAbstractButton*>(w) != nullptr;
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        if (bouton) {
            pal.setColor(QPalette::Active, role, couleur(texte));
            pal.setColor(QPalette::Inactive, role, couleur(texte));
        } else {
            pal.setColor(role, couleur(texte));
        }
    }
    w->setPalette(pal);
}

void police(QWidget* w, const QString& face, int pixels, quint32 texte, int style = Normal)
{
    w->setFont(fonte(face, pixels, style));
    couleurTexte(w, texte);
}

void fond(QWidget* w, quint32 c, QPalette::ColorRole role)
{
    QPalette pal = w->palette();
    pal.setColor(role, couleur(c));
    w->setPalette(pal);
    if (role == QPalette::Window)
        w->setAutoFillBackground(true);
}

template <typename W> W* placer(W* w, const disposition::Place& p)
{
    w->setObjectName(QString::fromLatin1(p.nom));
    w->setGeometry(p.place);
    return w;
}

// Sized by the caller once its font is set: measuring it first in the default font is wasted.
QLabel* etiquette(QWidget* parent, const disposition::Place& p, const QString& texte)
{
    return placer(new QLabel(texte, parent), p);
}

// A box of the play area. Its font is left for later (see policesDifferees): meanwhile it lays
// its text out in the window's font, already loaded.
QLineEdit* boite(QWidget* parent, const disposition::Place& p, const char* texte,
                 const QString& face, int pixels, quint32 texteCouleur, quint32 couleurFond,
                 QList<std::pair<QWidget*, QFont>>& differees, int style = Normal)
{
    auto* e = placer(new QLineEdit(parent), p);
    differees.append({e, fonte(face, pixels, style)});
    couleurTexte(e, texteCouleur);
    fond(e, couleurFond, QPalette::Base);
    e->setAlignment(Qt::AlignCenter);
    e->setText(QString::fromUtf8(texte));
    return e;
}

QPushButton* bouton(QWidget* parent, const disposition::Place& p, const char* texte)
{
    return placer(new QPushButton(QString::fromUtf8(texte), parent), p);
}

QFrame* panneau(QWidget* parent, const disposition::Place& p, quint32 couleurFond, bool biseau)
{
    auto* f = placer(new QFrame(parent), p);
    if (biseau) {
        f->setFrameStyle(QFrame::Panel | QFrame::Raised);
        f->setLineWidth(1);
    }
    fond(f, couleurFond, QPalette::Window);
    return f;
}

// What a screen reader says of a widget whose text alone does not tell what it is for.
void nommer(QWidget* w, const QString& nom, const QString& description = {})
{
    if (!nom.isEmpty())
        w->setAccessibleName(nom);
    if (!description.isEmpty())
        w->setAccessibleDescription(description);
}

// The picture of the about item, painted the first time the menu shows it, at the resolution
// of the screen it is shown on rather than stretched from another: nobody opens that menu
// before the window is up, so start-up does not pay for it.
class IconeAPropos : public QIconEngine {
public:
    void paint(QPainter* peintre, const QRect& rect, QIcon::Mode mode, QIcon::State etat) override
    {
        peintre->drawPixmap(rect, pixmap(rect.size(), mode, etat));
    }
    QPixmap pixmap(const QSize& taille, QIcon::Mode mode, QIcon::State /*etat*/) override
    {
        const qreal echelle = qreal(taille.width()) / kIconeAPropos;
        QPixmap& pix = m_faites[{taille.width(), int(mode)}];
        if (pix.isNull()) {
            pix = imageAPropos(echelle);
            pix.setDevicePixelRatio(1.0);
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
        const int cote = std::min({taille.width(), taille.height(), kIconeAPropos});
        return {cote, cote};
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {QSize(kIconeAPropos, kIconeAPropos)};
    }
    bool isNull() override { return false; }
    QIconEngine* clone() const override { return new IconeAPropos(*this); }

private:
    std::map<std::pair<int, int>, QPixmap> m_faites; // by width in device pixels and mode
};

void nommerLesWidgets(Form1Ui& ui)
{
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
    nommer(ui.Entree, QStringLiteral("Accueil"));
    nommer(ui.Image2, QStringLiteral("Logo de Compléments"));
    nommer(ui.ComboBox1, kQuiJoue, QStringLiteral("Écris ton nom ou choisis-le dans la liste."));
    nommer(ui.Memo1, QStringLiteral("Tes résultats"),
           QStringLiteral("Le niveau et les parties du joueur choisi."));
    nommer(ui.BitBtn1, {}, QStringLiteral("Prépare une partie pour le joueur choisi."));
    nommer(ui.Edit2, QStringLiteral("Nom du nouveau joueur"),
           QStringLiteral("Écris le nom d'un nouveau joueur, puis appuie sur Inscrire."));
    nommer(ui.Button5, {},
           QStringLiteral("Inscrit le nouveau joueur ; son nom vient dans la liste Qui joue ?"));
    for (QMenu* menu : {ui.MenuItem3, ui.MenuItem8, ui.MenuItem1})
        nommer(menu, menu->title());
}

} // namespace

void Form1Ui::construireForm1(QMainWindow* fenetre)
{
    fenetre->setObjectName(QStringLiteral("Form1"));
    fenetre->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    fenetre->setWindowTitle(
        QStringLiteral("Trouver la différence entre deux nombres par compléments successifs."));
    fenetre->setFixedSize(kFenetre);

    MainMenu1 = new QMenuBar(fenetre);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    MainMenu1->setNativeMenuBar(false);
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
    MenuItem2->setIcon(QIcon(new IconeAPropos));
    auto* styleAPropos = new TailleIcone(kIconeAPropos);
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
    Image1 = placer(new ImageZ(client), kImage1);
    Label2 =
        etiquette(client, kLabel2, QStringLiteral("Combien pour aller de 67 à 123 ?  Réponse : "));
    police(Label2, kArial, 27, kNoir);
    Label2->adjustSize();

    Edit4 = boite(client, kEdit4, "0", kArial, 32, kNoir, 0xDBFCBA, policesDifferees);
    Edit9 = boite(client, kEdit9, "67", kArial, 35, kMarron, 0x18EDF8, policesDifferees);
    Edit9->setReadOnly(true);
    Edit1 = boite(client, kEdit1, "0", kTimes, 53, kBleu, kBlanc, policesDifferees, Gras);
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
    gauge = placer(new WidgetJauge(Panel1), kGauge);

    commence = bouton(client, kCommence, "Commencer");
    police(commence, kTimes, 32, kRouge, Gras);
    fond(commence, kBleu, QPalette::Button);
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

    Entree = panneau(client, kEntree, 0xFFDDDD, true);
    Image2 = placer(new ImageLogo(Entree), kImage2);
    Image2->setToolTip(QString::fromUtf8(reglages::kSiteWeb));
    Label3 = etiquette(Entree, kLabel3,
                       QStringLiteral("Nombre de niveaux disponibles : %1").arg(kNiveauMax));
    police(Label3, kArial, 15, kNoir);
    Label3->adjustSize();

    ComboBox1 = placer(new QComboBox(Entree), kComboBox1);
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setCompleter(nullptr); // completion would change the name as it is typed
    ComboBox1->setItemDelegate(new LigneHaute(kHauteurLigneListe, ComboBox1));
    police(ComboBox1, kTimes, 32, kPourpre);
    ComboBox1->setEditText(kQuiJoue);

    Memo1 = placer(new QPlainTextEdit(Entree), kMemo1);
    police(Memo1, kTimes, 16, kNoir);
    fond(Memo1, 0xCFFFD0, QPalette::Base);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setTabChangesFocus(true);

    BitBtn1 = bouton(Entree, kBitBtn1, "Jouer");
    police(BitBtn1, kTimes, 24, kNoir, Gras);
    BitBtn1->setEnabled(false);

    Edit2 = placer(new QLineEdit(Entree), kEdit2);
    police(Edit2, kTimes, 21, kNoir);
    fond(Edit2, 0xFDE9FE, QPalette::Base);
    Edit2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Edit2->setText(kInviteInscription);

    Button5 = bouton(Entree, kButton5, "Inscrire");
    police(Button5, kTimes, 21, kNoir, Gras);

    ListBox1 = placer(new QListWidget(Entree), kListBox1);
    ListBox1->setHidden(true);

    // Tab order: window's children by their order, each container's children where it stands.
    QWidget* const ordre[] = {commence, ComboBox1, Memo1,   BitBtn1, Edit2, Button5, ListBox1,
                              BitBtn2,  BitBtn3,   BitBtn4, BitBtn5, Edit1, Edit3,   Edit4,
                              Edit5,    Edit6,     Edit7,   Edit8,   Edit9};
    for (std::size_t i = 1; i < std::size(ordre); ++i)
        QWidget::setTabOrder(ordre[i - 1], ordre[i]);

    nommerLesWidgets(*this);
    entreeAppuieLesBoutons(fenetre);
    // The keys start where the pupil starts, not in a play box hidden under a panel.
    inviteRemplacee(ComboBox1, kQuiJoue);
    inviteRemplacee(Edit2, kInviteInscription);
    focusALApparition(Entree, ComboBox1);
    focusALApparition(Fini, BitBtn2);
    ComboBox1->setFocus();
}
