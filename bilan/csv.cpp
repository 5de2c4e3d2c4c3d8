#include "bilan/csv.h"

#include "bilan/classe.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <iterator>

namespace {

constexpr char kFinDeLigne[] = "\r\n";

// A spreadsheet takes a cell that starts with one of these for a formula, and names and dates
// are text that a pupil may have typed: an apostrophe keeps them text.
bool ressembleAUneFormule(const QString& texte)
{
    if (texte.isEmpty())
        return false;
    const QChar c = texte.front();
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

// Plain ASCII that needs neither quotes nor an apostrophe: every date the game writes.
bool simple(const QString& texte, char separateur)
{
    if (texte.isEmpty() || ressembleAUneFormule(texte) || texte.front() == u' ' ||
        texte.back() == u' ')
        return false;
    return std::all_of(texte.cbegin(), texte.cend(), [separateur](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7F && c != QLatin1Char(separateur) &&
               c != u'"';
    });
}

QByteArray champTexte(const QString& texte, char separateur)
{
    QString champ = ressembleAUneFormule(texte) ? u'\'' + texte : texte;
    const bool aProteger = champ.contains(QLatin1Char(separateur)) || champ.contains(u'"') ||
                           champ.contains(u'\n') || champ.contains(u'\r') ||
                           champ.startsWith(u' ') || champ.endsWith(u' ');
    if (!aProteger)
        return champ.toUtf8();
    champ.replace(u'"', QLatin1String("\"\""));
    return '"' + champ.toUtf8() + '"';
}

void ajouterChamp(QByteArray& csv, const QString& texte, char separateur)
{
    if (!simple(texte, separateur)) {
        csv += champTexte(texte, separateur);
        return;
    }
    for (const QChar c : texte)
        csv += static_cast<char>(c.unicode());
}

} // namespace

char separateurCsv(const QLocale& locale)
{
    return locale.decimalPoint() == QStringLiteral(",") ? ';' : ',';
}

QByteArray bilanCsv(const Classe& classe, char separateur)
{
    QByteArray csv("\xEF\xBB\xBF");
    csv += QStringList{QStringLiteral("Élève"),
                       QStringLiteral("Date"),
                       QStringLiteral("Niveau joué"),
                       QStringLiteral("Plus petit nombre"),
                       QStringLiteral("Plus grand nombre"),
                       QStringLiteral("Points"),
                       QStringLiteral("État")}
               .join(QLatin1Char(separateur))
               .toUtf8();
    csv += kFinDeLigne;
    qsizetype parties = 0;
    for (const Eleve& eleve : classe.eleves)
        parties += eleve.parties.size() + eleve.enAttente.size();
    csv.reserve(csv.size() + parties * 48);

    // Appended piece by piece: a million rows must not make a million temporaries.
    const auto nombre = [&csv](int valeur) {
        char chiffres[12];
        const auto fin = std::to_chars(std::begin(chiffres), std::end(chiffres), valeur).ptr;
        csv.append(chiffres, fin - chiffres);
    };
    // The same word as the game's when it adds them to the record: "parties en attente".
    const QByteArray enregistree = QStringLiteral("enregistrée").toUtf8();
    const QByteArray enAttente = QByteArrayLiteral("en attente");
    for (const Eleve& eleve : classe.eleves) {
        const QByteArray nom = champTexte(eleve.nom, separateur);
        const auto rangee = [&](const Partie& partie, const QByteArray& etat) {
            const LigneResultat& ligne = partie.ligne;
            csv += nom;
            csv += separateur;
            ajouterChamp(csv, ligne.date, separateur);
            csv += separateur;
            nombre(ligne.niveau);
            csv += separateur;
            nombre(ligne.nombreMin);
            csv += separateur;
            nombre(ligne.nombreMax);
            csv += separateur;
            nombre(ligne.points);
            csv += separateur;
            csv += etat;
            csv += kFinDeLigne;
        };
        for (const Partie& partie : eleve.parties)
            rangee(partie, enregistree);
        for (const Partie& partie : eleve.enAttente)
            rangee(partie, enAttente);
    }
    return csv;
}
