#pragma once

#include <QWidget>

class QPainter;

// The Z picture of the main window, 580 × 500, drawn in code rather than loaded from a file so it
// stays sharp at any scale factor.
namespace zpicture {
inline constexpr int kLargeur = 580;
inline constexpr int kHauteur = 500;
} // namespace zpicture

// Paints the whole picture in picture coordinates (0,0)–(580,500); the caller sets any scaling.
void peindreZ(QPainter& p);

class ImageZ : public QWidget {
    Q_OBJECT
public:
    explicit ImageZ(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
