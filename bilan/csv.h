#pragma once

#include <QByteArray>

class QLocale;
struct Classe;

// The separator a spreadsheet opened under `locale` expects: where the decimal separator is a
// comma (French), Excel and LibreOffice split on semicolons, elsewhere on commas.
char separateurCsv(const QLocale& locale);

// One row per game, pupil by pupil in the order of the class: the recorded games in the order
// of trierParties(), then those still waiting in the journal; the last column tells which. UTF-8
// with a byte-order mark, fields split by `separateur` (',' or ';'), CR LF after every row, fields
// quoted as RFC 4180 asks, numbers in plain digits: LibreOffice and Excel then open it with the
// accents right and without asking.
QByteArray bilanCsv(const Classe& classe, char separateur = ',');
