#pragma once

#include <QFrame>
#include <QList>
#include <QStringList>
#include <optional>

class Annonce;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// The entry panel: who plays (the roster box), her results, "Jouer", the registration of a new
// pupil and the line that says what the panel is waiting for. It shows what it is told and
// reports the pupil's own gestures; the window decides what they do.
//
//   auto* entree = new PanneauEntree(client);
//   connect(entree, &PanneauEntree::choisi, fenetre, &TForm1::ComboBox1Change);
class PanneauEntree : public QFrame {
    Q_OBJECT
public:
    explicit PanneauEntree(QWidget* parent);

    QLabel* Image2 = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* Button5 = nullptr;
    QListWidget* ListBox1 = nullptr;
    // A pupil held elsewhere, a class folder missing, a registration; gone as soon as the pupil
    // starts choosing a name.
    Annonce* messageInscription = nullptr;

    // The roster from the start: "Qui joue ?" in the box, and nothing typed loaded yet.
    void remplir(const QStringList& dossiers, const QStringList& joueurs);
    // The roster as the folder lists it now, the text typed kept.
    void rafraichir(const QStringList& joueurs);
    // The panel is back: picking the name shown loads it again.
    void oublierSaisie();
    // A pupil loaded under the name as picked.
    void montrerCharge(const QString& nom);
    // Another seat holds `nom`: her name in the box, no results, no "Jouer", and `message`.
    void montrerRetenu(const QString& nom, const QString& message);
    // A class folder given from outside missing (`message` says why), or there.
    void montrerDossier(bool absent, const QString& message);

    // The results box (ui/resultats.h): the latest `lignes` of a history after `cachees` older
    // ones left out, those at the places `coupees` cut. Only a whole history can be edited.
    void montrerResultats(const QStringList& lignes, qsizetype cachees,
                          const QList<qsizetype>& coupees);
    void viderResultats();
    // One line more at the end; `apresUneAutre` when the history had a line before it.
    void ajouterResultat(const QString& ligne, bool apresUneAutre);
    bool resultatsEntiers() const { return m_resultatsEntiers; }
    // Whether the teacher edited a whole history in the box, and its lines then.
    bool resultatsTouches() const;
    std::optional<QStringList> resultatsSaisis() const;

signals:
    // The pupil typed or picked a name (never text the program set); picking again the name
    // just loaded is not a new choice.
    void choisi(const QString& nom);
    void saisie(const QString& texte); // before `choisi`, for each key typed
    // The roster's list is about to open.
    void listeAOuvrir();

private:
    // The roster text last loaded by the pupil's typing; forgotten whenever the panel comes
    // back, so that picking the same name there loads it again.
    QString m_saisieChargee;
    bool m_resultatsEntiers = true;
};
