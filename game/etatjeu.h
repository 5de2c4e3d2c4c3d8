#pragma once

#include <QString>
#include <array>

// How many recent draws an exercise may not repeat.
inline constexpr int kTailleAnneau = 11;
using Anneau = std::array<int, kTailleAnneau>;

// The lasting values of one run. Exactly one exists, created before the main window and living
// as long as the program; the window's routines read and assign its fields directly.
struct EtatJeu {
    int niveau = 1;
    int nombreMin = 50;
    int nombreMax = 109;
    int points = 0;
    int tics = 0;
    int compteur = 0;
    int ticsPause = 0; // ticks of the pause after a right total
    int dejaSauve = 0;
    int reponseJuste = 0;
    Anneau dejaFaits{};
    int indexDejaFaits = 0;
    int depart = 65;
    int arrivee = 113;
    int difference = 48;
    int tirage = 0;
    QString joueur;
    QString question;
};
