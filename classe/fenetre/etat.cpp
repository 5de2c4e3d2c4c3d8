/*
 * Prints the class as tab-separated text, one line per pupil. The overload without a date works
 * out this week's Monday and hands over to the other, which gets the rows from an EtatClasse,
 * turns each into a list of texts, escapes them and writes them out. Lock and record states become
 * fixed words that a script can match, whatever the locale. An Erreur while reading becomes the
 * return value 1, before any row has gone out.
 */
#include "classe/fenetre/etat.h"

#include "game/erreurs.h"
#include "players/attente.h"
#include "players/etatclasse.h"

namespace {

QString champ(QString texte)
{
    // Backslashes go first: done last, this would double the ones added below, and a tab would
    // come out as \\t instead of \t.
    texte.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    texte.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    texte.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    texte.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return texte;
}

QString motVerrou(EtatVerrou::Etat etat)
{
    switch (etat) {
    case EtatVerrou::Aucun:
        return QStringLiteral("libre");
    case EtatVerrou::EnPose:
        return QStringLiteral("en-pose");
    case EtatVerrou::Vivant:
        return QStringLiteral("joue");
    case EtatVerrou::Perime:
        return QStringLiteral("abandonne");
    case EtatVerrou::Mort:
        return QStringLiteral("arrete");
    }
    return {};
}

QString motFiche(EtatFiche etat)
{
    switch (etat) {
    case EtatFiche::Ordinaire:
        return QStringLiteral("ordinaire");
    case EtatFiche::Gelee:
        return QStringLiteral("gelee");
    case EtatFiche::Illisible:
        return QStringLiteral("illisible");
    case EtatFiche::Lien:
        return QStringLiteral("lien");
    case EtatFiche::Absente:
        return QStringLiteral("absente");
    }
    return {};
}

} // namespace

int commandeEtat(const QString& dossier, const QString& donnees, QTextStream& sortie,
                 QTextStream& erreurs)
{
    const QDate aujourdhui = QDate::currentDate();
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so a Thursday (4) goes back 3 days, a
    // Sunday 6 and a Monday none.
    return commandeEtat(dossier, donnees, aujourdhui.addDays(1 - aujourdhui.dayOfWeek()), sortie,
                        erreurs);
}

int commandeEtat(const QString& dossier, const QString& donnees, const QDate& lundi,
                 QTextStream& sortie, QTextStream& erreurs)
{
    EtatClasse etat(dossier, QLocale::system(), dossierAttenteLocal(donnees, dossier));
    QList<LigneClasse> lignes;
    try {
        lignes = etat.rafraichir(lundi);
    } catch (const Erreur& e) {
        erreurs << e.message() << Qt::endl;
        return 1;
    }
    for (const LigneClasse& l : std::as_const(lignes)) {
        // Seat and start time are written only for Vivant, Perime and Mort; for the other two
        // states both fields stay empty but keep their place in the line.
        const bool tenue = l.lieu.etat != EtatVerrou::Aucun && l.lieu.etat != EtatVerrou::EnPose;
        const QStringList champs = {
            l.nom,
            l.niveau > 0 ? QString::number(l.niveau) : QString(),
            QString::number(l.parties),
            QString::number(l.partiesSemaine),
            l.derniere ? l.derniere->date : QString(),
            l.derniere ? QString::number(l.derniere->points) : QString(),
            motVerrou(l.lieu.etat),
            tenue ? l.lieu.infos.poste : QString(),
            tenue ? l.lieu.infos.depuis.toUTC().toString(Qt::ISODate) : QString(),
            QString::number(l.attenteClasse),
            QString::number(l.attentePoste),
            motFiche(l.etat),
            l.nomInterdit,
        };
        QStringList propres;
        // Escaping comes before joining, so the tabs left in the line are separators and a reader
        // can split on them.
        for (const QString& c : champs)
            propres.append(champ(c));
        sortie << propres.join(QLatin1Char('\t')) << '\n';
    }
    sortie.flush();
    return 0;
}
