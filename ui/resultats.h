#pragma once

#include <QList>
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
// The box shows at most the latest kLignesMontrees lines, each cut after kColonnesMontrees
// characters: a line of a megabyte would hold the window for minutes while it is laid out, and
// millions of lines would fill the memory. What is left out stays in the record, untouched; a
// box that shows a history only in part says so, and is only read (an edit there would put the
// lines it cut or left out back shortened).
//
//   const Apercu a = apercuHistorique(fiche, kLignesMontrees, kColonnesMontrees);
//   Memo1->setPlainText(a.entier() ? texteResultats(a.lignes)
//                                  : texteResultatsCoupe(a.lignes, a.cachees, a.coupees));

inline constexpr qsizetype kLignesUneParBloc = 500;
// Years of a pupil's games, and a line far longer than any result line.
inline constexpr qsizetype kLignesMontrees = 2000;
inline constexpr qsizetype kColonnesMontrees = 400;

QString texteResultats(const QStringList& historique, qsizetype uneParBloc = kLignesUneParBloc);

// What ends a line that is cut.
QString signeLigneCoupee();
// The first line of a box that leaves out the `cachees` older lines.
QString signeLignesCachees(qsizetype cachees);

// The latest `lignes` of a history after `cachees` older ones left out, those at the places
// `coupees` cut: each cut line ends with its sign, and the box starts with the count of those
// left out.
QString texteResultatsCoupe(QStringList lignes, qsizetype cachees, const QList<qsizetype>& coupees);
