#pragma once

#include <QString>

inline constexpr int kPointsPourMonter = 10;
// A game lasts this many ticks of the game clock, so `tics` is also the percentage elapsed.
inline constexpr int kTicsPartie = 100;
// The pause after a right total lasts this many ticks of its own clock.
inline constexpr int kTicsPause = 5;

struct Decision {
    int niveau;     // the level after the decision
    int niveauJoue; // the level the game was played at, named in the result line
    bool promu;
};

// 10 points or more move the player up one level, with no upper bound here.
constexpr Decision deciderNiveau(int niveau, int points)
{
    if (points >= kPointsPourMonter)
        return {niveau + 1, niveau, true};
    return {niveau, niveau, false};
}

// The end-of-game message, on two lines.
QString messageFin(const Decision& decision);

// The end-of-game message of a game without a point, which is not recorded: said honestly,
// rather than the panel's last words for another game or another pupil.
QString messageSansPoint();

// Left edge that centres a child of the given width in a parent; may be negative.
constexpr int gaucheCentree(int largeurParent, int largeur)
{
    return (largeurParent - largeur) / 2;
}
