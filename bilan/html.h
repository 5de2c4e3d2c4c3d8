#pragma once

#include <QByteArray>
#include <QString>

class QDate;
struct Classe;

// Text made safe to stand in HTML content and in a quoted attribute value.
QString echapperHtml(const QString& texte);

// The teacher's page: the class table, the files that could not be read and, for each pupil,
// a chart of points per game with the level played. One self-contained UTF-8 file: inline CSS
// and SVG, no script, nothing fetched. `dossier` and `jour` only caption it.
QByteArray bilanHtml(const Classe& classe, const QString& dossier, const QDate& jour);
