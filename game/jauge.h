#pragma once

#include <QPoint>

// Corner values of a rectangle as the drawing routines pass them: left, top, right, bottom.
struct Coins {
    int gauche;
    int haut;
    int droite;
    int bas;
    friend bool operator==(const Coins&, const Coins&) = default;
};

struct DessinJauge {
    Coins cadre; // wiped to the gauge colour, outlined in green, pen 3
    Coins barre; // light green, outlined in red, pen 1; its top can lie below its bottom
};

// The gauge of width w and height h for a game that is `percent` % through. Nothing is clamped.
DessinJauge dessinJauge(int w, int h, int percent);

// Top-left corner that centres a text of the measured size on the gauge.
constexpr QPoint positionScore(int w, int h, int largeurTexte, int hauteurTexte)
{
    return {(w - largeurTexte) / 2, (h - hauteurTexte) / 2};
}
