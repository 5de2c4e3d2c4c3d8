#pragma once

#include <QStringList>

class QDate;
class QLocale;
class QTextStream;

inline constexpr int kSortieReussie = 0;
inline constexpr int kSortieEchec = 1; // nothing could be read, or the report not written
inline constexpr int kSortieUsage = 2;

// The command `complements-bilan [--output DOSSIER] [--separateur SEP] [DOSSIER_DES_FICHES]`,
// given its arguments as QCoreApplication::arguments() holds them; returns the exit code. It
// never writes into the folder of record files. `locale` picks the default CSV separator.
//
//   QTextStream sortie(stdout), erreurs(stderr);
//   return lancerBilan(app.arguments(), QLocale::system(), QDate::currentDate(), sortie,
//                      erreurs);
int lancerBilan(const QStringList& arguments, const QLocale& locale, const QDate& jour,
                QTextStream& sortie, QTextStream& erreurs);
