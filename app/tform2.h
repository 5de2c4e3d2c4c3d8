#pragma once

#include <QWidget>

class QPushButton;

// The purple backdrop that can hide the rest of the desktop behind the main window. It takes
// no input of its own: it is disabled for its whole life.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    // `principale` is the main window that Button1 would move.
    explicit TForm2(QWidget* principale);

    QPushButton* Button1 = nullptr;

    void FormCreate();
    // Would move the main window to the screen's corner; no click can reach it.
    void Button1Click();

private:
    QWidget* m_principale;
};
