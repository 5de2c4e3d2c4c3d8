#pragma once

#include <QByteArray>

struct Classe;

// One row per recorded game, pupil by pupil in the order of the class, games in the order of
// trierParties(). UTF-8 with a byte-order mark, comma-separated, CR LF after every row, fields
// quoted as RFC 4180 asks: LibreOffice and Excel then open it with the accents right and
// without asking.
QByteArray bilanCsv(const Classe& classe);
