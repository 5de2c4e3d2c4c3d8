/*
 * Builds the class window and shows what it is given; it reads no file itself. Rows enter through
 * afficher(), go into a ModeleClasse and reach the table through a TriClasse, which sorts and
 * filters, so a row number in the table is not a row number in the model. The constructor creates
 * the widgets, then the menus, then applies the first zoom, and each step relies on the one
 * before. Messages go to separate labels of the status bar: the state of the reading, the last
 * action and the waiting action. relierSuivi() connects a SuiviClasse to the window.
 */
#include "classe/fenetre/fenetreclasse.h"

#include "classe/fenetre/modeleclasse.h"
#include "seance/suiviclasse.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// A netbook's screen (1024 × 600) holds the window with its panel.
constexpr QSize kTailleDeDepart{1000, 540};
// The steps a projector needs, as the game's zoom has them.
constexpr qreal kFacteurs[] = {1.0, 1.25, 1.5, 2.0};
// Above and below a row's text.
constexpr int kMargeLigne = 6;

} // namespace

FenetreClasse::FenetreClasse(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("La classe"));
    setAccessibleName(QStringLiteral("La classe"));
    resize(kTailleDeDepart);

    m_modele = new ModeleClasse(this);
    m_tri = new TriClasse(this);
    m_tri->setSourceModel(m_modele);

    auto* centre = new QWidget(this);
    auto* colonne = new QVBoxLayout(centre);
    auto* etiquette = new QLabel(QStringLiteral("&Chercher un élève :"), centre);
    m_filtre = new QLineEdit(centre);
    m_filtre->setObjectName(QStringLiteral("filtre"));
    m_filtre->setAccessibleName(QStringLiteral("Chercher un élève"));
    m_filtre->setClearButtonEnabled(true);
    etiquette->setBuddy(m_filtre);
    auto* ligneFiltre = new QHBoxLayout;
    ligneFiltre->addWidget(etiquette);
    ligneFiltre->addWidget(m_filtre, 1);
    colonne->addLayout(ligneFiltre);

    m_table = new QTableView(centre);
    m_table->setObjectName(QStringLiteral("eleves"));
    m_table->setAccessibleName(QStringLiteral("Élèves de la classe"));
    m_table->setAccessibleDescription(
        QStringLiteral("Une ligne par élève : niveau, parties, où elle joue, parties en "
                       "attente et état de sa fiche. Mise à jour toute seule."));
    // The view sees the proxy, not the model, so indexes taken from the table or its selection
    // must go through mapToSource() before they are used as model rows.
    m_table->setModel(m_tri);
    m_table->setSortingEnabled(true);
    // Turning sorting on sorts by whatever the header's indicator says; naming the column here
    // makes the window open in ascending order of names.
    m_table->sortByColumn(ModeleClasse::Nom, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table instead of walking through its cells, so the keyboard can reach the
    // rest of the window; the arrow keys still move between rows.
    m_table->setTabKeyNavigation(false);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setSectionsClickable(true);
    // The right-click menu is made of the table's own actions, which construireMenus() adds for
    // the per-pupil entries only.
    m_table->setContextMenuPolicy(Qt::ActionsContextMenu);
    colonne->addWidget(m_table, 1);
    setCentralWidget(centre);

    m_etat = new QLabel(this);
    m_etat->setObjectName(QStringLiteral("etat"));
    m_etat->setAccessibleName(QStringLiteral("État de la lecture"));
    statusBar()->addWidget(m_etat);
    m_annonce = new QLabel(this);
    m_annonce->setObjectName(QStringLiteral("annonce"));
    m_annonce->setAccessibleName(QStringLiteral("Dernière action"));
    statusBar()->addWidget(m_annonce, 1);
    m_attente = new QLabel(this);
    m_attente->setObjectName(QStringLiteral("attente"));
    m_attente->setAccessibleName(QStringLiteral("Action en attente"));
    m_attente->setWordWrap(true);
    m_attente->hide();
    statusBar()->addPermanentWidget(m_attente, 1);
    m_annulerAttente = new QPushButton(QStringLiteral("Annuler l'attente"), this);
    m_annulerAttente->setObjectName(QStringLiteral("annulerAttente"));
    m_annulerAttente->hide();
    statusBar()->addPermanentWidget(m_annulerAttente);

    // Has to follow the creation of the model and the table: the menus read the column titles from
    // one and add actions to the other.
    construireMenus();
    // The size before any zoom is kept once and each factor multiplies it. Starting from the
    // current font instead would compound the steps: 1.25 then 1.5 would give 1.875.
    m_pointsDeBase = font().pointSizeF();
    zoomer(1.0);

    // The typed text is matched literally, so a dot or a star in it is not taken for a pattern.
    connect(m_filtre, &QLineEdit::textChanged, m_tri,
            [this](const QString& texte) { m_tri->setFilterFixedString(texte); });
    // setModel() gives the view a new selection model, so this connection must come after it, and
    // would have to be made again if the model were ever replaced.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &FenetreClasse::choixChange);
    setTabOrder(m_filtre, m_table);
}

void FenetreClasse::construireMenus()
{
    // One entry of the action table; parEleve sends it to the pupil menu and the table's context
    // menu, otherwise it goes to the class menu. The toolbar gets both kinds.
    struct Decrite {
        Action action;
        const char* texte;
        bool parEleve;
    };
    // Shown from the start, disabled until the program wires them, so that the window's
    // layout does not move when they arrive.
    static const Decrite kActions[] = {
        {Action::Niveau, "Changer le &niveau…", true},
        {Action::Note, "Ajouter une n&ote…", true},
        {Action::Versions, "&Versions et restauration…", true},
        {Action::Liberer, "&Libérer", true},
        {Action::Geler, "&Geler la fiche", true},
        {Action::Degeler, "&Dégeler la fiche", true},
        {Action::Archiver, "&Archiver", true},
        {Action::Inscrire, "&Inscrire une liste…", false},
        {Action::Desarchiver, "&Ramener une élève archivée…", false},
        {Action::Bilan, "&Bilan de la classe", false},
    };
    m_menuEleve = menuBar()->addMenu(QStringLiteral("É&lève"));
    QMenu* menuClasse = menuBar()->addMenu(QStringLiteral("&Classe"));
    m_barre = addToolBar(QStringLiteral("Actions sur les élèves"));
    m_barre->setObjectName(QStringLiteral("actions"));
    m_barre->setAccessibleName(m_barre->windowTitle());
    m_barre->setMovable(false);
    for (const Decrite& decrite : kActions) {
        auto* action = new QAction(QString::fromUtf8(decrite.texte), this);
        action->setEnabled(false);
        // action() looks up this same integer. An enumerator without an entry in kActions would
        // give a null pointer there, so a new Action needs its line in the table.
        m_actions.insert(static_cast<int>(decrite.action), action);
        (decrite.parEleve ? m_menuEleve : menuClasse)->addAction(action);
        m_barre->addAction(action);
        if (decrite.parEleve)
            m_table->addAction(action);
    }

    QMenu* affichage = menuBar()->addMenu(QStringLiteral("&Affichage"));
    QMenu* trier = affichage->addMenu(QStringLiteral("&Trier par"));
    // The titles come from the model's header, so the menu follows the columns when one is added
    // or renamed.
    for (int colonne = 0; colonne < ModeleClasse::NombreDeColonnes; ++colonne) {
        QAction* action =
            trier->addAction(m_modele->headerData(colonne, Qt::Horizontal).toString());
        // Again on the same column turns the order around, as a click on its header does.
        connect(action, &QAction::triggered, this, [this, colonne] {
            QHeaderView* entete = m_table->horizontalHeader();
            // With names already ascending, choosing the name again gives descending, and once
            // more gives ascending; a different column starts ascending.
            const Qt::SortOrder ordre = entete->sortIndicatorSection() == colonne &&
                                                entete->sortIndicatorOrder() == Qt::AscendingOrder
                                            ? Qt::DescendingOrder
                                            : Qt::AscendingOrder;
            m_table->sortByColumn(colonne, ordre);
        });
    }
    affichage->addSeparator();
    QAction* plus = affichage->addAction(QStringLiteral("Plus &grand"));
    // The plus sign shares its key with the equals sign on many keyboards, so Ctrl and = enlarges
    // without Shift.
    plus->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    QAction* moins = affichage->addAction(QStringLiteral("Plus &petit"));
    moins->setShortcut(QKeySequence::ZoomOut);
    QAction* normal = affichage->addAction(QStringLiteral("Taille &normale"));
    normal->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(plus, &QAction::triggered, this, [this] {
        // Takes the first step above the current factor: 1.25 leads to 1.5, and at 2.0 nothing
        // matches, so nothing happens. The 0.01 margin keeps a rounding difference from counting
        // as a step.
        for (const qreal f : kFacteurs)
            if (f > m_facteur + 0.01) {
                zoomer(f);
                return;
            }
    });
    connect(moins, &QAction::triggered, this, [this] {
        // Keeps the last step that is still below the current factor: 1.5 leads to 1.25. At 1.0
        // none is below, and the starting value leaves the zoom at 1.0.
        qreal precedent = kFacteurs[0];
        for (const qreal f : kFacteurs)
            if (f < m_facteur - 0.01)
                precedent = f;
        zoomer(precedent);
    });
    connect(normal, &QAction::triggered, this, [this] { zoomer(1.0); });
}

QAction* FenetreClasse::action(Action action) const
{
    return m_actions.value(static_cast<int>(action));
}

// Sets the font from the base size, then refits what does not follow a font by itself: row height,
// column widths and the window. The factor is taken as given, with no check against the steps.
void FenetreClasse::zoomer(qreal facteur)
{
    m_facteur = facteur;
    QFont police = font();
    police.setPointSizeF(m_pointsDeBase * facteur);
    // The menus too, which are windows of their own: a projector's back row reads them as well.
    setAttribute(Qt::WA_WindowPropagation);
    setFont(police);
    // The hidden vertical header still decides the height of the rows; without this, larger text
    // would be cut.
    m_table->verticalHeader()->setDefaultSectionSize(QFontMetrics(police).lineSpacing() +
                                                     kMargeLigne);
    m_table->resizeColumnsToContents();
    // Larger text wants a larger window, as far as the screen goes.
    if (!isMaximized() && !isFullScreen() && screen()) {
        // resize() counts without the title bar and borders, while the screen's available size has
        // to hold them too, so their share is taken off.
        const QSize cadre = frameGeometry().size() - geometry().size();
        // At 1.5 the wish is 1500 × 810; on a screen with less room, each side is cut to what
        // fits.
        const QSize voulue =
            (kTailleDeDepart * facteur).boundedTo(screen()->availableSize() - cadre);
        // The window only grows here: zooming back out leaves its size, and a window the teacher
        // made larger is not shrunk.
        resize(size().expandedTo(voulue));
    }
}

QByteArray FenetreClasse::eleveChoisi() const
{
    // selectedRows() gives one index per fully selected row, and single selection means at most
    // one. The file role answers on any column, so the index's column does not matter.
    const QModelIndexList choisies = m_table->selectionModel()->selectedRows();
    return choisies.isEmpty() ? QByteArray()
                              : choisies.first().data(ModeleClasse::kRoleFichier).toByteArray();
}

std::optional<LigneClasse> FenetreClasse::ligneChoisie() const
{
    const QModelIndexList choisies = m_table->selectionModel()->selectedRows();
    if (choisies.isEmpty())
        return std::nullopt;
    // Returned as a copy, so the caller can keep it while a dialog is open even if a refresh
    // replaces or removes the row meanwhile.
    return m_modele->ligne(m_tri->mapToSource(choisies.first()).row());
}

void FenetreClasse::afficher(const QList<LigneClasse>& lignes)
{
    m_modele->afficher(lignes);
    // Once, when the rows first come: later refreshes must not make the columns jump.
    if (!m_colonnesAjustees && !lignes.isEmpty()) {
        m_table->resizeColumnsToContents();
        m_colonnesAjustees = true;
    }
    qsizetype joueurs = 0;
    // Only a living lock counts as playing; stale or dead ones show in the table but not in this
    // number.
    for (const LigneClasse& ligne : lignes)
        joueurs += ligne.lieu.etat == EtatVerrou::Vivant ? 1 : 0;
    // One pupil gives "1 élève, 0 en jeu." and three give "3 élèves, 1 en jeu." The text replaces
    // an earlier reading error, since both share this label.
    m_etat->setText(QStringLiteral("%1 élève%2, %3 en jeu.")
                        .arg(lignes.size())
                        .arg(lignes.size() > 1 ? QStringLiteral("s") : QString())
                        .arg(joueurs));
}

void FenetreClasse::afficherErreur(const QString& message)
{
    // Only the label changes: the rows last received stay in the table.
    m_etat->setText(message);
}

void FenetreClasse::annoncer(const QString& message)
{
    m_annonce->setText(message);
    // The status bar may be too narrow for a long message; the tooltip holds all of it.
    m_annonce->setToolTip(message);
}

void FenetreClasse::montrerAttente(const QString& message)
{
    m_attente->setText(message);
    // The cancel button appears and disappears together with the message, so it is offered only
    // while a text is shown.
    m_attente->setVisible(!message.isEmpty());
    m_annulerAttente->setVisible(!message.isEmpty());
}

void relierSuivi(FenetreClasse& fenetre, SuiviClasse& suivi)
{
    // Both are direct signal-to-slot links, which Qt drops when either object is destroyed.
    QObject::connect(&suivi, &SuiviClasse::lignesChangees, &fenetre, &FenetreClasse::afficher);
    QObject::connect(&suivi, &SuiviClasse::erreur, &fenetre, &FenetreClasse::afficherErreur);
}
