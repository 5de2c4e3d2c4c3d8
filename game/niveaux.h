#pragma once

#include <QString>
#include <array>
#include <optional>

struct LigneNiveau {
    int periode; // game clock period, ms
    int nombreMin;
    int nombreMax;
};

inline constexpr int kNiveauMax = 8;

inline constexpr std::array<LigneNiveau, kNiveauMax> kNiveaux{{
    {3000, 20, 59},
    {3000, 40, 99},
    {4000, 20, 109},
    {4000, 50, 119},
    {4000, 60, 139},
    {4000, 40, 159},
    {4000, 50, 199},
    {4000, 99, 199},
}};

// A level above the table is brought down to its last row; one below is left as it is.
constexpr int niveauPlafonne(int niveau)
{
    return niveau > kNiveauMax ? kNiveauMax : niveau;
}

// The row of a level, or nothing for a level below 1 (which applies no row at all).
constexpr std::optional<LigneNiveau> ligneNiveau(int niveau)
{
    if (niveau < 1 || niveau > kNiveauMax)
        return std::nullopt;
    return kNiveaux[static_cast<std::size_t>(niveau - 1)];
}

// " Trouver la différence par compléments successifs. Tu es Ana et tu joues au niveau 3."
QString titreFenetre(const QString& joueur, int niveau);
