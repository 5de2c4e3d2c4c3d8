/*
 * Cuts an overlong text for quoting in a message, backing up to a grapheme boundary.
 */
#include "players/citation.h"

#include <QTextBoundaryFinder>

QString citation(const QString& texte, qsizetype longueur)
{
    if (texte.size() <= longueur)
        return texte;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, texte);
    graphemes.setPosition(longueur);
    // An accented letter straddling the limit is dropped whole.
    const qsizetype fin = graphemes.isAtBoundary() ? longueur : graphemes.toPreviousBoundary();
    return texte.first(std::max<qsizetype>(fin, 0)) + QStringLiteral("…");
}
