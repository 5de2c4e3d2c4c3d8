/*
 * Holds the class's rows for the table and turns each LigneClasse into texts and sort keys. The
 * view asks data() for a cell under a role: a short text for display, a fuller one for the tooltip
 * and the screen reader, a comparable value for sorting, or the record's file name. afficher()
 * merges a new list into the old rows instead of resetting the model, because a reset would lose
 * the selection. Model rows therefore stay in order of arrival, and TriClasse orders them by each
 * row's place in the latest list.
 */
#include "classe/fenetre/modeleclasse.h"

#include <QHash>

namespace {

QString texteDate(const LigneClasse& ligne)
{
    if (!ligne.derniere)
        return {};
    // A date that could not be turned into a day is shown as it was written, rather than left out.
    return ligne.derniere->jour ? QLocale().toString(*ligne.derniere->jour, QLocale::ShortFormat)
                                : ligne.derniere->date;
}

// The cells stay narrow enough for a netbook's screen; the tooltip and the screen reader get
// the whole text.
QString lieuCourt(const LigneClasse& ligne)
{
    switch (ligne.lieu.etat) {
    case EtatVerrou::Perime:
        return QStringLiteral("%1, abandonné").arg(ligne.lieu.infos.poste);
    case EtatVerrou::Mort:
        return QStringLiteral("%1, arrêté").arg(ligne.lieu.infos.poste);
    // The other states have no shorter form and use the full text.
    default:
        return texteLieu(ligne);
    }
}

QString attenteCourte(const LigneClasse& ligne)
{
    // Two games in the class folder and one on this computer give "2 + 1 ici"; with nothing
    // waiting the cell is empty.
    QStringList ou;
    if (ligne.attenteClasse > 0)
        ou.append(QString::number(ligne.attenteClasse));
    if (ligne.attentePoste > 0)
        ou.append(QStringLiteral("%1 ici").arg(ligne.attentePoste));
    return ou.join(QStringLiteral(" + "));
}

QString etatCourt(const LigneClasse& ligne)
{
    QStringList mots;
    switch (ligne.etat) {
    case EtatFiche::Ordinaire:
        break;
    case EtatFiche::Gelee:
        mots.append(QStringLiteral("gelée"));
        break;
    case EtatFiche::Illisible:
        mots.append(QStringLiteral("illisible"));
        break;
    case EtatFiche::Lien:
        mots.append(QStringLiteral("lien refusé"));
        break;
    case EtatFiche::Absente:
        mots.append(QStringLiteral("pas de fiche"));
        break;
    }
    // A refused name is independent of the record's state, so both can show: "gelée, nom refusé".
    if (!ligne.nomInterdit.isEmpty())
        mots.append(QStringLiteral("nom refusé"));
    return mots.join(QStringLiteral(", "));
}

// What a screen reader says of a cell, where the shown text alone would be a bare number.
QString texteAccessible(const LigneClasse& ligne, int colonne, const QString& affiche)
{
    // Empty cells get words as well, since silence would not tell an empty cell from one that was
    // not read. Columns whose text speaks for itself fall to the default.
    switch (colonne) {
    case ModeleClasse::Niveau:
        return ligne.niveau > 0 ? QStringLiteral("niveau %1").arg(ligne.niveau)
                                : QStringLiteral("niveau inconnu");
    case ModeleClasse::Parties:
        return QStringLiteral("%1 parties en tout").arg(ligne.parties);
    case ModeleClasse::Semaine:
        return QStringLiteral("%1 parties cette semaine").arg(ligne.partiesSemaine);
    case ModeleClasse::Points:
        return ligne.derniere
                   ? QStringLiteral("%1 points à la dernière partie").arg(ligne.derniere->points)
                   : QStringLiteral("aucune partie");
    case ModeleClasse::Lieu:
        return affiche.isEmpty() ? QStringLiteral("ne joue pas") : affiche;
    case ModeleClasse::Attente:
        return affiche.isEmpty() ? QStringLiteral("aucune partie en attente")
                                 : QStringLiteral("en attente : %1").arg(affiche);
    case ModeleClasse::Etat:
        return affiche.isEmpty() ? QStringLiteral("fiche en ordre") : affiche;
    default:
        return affiche;
    }
}

} // namespace

ModeleClasse::ModeleClasse(QObject* parent) : QAbstractTableModel(parent) {}

int ModeleClasse::rowCount(const QModelIndex& parent) const
{
    // In a table the cells have no children; answering the full count for a valid parent would
    // make it look like a tree.
    return parent.isValid() ? 0 : static_cast<int>(m_lignes.size());
}

int ModeleClasse::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : NombreDeColonnes;
}

// Roles are settled from the most specific down: file name, alignment, sort key, then the three
// text roles, which share one switch and differ only in how long the text is.
QVariant ModeleClasse::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_lignes.size())
        return {};
    const Rangee& rangee = m_lignes.at(index.row());
    const LigneClasse& l = rangee.ligne;
    // Answered before the column is looked at, so any cell of a row identifies its pupil.
    if (role == kRoleFichier)
        return l.fichier;
    if (role == Qt::TextAlignmentRole) {
        const bool nombre = index.column() == Niveau || index.column() == Parties ||
                            index.column() == Semaine || index.column() == Points;
        return QVariant::fromValue(Qt::AlignVCenter | (nombre ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (role == kRoleTri) {
        switch (index.column()) {
        case Nom:
            // The place in the list given to afficher(), not the name itself: the proxy compares
            // plain integers, and the alphabetical order is the one the list came in.
            return rangee.ordre;
        case Niveau:
            return l.niveau;
        case Parties:
            return qlonglong{l.parties};
        case Semaine:
            return qlonglong{l.partiesSemaine};
        case Derniere:
            // A missing or unreadable day gives an invalid QDate, not an empty value: dates are
            // then compared with dates, and pupils without one come before the real days.
            return l.derniere && l.derniere->jour ? QVariant(*l.derniere->jour) : QVariant(QDate());
        case Points:
            // -1 puts a pupil who has not played below one who scored 0.
            return l.derniere ? l.derniere->points : -1;
        case Lieu:
            return texteLieu(l);
        case Attente:
            // Sorts on the total of both waiting places, so "1 + 2 ici" ranks as 3.
            return qlonglong{l.attenteClasse + l.attentePoste};
        case Etat:
            return texteEtatFiche(l);
        default:
            return {};
        }
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole)
        return {};
    QString texte;
    switch (index.column()) {
    case Nom:
        texte = l.nom;
        break;
    case Niveau:
        texte = l.niveau > 0 ? QString::number(l.niveau) : QString();
        break;
    case Parties:
        texte = QString::number(l.parties);
        break;
    case Semaine:
        texte = QString::number(l.partiesSemaine);
        break;
    case Derniere:
        texte = texteDate(l);
        break;
    case Points:
        texte = l.derniere ? QString::number(l.derniere->points) : QString();
        break;
    case Lieu:
        // The narrow form is for the cell alone; the tooltip and the screen reader take the long
        // one, here and in the two columns below.
        texte = role == Qt::DisplayRole ? lieuCourt(l) : texteLieu(l);
        break;
    case Attente:
        texte = role == Qt::DisplayRole ? attenteCourte(l) : texteAttente(l);
        break;
    case Etat:
        texte = role == Qt::DisplayRole ? etatCourt(l) : texteEtatFiche(l);
        break;
    default:
        break;
    }
    // The text built above is passed on, because several columns only wrap it or replace it when
    // empty.
    if (role == Qt::AccessibleTextRole)
        return texteAccessible(l, index.column(), texte);
    // No value at all, so that no empty tooltip is offered for an empty cell.
    if (role == Qt::ToolTipRole && texte.isEmpty())
        return {};
    return texte;
}

QVariant ModeleClasse::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return QAbstractTableModel::headerData(section, orientation, role);
    // Short titles, so that the columns fit a netbook's screen; the tooltip says the whole.
    static const char* const kTitres[NombreDeColonnes] = {
        "Élève", "Niveau", "Parties", "Semaine", "Dernière", "Points", "Poste", "Attente", "Fiche"};
    // Both arrays are indexed by Colonne, so their order must follow the enum; a new column needs
    // an entry in each, or its title is a null pointer.
    static const char* const kBulles[NombreDeColonnes] = {
        "Le nom de l'élève",
        "Le niveau de sa prochaine partie",
        "Ses parties enregistrées, en tout",
        "Ses parties de cette semaine, depuis lundi",
        "La date de sa dernière partie enregistrée",
        "Les points de sa dernière partie",
        "Le poste où elle joue maintenant, et depuis quand",
        "Ses parties en attente d'être ajoutées à sa fiche",
        "L'état de sa fiche : gelée, illisible, un lien refusé, un nom que le serveur refuse"};
    if (section < 0 || section >= NombreDeColonnes)
        return {};
    return QString::fromUtf8(role == Qt::ToolTipRole ? kBulles[section] : kTitres[section]);
}

// Merges by file name, which must be unique within the list. With a, b, c held and c, d arriving,
// b and a are removed, c becomes row 0 with order 0, and d is appended as row 1 with order 1.
void ModeleClasse::afficher(const QList<LigneClasse>& lignes)
{
    QHash<QByteArray, int> nouvelles;
    for (int i = 0; i < lignes.size(); ++i)
        nouvelles.insert(lignes[i].fichier, i);
    // Gone first, from the end, so that the places left are still right.
    for (int rang = static_cast<int>(m_lignes.size()) - 1; rang >= 0; --rang) {
        if (nouvelles.contains(m_lignes[rang].ligne.fichier))
            continue;
        // The begin and end calls must enclose the change itself: the proxy and the view adjust
        // their indexes and selection from them.
        beginRemoveRows({}, rang, rang);
        m_lignes.removeAt(rang);
        endRemoveRows();
    }
    // Built only after the removals, since those shift the rows that remain.
    QHash<QByteArray, int> anciennes;
    for (int rang = 0; rang < m_lignes.size(); ++rang)
        anciennes.insert(m_lignes[rang].ligne.fichier, rang);
    for (int i = 0; i < lignes.size(); ++i) {
        const auto ancienne = anciennes.constFind(lignes[i].fichier);
        if (ancienne != anciennes.cend()) {
            // The row keeps its place, and with it the selection; its content and its alphabetical
            // order are replaced.
            m_lignes[*ancienne] = {lignes[i], i};
            continue;
        }
        const int rang = static_cast<int>(m_lignes.size());
        beginInsertRows({}, rang, rang);
        m_lignes.append({lignes[i], i});
        endInsertRows();
    }
    // One signal covers every cell, as any may have changed. With no rows there is no last index
    // to name, so it is skipped.
    if (!m_lignes.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, NombreDeColonnes - 1));
}

TriClasse::TriClasse(QObject* parent) : QSortFilterProxyModel(parent)
{
    setSortRole(ModeleClasse::kRoleTri);
    setFilterKeyColumn(ModeleClasse::Nom);
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Sorts and filters again when the source changes; afficher() relies on it, since it leaves
    // new rows at the end and only updates their sort keys.
    setDynamicSortFilter(true);
}
