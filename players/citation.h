#pragma once

#include <QString>

// How a name or a line from a file is quoted in a message: cut, so that a pasted name or a
// damaged file cannot flood the message box, and never inside a character (a surrogate pair, a
// letter and its accents), so that the message stays valid text.
//
//   citation(nom) + QStringLiteral(" joue déjà sur un autre poste.")

inline constexpr qsizetype kCitationNom = 80;

// `texte` when it has at most `longueur` UTF-16 units, else its longest start of whole
// characters that fits, followed by "…".
QString citation(const QString& texte, qsizetype longueur = kCitationNom);
