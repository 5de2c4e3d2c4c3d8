#pragma once

#include <QByteArrayView>
#include <QCollator>
#include <QDate>
#include <QHash>
#include <QLocale>
#include <QString>

#include <optional>

// What reading a class folder takes, shared by the class report and the teacher's window: the
// dates of the result lines, the names as the teacher reads them and their order.

// The game writes the short date of the locale it runs under. The report most often runs on
// the same machine, so that form is tried first; the French form (dd/mm/yyyy) then reads
// records brought from a French machine. Two-digit years fall in 2000-2099.
class LecteurDates {
public:
    explicit LecteurDates(const QLocale& locale);
    std::optional<QDate> lire(const QString& texte);

private:
    QLocale m_locale;
    QString m_format;
    bool m_anneeSurDeuxChiffres = false;
    bool m_formatFrancais = false;
    // A class holds a few hundred distinct dates for many thousand games.
    QHash<QString, std::optional<QDate>> m_dejaLues;
};

// A file name for the teacher: UTF-8 as it is, and each byte that is not part of a UTF-8
// character as \xNN, so that a name from a machine of another encoding is still told apart.
QString nomLisible(QByteArrayView octets);

// French order whatever the machine's locale, so that a report reads the same everywhere;
// "Élève2" before "Élève10". Names the collator deems equal fall back to their code points.
class OrdreDesNoms {
public:
    OrdreDesNoms();
    bool operator()(const QString& a, const QString& b) const;

private:
    QCollator m_collateur;
};
