/*
 * Joins the window to the work behind it: a SuiviClasse supplies the rows, a GestesClasse carries
 * out the changes, and this class asks the teacher what is needed in between. Most changes are
 * packed as a Geste and passed to faire(), whose outcome comes back as a signal: done, failed,
 * waiting, or held by a seat. Releasing, enrolling, unarchiving and the report call their method
 * directly and catch Erreur on the spot. Handlers take the pupil's name before they open a dialog,
 * so the change goes to the pupil chosen at the start even if the selection moves meanwhile.
 */
#include "classe/programmeclasse.h"

#include "classe/fenetre/dialoguesclasse.h"
#include "game/erreurs.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>

namespace {

using Action = FenetreClasse::Action;

// The actions that need a chosen pupil; activer() switches these with the selection. Those that
// concern the whole class are listed there.
constexpr Action kParEleve[] = {Action::Niveau, Action::Note,    Action::Versions, Action::Liberer,
                                Action::Geler,  Action::Degeler, Action::Archiver};

} // namespace

// The settings are moved in first and then read by the two members after them. Members are
// initialised in the order the class declares them, so m_reglages has to stay declared ahead of
// both.
ProgrammeClasse::ProgrammeClasse(ReglagesClasse reglages)
    : m_reglages(std::move(reglages)),
      m_suivi(m_reglages.dossier, m_reglages.donnees, m_reglages.periode, m_reglages.maintenant),
      m_gestes(m_reglages.dossier, m_reglages.donnees, m_reglages.relance, m_reglages.poste,
               m_reglages.maintenant)
{
    relier();
    // Sets the starting state: nothing is chosen yet, so only the class-wide actions come on.
    // Later calls come from the window's choixChange.
    activer();
    m_fenetre.installEventFilter(this);
}

// Steps in only when the window is about to close while a change waits, since closing drops that
// change; other events pass through.
bool ProgrammeClasse::eventFilter(QObject* objet, QEvent* evenement)
{
    if (objet != &m_fenetre || evenement->type() != QEvent::Close || !m_gestes.enAttente())
        return QObject::eventFilter(objet, evenement);
    const QString geste = decrireGeste(*m_gestes.enAttente());
    if (!confirmer(&m_fenetre, QStringLiteral("Fermer la fenêtre"),
                   QStringLiteral("Ce changement attend encore que l'élève soit libre : %1.\n"
                                  "Fermer la fenêtre l'abandonne : il ne sera pas fait.")
                       .arg(geste),
                   QStringLiteral("Fermer quand même"))) {
        // Both are needed to stay open: ignore() tells Qt the close is refused, and true keeps the
        // event from reaching the window, which would accept it.
        evenement->ignore();
        return true;
    }
    // The waiting change is dropped before the close goes on, as the question said it would be.
    m_gestes.annuler();
    return QObject::eventFilter(objet, evenement);
}

void ProgrammeClasse::demarrer()
{
    m_suivi.demarrer();
    m_fenetre.show();
}

QString ProgrammeClasse::choisie() const
{
    // The record's name is kept as bytes from the disk; decodeName() turns it into text with the
    // file system's encoding. No choice gives an empty string, which the handlers test for.
    return QFile::decodeName(m_fenetre.eleveChoisi());
}

void ProgrammeClasse::activer()
{
    const bool eleve = !m_fenetre.eleveChoisi().isEmpty();
    for (const Action action : kParEleve)
        m_fenetre.action(action)->setEnabled(eleve);
    for (const Action action : {Action::Inscrire, Action::Desarchiver, Action::Bilan})
        m_fenetre.action(action)->setEnabled(true);
}

void ProgrammeClasse::relier()
{
    relierSuivi(m_fenetre, m_suivi);
    connect(&m_fenetre, &FenetreClasse::choixChange, this, &ProgrammeClasse::activer);
    // Links an action to a member function without arguments. Freezing and unfreezing need no
    // dialog, so they are written as lambdas below.
    const auto sur = [this](Action action, void (ProgrammeClasse::*faire)()) {
        connect(m_fenetre.action(action), &QAction::triggered, this, faire);
    };
    sur(Action::Niveau, &ProgrammeClasse::niveau);
    sur(Action::Note, &ProgrammeClasse::note);
    sur(Action::Versions, &ProgrammeClasse::versions);
    sur(Action::Liberer, &ProgrammeClasse::liberer);
    sur(Action::Archiver, &ProgrammeClasse::archiver);
    sur(Action::Inscrire, &ProgrammeClasse::inscrire);
    sur(Action::Desarchiver, &ProgrammeClasse::desarchiver);
    sur(Action::Bilan, &ProgrammeClasse::bilan);
    connect(m_fenetre.action(Action::Geler), &QAction::triggered, this, [this] {
        // The choice is read when the action fires, and an empty one does nothing: an empty name
        // must not reach faire().
        if (const QString nom = choisie(); !nom.isEmpty())
            m_gestes.faire({Geste::Sorte::Geler, nom});
    });
    connect(m_fenetre.action(Action::Degeler), &QAction::triggered, this, [this] {
        if (const QString nom = choisie(); !nom.isEmpty())
            m_gestes.faire({Geste::Sorte::Degeler, nom});
    });

    // The rows are read again at once, so the table shows the change without waiting for the next
    // regular refresh.
    connect(&m_gestes, &GestesClasse::fait, this, [this](const QString& message) {
        m_fenetre.annoncer(message);
        m_suivi.rafraichir();
    });
    connect(&m_gestes, &GestesClasse::echec, this, &ProgrammeClasse::montrerEchec);
    connect(&m_gestes, &GestesClasse::attente, &m_fenetre, &FenetreClasse::montrerAttente);
    connect(&m_gestes, &GestesClasse::tenue, this, &ProgrammeClasse::tenue);
    connect(m_fenetre.annulerAttente(), &QPushButton::clicked, this, [this] {
        // The change is described before annuler(), after which there would be nothing left to
        // name. If it has already gone, nothing is announced.
        if (const auto& geste = m_gestes.enAttente())
            m_fenetre.annoncer(QStringLiteral("Annulé : %1.").arg(decrireGeste(*geste)));
        m_gestes.annuler();
    });
}

void ProgrammeClasse::montrerEchec(const QString& message)
{
    // Written to the status bar as well, so that the reason is still readable once the box is
    // closed.
    m_fenetre.annoncer(message);
    QMessageBox::warning(&m_fenetre, QStringLiteral("La classe"), message);
}

void ProgrammeClasse::niveau()
{
    const QString nom = choisie();
    // The row supplies the displayed name and the present level for the dialog, while nom stays
    // the key for the change.
    const std::optional<LigneClasse> ligne = m_fenetre.ligneChoisie();
    if (nom.isEmpty() || !ligne)
        return;
    if (const std::optional<int> niveau = demanderNiveau(&m_fenetre, ligne->nom, ligne->niveau))
        m_gestes.faire({Geste::Sorte::Niveau, nom, *niveau});
}

void ProgrammeClasse::note()
{
    const QString nom = choisie();
    if (nom.isEmpty())
        return;
    if (const std::optional<QString> texte = demanderNote(&m_fenetre, nom))
        m_gestes.faire({Geste::Sorte::Note, nom, 0, *texte});
}

void ProgrammeClasse::versions()
{
    const QString nom = choisie();
    if (nom.isEmpty())
        return;
    try {
        // Runs while the list of versions is open. It catches its own errors, so a version that
        // cannot be previewed shows the reason in place of the preview and the list stays usable.
        // It holds nom by reference and must not outlive this call.
        const auto apercu = [this, &nom](const QString& version) {
            try {
                return texteRestauration(nom, m_gestes.apercuRestauration(nom, version));
            } catch (const Erreur& erreur) {
                return erreur.message();
            }
        };
        const std::optional<QString> version =
            choisirVersion(&m_fenetre, nom, m_gestes.versions(nom), apercu);
        if (!version)
            return;
        // Asked again with what it changes now: a game may have come since the list opened.
        if (!confirmer(&m_fenetre, QStringLiteral("Restaurer"),
                       texteRestauration(nom, m_gestes.apercuRestauration(nom, *version)),
                       QStringLiteral("&Restaurer")))
            return;
        // The values are positional: 0 and {} fill the level and note places, which restoring does
        // not use.
        m_gestes.faire({Geste::Sorte::Restaurer, nom, 0, {}, *version});
    } catch (const Erreur& erreur) {
        montrerEchec(erreur.message());
    }
}

// Asks, then releases by force. True means the release went through, and tenue() repeats the
// blocked change only in that case; a refusal and a failure both give false.
bool ProgrammeClasse::libererTenue(const QString& nom, const QString& message)
{
    if (!confirmer(&m_fenetre, QStringLiteral("Libérer"),
                   QStringLiteral("%1\nLa libérer quand même ? Ce poste garde la partie en cours "
                                  "dans son journal des parties en attente : elle entrera dans "
                                  "la fiche plus tard, rien n'est perdu.")
                       .arg(message),
                   QStringLiteral("&Libérer")))
        return false;
    try {
        const ResultatLiberation fait = m_gestes.liberer(nom, true);
        // The lock may have gone while the question was open. Only a release that was really
        // forced mentions the seat that keeps its game; otherwise the pupil is simply reported
        // free.
        m_fenetre.annoncer(
            fait.maniere == Liberation::Force
                ? QStringLiteral("%1 est libérée ; %2 garde sa partie en cours dans son journal.")
                      .arg(nom, fait.detenteur ? fait.detenteur->poste : QString())
                : QStringLiteral("%1 est libre.").arg(nom));
        m_suivi.rafraichir();
        return true;
    } catch (const Erreur& erreur) {
        montrerEchec(erreur.message());
        return false;
    }
}

void ProgrammeClasse::liberer()
{
    const QString nom = choisie();
    if (nom.isEmpty())
        return;
    try {
        // The first try does not force. A dead seat's lock is removed or none is found, and both
        // are reported; a pupil who is really held raises ErreurOccupe and leads to the question.
        const ResultatLiberation fait = m_gestes.liberer(nom, false);
        m_fenetre.annoncer(fait.maniere == Liberation::Perime
                               ? QStringLiteral("%1 est libérée : le verrou d'un poste arrêté "
                                                "est retiré.")
                                     .arg(nom)
                               : QStringLiteral("%1 n'est retenue par aucun poste.").arg(nom));
        m_suivi.rafraichir();
    } catch (const ErreurOccupe& occupe) {
        // Handlers are tried in the order written, so this one stays ahead of the general Erreur,
        // which would only show a warning.
        libererTenue(nom, occupe.message());
    } catch (const Erreur& erreur) {
        montrerEchec(erreur.message());
    }
}

void ProgrammeClasse::archiver()
{
    const QString nom = choisie();
    if (nom.isEmpty())
        return;
    if (confirmer(&m_fenetre, QStringLiteral("Archiver"),
                  QStringLiteral("Archiver %1 ? Sa fiche, ses versions et ses parties en attente "
                                 "vont dans le dossier caché des archives ; « Ramener une élève "
                                 "archivée » la remet.")
                      .arg(nom),
                  QStringLiteral("&Archiver")))
        m_gestes.faire({Geste::Sorte::Archiver, nom});
}

// Called when a change meets a pupil held by a seat. The teacher can let it wait, release the
// pupil and have it done now, or give up.
void ProgrammeClasse::tenue(const Geste& geste, const QString& message)
{
    QMessageBox boite(QMessageBox::Information, QStringLiteral("La classe"), message,
                      QMessageBox::NoButton, &m_fenetre);
    QString question = QStringLiteral("Pour %1 : attendre qu'elle soit libre (ce sera fait "
                                      "tout seul), ou la libérer ?")
                           .arg(decrireGeste(geste));
    // One change waits at a time: the teacher is told which one she would give up.
    if (const std::optional<Geste>& attend = m_gestes.enAttente())
        question += QStringLiteral("\nAttendre remplacerait ce qui attend déjà : %1.")
                        .arg(decrireGeste(*attend));
    boite.setInformativeText(question);
    QPushButton* attendre =
        boite.addButton(QStringLiteral("&Dès qu'elle est libre"), QMessageBox::AcceptRole);
    QPushButton* liberer = boite.addButton(QStringLiteral("&La libérer"), QMessageBox::ActionRole);
    QPushButton* annuler = boite.addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
    boite.setDefaultButton(attendre);
    // Escape and closing the box count as "Annuler", so neither starts a wait nor a release.
    boite.setEscapeButton(annuler);
    boite.exec();
    if (boite.clickedButton() == attendre) {
        // Handed over to be done later; it takes the place of a change already waiting, as the
        // question warned.
        m_gestes.faireDesQueLibre(geste);
    } else if (boite.clickedButton() == liberer) {
        // The same change is sent again only after a successful release. It may still be refused,
        // and then comes back through the same signals.
        if (libererTenue(geste.nom, message))
            m_gestes.faire(geste);
    } else {
        m_fenetre.annoncer(QStringLiteral("Rien n'est fait : %1").arg(message));
    }
}

void ProgrammeClasse::inscrire()
{
    const std::optional<QString> liste = demanderListe(&m_fenetre);
    if (!liste)
        return;
    try {
        const Inscriptions faites = m_gestes.inscrire(*liste);
        // Refreshed before the box opens, so the new pupils are asked for without waiting until it
        // is closed.
        m_suivi.rafraichir();
        QMessageBox::information(&m_fenetre, QStringLiteral("Inscrire une liste"),
                                 texteInscriptions(faites));
        // The status bar has room for one line, so only the text before the first line break goes
        // there; the box has shown the whole.
        m_fenetre.annoncer(texteInscriptions(faites).section(u'\n', 0, 0));
    } catch (const Erreur& erreur) {
        montrerEchec(erreur.message());
    }
}

void ProgrammeClasse::desarchiver()
{
    try {
        const QStringList archivees = m_gestes.archives();
        // An empty archive is told to the teacher, since an empty list to choose from would
        // explain nothing. No answer from the chooser, by contrast, ends quietly.
        if (archivees.isEmpty()) {
            QMessageBox::information(&m_fenetre, QStringLiteral("Archives"),
                                     QStringLiteral("Aucune élève n'est archivée."));
            return;
        }
        const std::optional<QString> nom = choisirArchivee(&m_fenetre, archivees);
        if (!nom)
            return;
        m_gestes.desarchiver(*nom);
        m_fenetre.annoncer(QStringLiteral("%1 est de retour dans la classe.").arg(*nom));
        m_suivi.rafraichir();
    } catch (const Erreur& erreur) {
        montrerEchec(erreur.message());
    }
}

void ProgrammeClasse::bilan()
{
    // The documents folder is handed to the dialog as its starting point; no path in return means
    // the teacher gave up and nothing is written.
    const std::optional<QString> chemin = demanderCheminBilan(
        &m_fenetre, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (!chemin)
        return;
    try {
        // Returns the path of the page to open, a second file beside the one the teacher named;
        // the announcement gives both.
        const QString html = m_gestes.bilan(*chemin, QLocale::system());
        m_fenetre.annoncer(QStringLiteral("Bilan écrit : %1 et %2").arg(*chemin, html));
        // By now the report is written, so a browser that does not start is no reason to give it
        // up: the message says where to find the page.
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(html)))
            montrerEchec(QStringLiteral("Le navigateur n'a pas pu s'ouvrir : le bilan est dans %1.")
                             .arg(html));
    } catch (const Erreur& erreur) {
        montrerEchec(erreur.message());
    }
}
