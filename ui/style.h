#pragma once

#include <QHash>
#include <QImage>
#include <QProxyStyle>

// The style the game is drawn in, on every desktop.
inline constexpr char kStyleDeBase[] = "Fusion";

// The game's look: Fusion, whose box frames are drawn once for each look that comes back, then
// copied. Fusion strokes every frame as antialiased rounded rectangles and an exercise repaints
// eight or nine boxes; the copies spare much of that work (the "exercice" figure of
// bench/instructions.sh).
//
//   QApplication::setStyle(new StyleJeu);
class StyleJeu : public QProxyStyle {
public:
    StyleJeu();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

private:
    // The drawn frames, by what a frame depends on: size, pixel ratio, state and colours; a null
    // image for a look drawn only once so far.
    mutable QHash<QByteArray, QImage> m_cadres;
};
