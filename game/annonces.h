#pragma once

#include <QString>
#include <array>

// What a screen reader says while the pupil plays: the words for what the colours and the
// gauge show.

// A new exercise: the question of the question line, without the answer's prompt after it.
QString annonceQuestion(const QString& ligneQuestion);

// After a check: "Bravo !" with the score for a right total, otherwise which boxes are wrong.
// `sautsJustes` in the order first, second, third jump.
QString annonceVerification(bool totalJuste, const std::array<bool, 3>& sautsJustes, int points);

// The end of a game: the score, then what the end-of-game panel says.
QString annonceFin(int points, const QString& messageFin);

// After registering: the pupil now picks the name in the roster box.
QString annonceInscription(const QString& nom);
