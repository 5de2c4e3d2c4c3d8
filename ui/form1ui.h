#pragma once

#include "ui/panneauentree.h"

#include <QFont>
#include <QList>

#include <utility>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMainWindow;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class WidgetJauge;
class ImageZ;
class Annonce;

// Every widget of the main window under its name, built once with its place, size, font,
// colours, caption, stacking and tab order. The window class inherits it, as with a form
// designed in Qt Designer.
struct Form1Ui {
    QWidget* client = nullptr;

    QLabel* Label1 = nullptr;
    ImageZ* Image1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit9 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit8 = nullptr;
    QLineEdit* Edit7 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QFrame* Panel2 = nullptr;
    QPushButton* BitBtn5 = nullptr;
    QFrame* Panel1 = nullptr;
    WidgetJauge* gauge = nullptr;
    QPushButton* commence = nullptr;
    QFrame* Fini = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    // The entry panel, and its widgets under the window's names.
    PanneauEntree* Entree = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* Button5 = nullptr;
    QListWidget* ListBox1 = nullptr;
    Annonce* messageInscription = nullptr;

    QMenuBar* MainMenu1 = nullptr;
    QMenu* MenuItem3 = nullptr; // "Fichier"
    QAction* MenuItem5 = nullptr;
    QAction* MenuItem7 = nullptr;
    QAction* MenuItem6 = nullptr;
    QMenu* MenuItem8 = nullptr; // "Affichage"
    QAction* MenuItem9 = nullptr;
    QAction* MenuItem10 = nullptr;
    QAction* MenuItem4 = nullptr;
    QMenu* MenuItem1 = nullptr; // "Information"
    QAction* MenuItem2 = nullptr;

    // The fonts of the boxes under the entry panel, for the window to give them once its first
    // frame is shown: matching their three faces and sizes would hold that frame back (the
    // "demarrage" figure of bench/instructions.sh), and nobody sees those boxes before a game
    // starts.
    QList<std::pair<QWidget*, QFont>> policesDifferees;

    void construireForm1(QMainWindow* fenetre);
};
