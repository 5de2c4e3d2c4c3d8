#pragma once

#include <QChar>
#include <QString>
#include <array>

// What a box lets through of a typed character: digits, the full stop, Backspace and Enter
// pass unchanged; anything else becomes the null character, which the box ignores.
QChar filtreTouche(QChar c);

// The texts of the Z's boxes as the pupil left them.
struct BoitesZ {
    QString edit9; // depart
    QString edit3; // first multiple of ten
    QString edit4; // second multiple of ten
    QString edit5; // arrivee
    QString edit6; // first jump
    QString edit7; // second jump
    QString edit8; // third jump
};

// One verdict per jump box, in the order Edit6, Edit7, Edit8. A jump is right when it equals
// the difference of the numbers at the two ends of its stroke, all three read from the boxes;
// a box that does not hold a 32-bit whole number makes every jump it takes part in wrong.
std::array<bool, 3> jugerSauts(const BoitesZ& boites);

// The total is judged as text against the decimal writing of the difference: "07" is not 7.
bool totalJuste(const QString& reponse, int difference);

// The question line under the picture: the question, then the answer unless it is the "0".
QString ligneQuestion(const QString& question, const QString& reponse);
