#pragma once

#include <QLabel>
#include <QPixmap>

// The logo of the entry panel. It is painted for the resolution of the screen the window is on
// at each repaint, so it stays sharp when the window moves to a screen with another scale.
class ImageLogo : public QLabel {
    Q_OBJECT
public:
    explicit ImageLogo(QWidget* parent = nullptr);

    // The window's zoom: the logo is painted for it rather than stretched.
    void setEchelle(qreal echelle);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_logo; // drawn once per device pixel ratio and zoom
    qreal m_echelle = 1.0;
};
