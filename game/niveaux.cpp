/*
 * Builds the window title from the player's name and level, shown unclamped.
 */
#include "game/niveaux.h"

QString titreFenetre(const QString& joueur, int niveau)
{
    return QStringLiteral(" Trouver la différence par compléments successifs. Tu es ") + joueur +
           QStringLiteral(" et tu joues au niveau ") + QString::number(niveau) + QLatin1Char('.');
}
