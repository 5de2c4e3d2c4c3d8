#pragma once

#include "players/lectureclasse.h"
#include "players/verrou.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

// The class at a glance, for the teacher's window: one row per pupil, read again from the class
// folder at every refresh, cheaply enough to be done every few seconds on a file server.
//
//   EtatClasse etat(dossier, QLocale::system());
//   const QList<LigneClasse> lignes = etat.rafraichir(lundi); // throws ErreurFichier

// The game recorded last in a record.
struct DernierePartie {
    QString date; // as written
    std::optional<QDate> jour;
    int points = 0;

    bool operator==(const DernierePartie&) const = default;
};

enum class EtatFiche {
    Ordinaire,
    Gelee,     // no write bit: the teacher froze it
    Illisible, // not a record, too big, a pipe or a device, or refused to this account
    Lien,      // a symbolic link in the record's place: never followed
    Absente,   // only waiting games, no record
};

struct LigneClasse {
    QString nom;        // nomLisible of the file name
    QByteArray fichier; // the record's file name, bytes as on disk
    EtatFiche etat = EtatFiche::Ordinaire;
    QString raison;      // why Illisible, in French
    QString nomInterdit; // pourquoiNomInterdit: why a school's server could not keep the name
    int niveau = 0;      // 0 when unknown
    qsizetype parties = 0;
    qsizetype partiesSemaine = 0; // dated in the week given
    std::optional<DernierePartie> derniere;
    EtatVerrou lieu;             // where she plays now, from her lock
    qsizetype attenteClasse = 0; // games waiting in the class folder's journal
    qsizetype attentePoste = 0;  // ... in this machine's own journal of the class
};

// What a refresh keeps of each file, to read again only those whose size, time or identity
// changed. Folders are listed every time: a watcher does not see another machine's writes.
class EtatClasse {
public:
    // `dossierLocal`: this machine's own journal of the class (dossierAttenteLocal), or empty.
    explicit EtatClasse(QString dossier, const QLocale& locale = QLocale::system(),
                        QString dossierLocal = {}, PosteVerrou poste = {});

    // The rows, in French alphabetical order; games dated from `lundi` to the Sunday after
    // count as this week's. Throws ErreurFichier when the class folder cannot be listed.
    QList<LigneClasse> rafraichir(const QDate& lundi);

    // For the tests and the benchmark: called with each record's name as it is read.
    void surLecture(std::function<void(const QByteArray&)> lecture)
    {
        m_lecture = std::move(lecture);
    }

    // What a record gives a row, kept between refreshes.
    struct Resume {
        EtatFiche etat = EtatFiche::Ordinaire;
        QString raison;
        int niveau = 0;
        qsizetype parties = 0;
        QMap<QDate, qsizetype> parJour;
        std::optional<DernierePartie> derniere;
        QByteArray historiqueBrut; // to tell the journal's games already in the record
    };
    // A file as last seen: read again when any of these changed.
    struct Empreinte {
        quint64 appareil = 0;
        quint64 inode = 0;
        qint64 taille = -1;
        qint64 secondes = 0;
        qint64 nanosecondes = 0;
        bool operator==(const Empreinte&) const = default;
    };

private:
    template <typename T> struct Memoire {
        Empreinte empreinte;
        T valeur;
    };

    QString m_dossier;
    LecteurDates m_dates;
    QString m_dossierLocal;
    PosteVerrou m_poste;
    std::function<void(const QByteArray&)> m_lecture;
    QHash<QByteArray, Memoire<Resume>> m_fiches;
    QHash<QByteArray, Memoire<QByteArray>> m_verrous;
    QHash<QByteArray, Memoire<QByteArray>> m_journaux;
    QHash<QByteArray, Memoire<QByteArray>> m_journauxLocaux;
    QHash<QByteArray, QByteArray> m_nomsVerrous; // record name -> its lock's file name
};

// How the window and the `etat` command word a row's fields.
QString texteEtatFiche(const LigneClasse& ligne);
QString texteLieu(const LigneClasse& ligne);
QString texteAttente(const LigneClasse& ligne);
