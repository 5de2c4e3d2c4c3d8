#pragma once

#include <QString>
#include <QStringList>

// The text that the results box is given for a history.
//
// A text document pays for every block it creates, and a record of thousands of lines would
// keep the pupil waiting for them. So a long history goes in as blocks of several lines held
// apart by line separators (U+2028): they are drawn as line ends, and the box gives them back
// as "\n" like the ends of blocks, so what it reads back is the same. A block is laid out whole
// when any of it shows, so blocks grow only with the square root of the history, which keeps
// the two costs level. Short histories keep one block per line, and so an exact scroll bar: a
// block counts as one line until it is first shown.
//
//   Memo1->setPlainText(texteResultats(fiche.historique));

inline constexpr qsizetype kLignesUneParBloc = 500;

QString texteResultats(const QStringList& historique, qsizetype uneParBloc = kLignesUneParBloc);
