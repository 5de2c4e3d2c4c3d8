#pragma once

#include "players/etatclasse.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

// The class's rows for a QTableView. A refresh updates the rows in place, keyed by the record's
// file name, so that the view keeps its selection and its sort.
class ModeleClasse : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Colonne {
        Nom,
        Niveau,
        Parties,
        Semaine,
        Derniere,
        Points,
        Lieu,
        Attente,
        Etat,
        NombreDeColonnes
    };
    // What the sort compares: numbers as numbers, dates as dates, names in French order.
    static constexpr int kRoleTri = Qt::UserRole;
    // The record's file name, bytes as on disk: what the actions name the pupil by.
    static constexpr int kRoleFichier = Qt::UserRole + 1;

    explicit ModeleClasse(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void afficher(const QList<LigneClasse>& lignes);
    const LigneClasse& ligne(int rang) const { return m_lignes.at(rang).ligne; }

private:
    struct Rangee {
        LigneClasse ligne;
        int ordre = 0; // its place in French alphabetical order
    };
    QList<Rangee> m_lignes;
};

// Sorts by kRoleTri and filters on the pupil's name.
class TriClasse : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit TriClasse(QObject* parent = nullptr);
};
