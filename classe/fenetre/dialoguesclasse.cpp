/*
 * Builds the window's modal dialogs and the French sentences they or their callers show. Each
 * dialog lives on the stack, runs in exec() and hands back a value, or nothing when cancelled; no
 * record is changed and no file written here. choisirVersion is the richest: it lists the versions
 * in the words of texteVersion and asks its caller, through `apercu`, what restoring the selected
 * one would change. texteRestauration and texteInscriptions turn results of the class's actions
 * into text for the caller to show.
 */
#include "classe/fenetre/dialoguesclasse.h"

#include "game/niveaux.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The command line has a function of the same name and rule in classe/commande.cpp; a change in
// one has to be made in the other for both to word their counts alike.
QString pluriel(qsizetype nombre, const QString& un, const QString& plusieurs)
{
    // French: 0 and 1 take the singular.
    return QString::number(nombre) + u' ' + (nombre <= 1 ? un : plusieurs);
}

// Used wherever games are counted here, so a version and a restore word them alike: "1 partie",
// "12 parties".
QString parties(qsizetype nombre)
{
    return pluriel(nombre, QStringLiteral("partie"), QStringLiteral("parties"));
}

// Qt's own texts are English unless its translations are installed.
void francais(QInputDialog& dialogue)
{
    // Has to be called for each QInputDialog; the other dialogs here set the text of their buttons
    // themselves.
    dialogue.setOkButtonText(QStringLiteral("OK"));
    dialogue.setCancelButtonText(QStringLiteral("Annuler"));
}

} // namespace

bool confirmer(QWidget* parent, const QString& titre, const QString& texte, const QString& faire)
{
    QMessageBox boite(QMessageBox::Question, titre, texte, QMessageBox::NoButton, parent);
    // The buttons are added by hand, with no standard button, so that their text doesn't depend on
    // Qt's translations. The message box owns them.
    QPushButton* oui = boite.addButton(faire, QMessageBox::AcceptRole);
    QPushButton* non = boite.addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
    // Enter pressed without thinking therefore cancels.
    boite.setDefaultButton(non);
    // Escape, or closing the box, counts as "Annuler", so only a deliberate click or key press on
    // the other button can return true.
    boite.setEscapeButton(non);
    boite.exec();
    // The buttons are custom ones, so the answer is found by comparing the clicked button rather
    // than by reading exec()'s result.
    return boite.clickedButton() == oui;
}

std::optional<int> demanderNiveau(QWidget* parent, const QString& nom, int niveau)
{
    QInputDialog dialogue(parent);
    dialogue.setObjectName(QStringLiteral("dialogueNiveau"));
    francais(dialogue);
    dialogue.setWindowTitle(QStringLiteral("Changer le niveau"));
    dialogue.setLabelText(QStringLiteral("Niveau de %1 (de 1 à %2) :").arg(nom).arg(kNiveauMax));
    dialogue.setInputMode(QInputDialog::IntInput);
    dialogue.setIntRange(1, kNiveauMax);
    // Brings a current level outside the range to its nearest end, so 0 is proposed as 1. If the
    // teacher accepts without touching it, that proposed level is what is returned.
    dialogue.setIntValue(std::clamp(niveau, 1, kNiveauMax));
    if (dialogue.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialogue.intValue();
}

std::optional<QString> demanderNote(QWidget* parent, const QString& nom)
{
    QInputDialog dialogue(parent);
    dialogue.setObjectName(QStringLiteral("dialogueNote"));
    francais(dialogue);
    dialogue.setWindowTitle(QStringLiteral("Ajouter une note"));
    dialogue.setLabelText(
        QStringLiteral("Note pour la fiche de %1 (une ligne ; le jeu la garde) :").arg(nom));
    dialogue.setInputMode(QInputDialog::TextInput);
    if (dialogue.exec() != QDialog::Accepted)
        return std::nullopt;
    // An accepted but empty field returns an empty text, which is not the same as nothing: only
    // cancelling gives nullopt, so a caller that minds empty notes must test for them.
    return dialogue.textValue();
}

std::optional<QString> demanderListe(QWidget* parent)
{
    QInputDialog dialogue(parent);
    dialogue.setObjectName(QStringLiteral("dialogueInscrire"));
    francais(dialogue);
    dialogue.setWindowTitle(QStringLiteral("Inscrire une liste"));
    dialogue.setLabelText(QStringLiteral("Collez les noms, un par ligne (une colonne d'un "
                                         "tableur) :"));
    // Replaces the one-line field with one of several lines, without which a pasted column could
    // not keep one name a line.
    dialogue.setOption(QInputDialog::UsePlainTextEditForTextInput);
    if (dialogue.exec() != QDialog::Accepted)
        return std::nullopt;
    // The text is returned whole, with its line breaks; splitting it into names is left to the
    // caller.
    return dialogue.textValue();
}

std::optional<QString> choisirArchivee(QWidget* parent, const QStringList& archivees)
{
    QInputDialog dialogue(parent);
    dialogue.setObjectName(QStringLiteral("dialogueArchives"));
    francais(dialogue);
    dialogue.setWindowTitle(QStringLiteral("Ramener une élève archivée"));
    dialogue.setLabelText(QStringLiteral("Élèves archivées :"));
    dialogue.setComboBoxItems(archivees);
    // Without typing allowed, the answer can only be one of the names in `archivees`, spelt
    // exactly as it is there.
    dialogue.setComboBoxEditable(false);
    if (dialogue.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialogue.textValue();
}

QString texteVersion(const VersionFiche& version)
{
    const QString date = version.date.isValid()
                             ? version.date.toString(QStringLiteral("dd/MM/yyyy 'à' HH:mm:ss"))
                             : QStringLiteral("date inconnue");
    // The reason is tested first, because a version that can't be read is described by its date
    // and reason alone, without its level and games.
    if (!version.raison.isEmpty())
        return QStringLiteral("%1 — illisible : %2").arg(date, version.raison);
    return QStringLiteral("%1 — niveau %2 — %3")
        .arg(date)
        .arg(version.niveau)
        .arg(parties(version.parties));
}

// Worded as a preview: the "before" figures are shown as "maintenant" and the "after" ones as
// "après". With 12 games before and 10 after, it says "12 parties maintenant, 10 parties après."
// The command line reports the same structure once the restore is done, so there "maintenant" goes
// with the "after" figures.
QString texteRestauration(const QString& nom, const Restauration& r)
{
    QString texte = QStringLiteral("Restaurer cette version de la fiche de %1 :\n").arg(nom);
    texte +=
        QStringLiteral("niveau %1 maintenant, %2 après ;\n").arg(r.niveauAvant).arg(r.niveauApres);
    texte += QStringLiteral("%1 maintenant, %2 après.")
                 .arg(parties(r.partiesAvant), parties(r.partiesApres));
    // The heading is added only when games would be lost; each is then listed on its own indented
    // line.
    if (!r.partiesPerdues.isEmpty()) {
        texte += QStringLiteral("\nNe seraient plus dans la fiche :");
        for (const QString& ligne : r.partiesPerdues)
            texte += QStringLiteral("\n  ") + ligne;
    }
    texte += QStringLiteral("\nLa fiche d'aujourd'hui devient la plus récente des versions : "
                            "vous pourrez revenir en arrière de la même façon.");
    return texte;
}

// Restoring stays impossible until a readable version is selected. `apercu` is called again each
// time the selection moves to such a version, from within a Qt slot, so it must change nothing and
// let no exception out.
std::optional<QString> choisirVersion(QWidget* parent, const QString& nom,
                                      const QList<VersionFiche>& versions,
                                      const std::function<QString(const QString&)>& apercu)
{
    QDialog dialogue(parent);
    dialogue.setObjectName(QStringLiteral("dialogueVersions"));
    dialogue.setWindowTitle(QStringLiteral("Versions de la fiche de %1").arg(nom));
    // The widgets below are created without a parent; adding them to this layout gives them to the
    // dialog, which deletes them when the function returns.
    auto* colonne = new QVBoxLayout(&dialogue);
    auto* titre = new QLabel(QStringLiteral("&Versions gardées, la plus récente en bas :"));
    auto* liste = new QListWidget;
    liste->setObjectName(QStringLiteral("versions"));
    liste->setAccessibleName(QStringLiteral("Versions de la fiche"));
    // Makes the shortcut marked by & in the label's text move the focus to the list, since a label
    // can't take it.
    titre->setBuddy(liste);
    for (const VersionFiche& version : versions) {
        auto* element = new QListWidgetItem(texteVersion(version), liste);
        // The visible text doesn't contain the version's own name, so it is kept with the row; it
        // is what `apercu` receives and what the function returns.
        element->setData(Qt::UserRole, version.nom);
        // An unreadable version stays in the list with its reason, but greyed out. The same flag
        // is read again below to decide whether it may be restored.
        if (!version.raison.isEmpty())
            element->setFlags(element->flags() & ~Qt::ItemIsEnabled);
    }
    auto* changements = new QLabel;
    changements->setObjectName(QStringLiteral("apercu"));
    changements->setWordWrap(true);
    changements->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    changements->setText(versions.isEmpty() ? QStringLiteral("Aucune version gardée.")
                                            : QStringLiteral("Choisissez une version."));
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    boutons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    QPushButton* restaurer =
        boutons->addButton(QStringLiteral("&Restaurer"), QDialogButtonBox::AcceptRole);
    // No row has been chosen yet; the slot below enables the button.
    restaurer->setEnabled(false);
    // The slot captures local variables by reference. That holds because exec() runs inside this
    // function, so they outlive every change of selection made by the teacher.
    QObject::connect(
        liste, &QListWidget::currentItemChanged, &dialogue, [&](QListWidgetItem* element) {
            // The list may report no current row at all, hence the test for null before the flags
            // are read.
            const bool lisible = element != nullptr && (element->flags() & Qt::ItemIsEnabled);
            restaurer->setEnabled(lisible);
            if (lisible)
                changements->setText(apercu(element->data(Qt::UserRole).toString()));
        });
    // "Restaurer" was added with AcceptRole, so it is this signal that closes the dialog as
    // accepted; "Annuler" goes through the next one.
    QObject::connect(boutons, &QDialogButtonBox::accepted, &dialogue, &QDialog::accept);
    QObject::connect(boutons, &QDialogButtonBox::rejected, &dialogue, &QDialog::reject);
    colonne->addWidget(titre);
    // The factor 1 gives the list the extra height when the dialog is enlarged.
    colonne->addWidget(liste, 1);
    colonne->addWidget(changements);
    colonne->addWidget(boutons);
    // The test for a current row guards the access that follows, even if the dialog was accepted.
    if (dialogue.exec() != QDialog::Accepted || liste->currentItem() == nullptr)
        return std::nullopt;
    return liste->currentItem()->data(Qt::UserRole).toString();
}

// Only chooses a path: writing the report is the caller's work. `depart` is where the dialog
// opens, and in save mode Qt itself asks before an existing file is chosen.
std::optional<QString> demanderCheminBilan(QWidget* parent, const QString& depart)
{
    QFileDialog dialogue(parent, QStringLiteral("Enregistrer le bilan de la classe (CSV)"), depart,
                         QStringLiteral("Tableur CSV (*.csv)"));
    dialogue.setObjectName(QStringLiteral("dialogueBilan"));
    dialogue.setAcceptMode(QFileDialog::AcceptSave);
    // Added when the typed name has no extension: "classe" comes back as "classe.csv".
    dialogue.setDefaultSuffix(QStringLiteral("csv"));
    dialogue.setLabelText(QFileDialog::Accept, QStringLiteral("&Enregistrer"));
    dialogue.setLabelText(QFileDialog::Reject, QStringLiteral("Annuler"));
    dialogue.setLabelText(QFileDialog::FileName, QStringLiteral("&Nom du fichier :"));
    dialogue.setLabelText(QFileDialog::FileType, QStringLiteral("&Type :"));
    dialogue.setLabelText(QFileDialog::LookIn, QStringLiteral("&Dossier :"));
    dialogue.selectFile(QStringLiteral("bilan.csv"));
    // The list of files is tested as well, because first() needs at least one.
    if (dialogue.exec() != QDialog::Accepted || dialogue.selectedFiles().isEmpty())
        return std::nullopt;
    return dialogue.selectedFiles().first();
}

// Opens with the totals, then gives one line per name, registered ones first: two registered and
// one refused start with "2 inscrits, 1 refusé." and add three lines. Each line brings its own
// break in front, so the text doesn't end with an empty one. Unlike the inscrire command, refusals
// and successes share the same text.
QString texteInscriptions(const Inscriptions& faites)
{
    QString texte = QStringLiteral("%1, %2.").arg(
        pluriel(faites.inscrits.size(), QStringLiteral("inscrit"), QStringLiteral("inscrits")),
        pluriel(faites.refuses.size(), QStringLiteral("refusé"), QStringLiteral("refusés")));
    for (const QString& nom : faites.inscrits)
        texte += QStringLiteral("\nInscrit : ") + nom;
    for (const Refus& refus : faites.refuses)
        texte += QStringLiteral("\nRefusé : %1 : %2").arg(refus.nom, refus.raison);
    return texte;
}
