/*
 * Builds a frameless, parentless window in one plain colour, with a button placed by the primary
 * screen's size rather than the window's own.
 */
#include "app/tform2.h"

#include "ui/couleurs.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

TForm2::TForm2(QWidget* principale)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      m_principale(principale)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Form2"));
    setGeometry(432, 249, 400, 300);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, couleur(palette::kPourpreFond));
    setPalette(pal);
    setAutoFillBackground(true);
    // The backdrop alone never keeps the program running.
    setAttribute(Qt::WA_QuitOnClose, false);
    Button1 = new QPushButton(QStringLiteral("Clic !"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(167, 153, 75, 25);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    // Disabling a parent disables its children too, so Button1 gets no mouse clicks.
    setEnabled(false);
    FormCreate();
}

void TForm2::FormCreate()
{
    const QRect ecran = QGuiApplication::primaryScreen()->geometry();
    // Takes off half the 75 by 25 button to centre it: 1920 by 1080 gives (923, 527).
    Button1->move(ecran.width() / 2 - 37, ecran.height() / 2 - 13);
}

void TForm2::Button1Click()
{
    // Each move keeps the other coordinate: (300, 200) becomes (300, 0), then (0, 0).
    m_principale->move(m_principale->x(), 0);
    m_principale->move(0, m_principale->y());
    m_principale->show();
    m_principale->raise();
}
