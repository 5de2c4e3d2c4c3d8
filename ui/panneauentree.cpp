#include "ui/panneauentree.h"

#include "game/niveaux.h"
#include "game/partie.h"
#include "game/textes.h"
#include "ui/annonce.h"
#include "ui/clavier.h"
#include "ui/couleurs.h"
#include "ui/fabrique.h"
#include "ui/imagelogo.h"
#include "ui/reglages.h"
#include "ui/resultats.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextCursor>
#include <QTextDocument>

namespace {

using namespace disposition;
using namespace fabrique;
using namespace palette;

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

} // namespace

PanneauEntree::PanneauEntree(QWidget* parent) : QFrame(parent)
{
    placer(this, kEntree);
    habillerPanneau(this, 0xFFDDDD, true);
    Image2 = place(new ImageLogo(this), kImage2);
    Image2->setToolTip(QString::fromUtf8(reglages::kSiteWeb));
    Label3 = etiquette(this, kLabel3,
                       QStringLiteral("Nombre de niveaux disponibles : %1 \n"
                                      "Passage au niveau suivant : %2 points minimum.")
                           .arg(kNiveauMax)
                           .arg(kPointsPourMonter));
    police(Label3, kArial, 15, kNoir);
    Label3->adjustSize();

    ComboBox1 = place(new QComboBox(this), kComboBox1);
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setCompleter(nullptr); // completion would change the name as it is typed
    ComboBox1->setItemDelegate(new LigneHaute(kHauteurLigneListe, ComboBox1));
    police(ComboBox1, kTimes, 32, kPourpre);
    ComboBox1->setEditText(kQuiJoue);

    Memo1 = place(new QPlainTextEdit(this), kMemo1);
    police(Memo1, kTimes, 16, kNoir);
    fond(Memo1, 0xCFFFD0, QPalette::Base);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setTabChangesFocus(true);

    BitBtn1 = bouton(this, kBitBtn1, "Jouer");
    police(BitBtn1, kTimes, 24, kNoir, Gras);
    BitBtn1->setEnabled(false);

    Edit2 = place(new QLineEdit(this), kEdit2);
    police(Edit2, kTimes, 21, kNoir);
    fond(Edit2, 0xFDE9FE, QPalette::Base);
    Edit2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Edit2->setText(kInviteInscription);

    Button5 = bouton(this, kButton5, "Inscrire");
    police(Button5, kTimes, 21, kNoir, Gras);

    ListBox1 = place(new QListWidget(this), kListBox1);
    ListBox1->setHidden(true);
    // The folders' list is never shown, yet its rows would be reported as showing.
    ListBox1->setProperty(kSansLignesAccessibles, true);

    // Made with the screen-reader helpers, in its own font (ui/disposition.h).
    messageInscription = place(new Annonce(this, Annonce::Affichee), kMessageInscription);
    messageInscription->setFont(fonte(kArial, kPixelsMessage, Gras));

    nommer(this, QStringLiteral("Accueil"));
    nommer(Image2, QStringLiteral("Logo de Compléments"));
    nommer(ComboBox1, kQuiJoue, QStringLiteral("Écris ton nom ou choisis-le dans la liste."));
    nommer(Memo1, QStringLiteral("Tes résultats"),
           QStringLiteral("Le niveau et les parties du joueur choisi."));
    nommer(BitBtn1, {}, QStringLiteral("Prépare une partie pour le joueur choisi."));
    nommer(Edit2, QStringLiteral("Nom du nouveau joueur"),
           QStringLiteral("Écris le nom d'un nouveau joueur, puis appuie sur Inscrire."));
    nommer(Button5, {},
           QStringLiteral("Inscrit le nouveau joueur ; son nom vient dans la liste Qui joue ?"));

    // The keys start where the pupil starts, not in a play box hidden under a panel.
    inviteRemplacee(ComboBox1, kQuiJoue);
    inviteRemplacee(Edit2, kInviteInscription);
    focusALApparition(this, ComboBox1);

    connect(ComboBox1->lineEdit(), &QLineEdit::textEdited, messageInscription, &QWidget::hide);
    // Only the pupil's own edits and picks choose a player, never text set by the program.
    avantLaListe(ComboBox1, [this] { emit listeAOuvrir(); });
    connect(ComboBox1->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& texte) {
        emit saisie(texte);
        m_saisieChargee = texte;
        emit choisi(texte);
    });
    // The box also reports a typed name as picked when it loses the focus; that name is loaded
    // already, and loading it again would throw away what the pupil wrote in the box since.
    connect(ComboBox1, &QComboBox::textActivated, this, [this](const QString& texte) {
        if (texte == m_saisieChargee)
            return;
        m_saisieChargee = texte;
        emit choisi(texte);
    });
}

void PanneauEntree::remplir(const QStringList& dossiers, const QStringList& joueurs)
{
    ComboBox1->clear();
    ListBox1->addItems(dossiers);
    ComboBox1->addItems(joueurs);
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(kQuiJoue);
    m_saisieChargee.clear();
}

void PanneauEntree::rafraichir(const QStringList& joueurs)
{
    QStringList avant;
    for (int i = 0; i < ComboBox1->count(); ++i)
        avant << ComboBox1->itemText(i);
    if (avant == joueurs)
        return;
    const QString texte = ComboBox1->currentText();
    ComboBox1->clear();
    ComboBox1->addItems(joueurs);
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(texte);
}

void PanneauEntree::oublierSaisie()
{
    m_saisieChargee.clear();
}

void PanneauEntree::montrerCharge(const QString& nom)
{
    BitBtn1->setEnabled(true);
    m_saisieChargee = nom;
}

void PanneauEntree::montrerRetenu(const QString& nom, const QString& message)
{
    BitBtn1->setEnabled(false);
    viderResultats();
    setVisible(true);
    if (ComboBox1->currentText() != nom)
        ComboBox1->setEditText(nom);
    m_saisieChargee.clear();
    // A line, not a box: the pupil may be typing another name that starts like this one.
    messageInscription->annoncer(message);
}

void PanneauEntree::montrerDossier(bool absent, const QString& message)
{
    Button5->setEnabled(!absent);
    if (absent)
        messageInscription->annoncer(message);
    else
        messageInscription->hide();
}

void PanneauEntree::montrerResultats(const QStringList& lignes, qsizetype cachees,
                                     const QList<qsizetype>& coupees)
{
    m_resultatsEntiers = cachees == 0 && coupees.isEmpty();
    Memo1->setPlainText(m_resultatsEntiers ? texteResultats(lignes)
                                           : texteResultatsCoupe(lignes, cachees, coupees));
    // Only a whole history can be edited here: what is left out or cut would come back so.
    Memo1->setReadOnly(!m_resultatsEntiers);
    if (!m_resultatsEntiers)
        Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->document()->setModified(false);
}

void PanneauEntree::viderResultats()
{
    Memo1->clear();
    Memo1->setReadOnly(false);
    m_resultatsEntiers = true;
}

void PanneauEntree::ajouterResultat(const QString& ligne, bool apresUneAutre)
{
    // One block more at the end, as a reload of the file would show it, without building the
    // whole box again; a history of one empty line shows as an empty box, yet has a line.
    QTextCursor curseur(Memo1->document());
    curseur.movePosition(QTextCursor::End);
    if (apresUneAutre)
        curseur.insertBlock();
    curseur.insertText(ligne);
    // The recorded line is the file's now: it cannot be undone from the box.
    Memo1->document()->clearUndoRedoStacks();
    Memo1->document()->setModified(false);
}

bool PanneauEntree::resultatsTouches() const
{
    return m_resultatsEntiers && Memo1->document()->isModified();
}

std::optional<QStringList> PanneauEntree::resultatsSaisis() const
{
    if (!resultatsTouches())
        return std::nullopt;
    const QString texte = Memo1->toPlainText();
    if (texte.isEmpty())
        return QStringList();
    return texte.split(QLatin1Char('\n'));
}
