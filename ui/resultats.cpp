/*
 * Joins a history into the single string given to the results box. A partly shown history first
 * gets its cut marks and its count line, then goes through the same joining.
 */
#include "ui/resultats.h"

#include <QLocale>

#include <cmath>

QString texteResultats(const QStringList& historique, qsizetype uneParBloc)
{
    const qsizetype n = historique.size();
    if (n <= uneParBloc)
        return historique.join(QLatin1Char('\n'));
    // About 14 lines a block at 10,000 lines, 45 at 100,000.
    const auto parBloc = static_cast<qsizetype>(std::ceil(std::sqrt(double(n) / 50)));
    // Starting from n covers the n - 1 separators, so the appends need no reallocation.
    qsizetype taille = n;
    for (const QString& ligne : historique)
        taille += ligne.size();
    QString texte;
    texte.reserve(taille);
    for (qsizetype i = 0; i < n; ++i) {
        // 2,000 lines give sqrt(40), rounded up to 7: indexes 7, 14, 21 open a block, the others
        // follow a U+2028.
        if (i > 0)
            texte += i % parBloc == 0 ? QChar(QLatin1Char('\n')) : QChar(QChar::LineSeparator);
        texte += historique.at(i);
    }
    return texte;
}

QString signeLigneCoupee()
{
    return QStringLiteral(" […] (ligne coupée)");
}

QString signeLignesCachees(qsizetype cachees)
{
    const QString nombre = QLocale(QLocale::French).toString(cachees);
    return cachees == 1
               ? QStringLiteral("[…] 1 ligne plus ancienne n'est pas montrée ici : ta fiche la "
                                "garde.")
               : QStringLiteral("[…] %1 lignes plus anciennes ne sont pas montrées ici : ta fiche "
                                "les garde.")
                     .arg(nombre);
}

QString texteResultatsCoupe(QStringList lignes, qsizetype cachees, const QList<qsizetype>& coupees)
{
    // Marked before the count line is prepended, which would shift the places by one; each must be
    // a valid index.
    for (const qsizetype i : coupees)
        lignes[i] += signeLigneCoupee();
    if (cachees > 0)
        lignes.prepend(signeLignesCachees(cachees));
    return texteResultats(lignes);
}
