#include "ui/resultats.h"

#include <cmath>

QString texteResultats(const QStringList& historique, qsizetype uneParBloc)
{
    const qsizetype n = historique.size();
    if (n <= uneParBloc)
        return historique.join(QLatin1Char('\n'));
    // About 14 lines a block at 10,000 lines, 45 at 100,000.
    const auto parBloc = static_cast<qsizetype>(std::ceil(std::sqrt(double(n) / 50)));
    qsizetype taille = n;
    for (const QString& ligne : historique)
        taille += ligne.size();
    QString texte;
    texte.reserve(taille);
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0)
            texte += i % parBloc == 0 ? QChar(QLatin1Char('\n')) : QChar(QChar::LineSeparator);
        texte += historique.at(i);
    }
    return texte;
}
