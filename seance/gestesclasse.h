#pragma once

#include "players/actionsclasse.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

// One change to one pupil that the teacher's window asks for, made while holding her lock.
struct Geste {
    enum class Sorte { Niveau, Note, Restaurer, Geler, Degeler, Archiver };
    Sorte sorte = Sorte::Niveau;
    QString nom = {};     // the record's name
    int niveau = 0;       // Niveau
    QString texte = {};   // Note
    QString version = {}; // Restaurer
};

// What the status line says while `geste` waits for its pupil: "le niveau d'Ana (5)".
QString decrireGeste(const Geste& geste);

// The teacher's window's actions without a window (QtCore only): each change tried at once and,
// when a seat holds the pupil, tried again every `relance` by the event loop until she is free,
// never by sleeping. Results and failures come out as signals, in French; the window only shows
// them.
//
//   GestesClasse gestes(dossier, donnees);
//   gestes.faire({Geste::Sorte::Niveau, "Ana", 5}); // fait, tenue or echec
//   gestes.faireDesQueLibre(geste);                 // after tenue: attente, then fait
class GestesClasse : public QObject {
    Q_OBJECT
public:
    // Close to the game's own look again at a held pupil: a seat gives her back within seconds.
    static constexpr std::chrono::milliseconds kRelance{2000};

    // `donnees`: this account's own data folder on this machine (ActionsClasse).
    explicit GestesClasse(
        QString dossier, QString donnees, std::chrono::milliseconds relance = kRelance,
        PosteVerrou poste = {},
        std::function<QDateTime()> maintenant = [] { return QDateTime::currentDateTime(); },
        QObject* parent = nullptr);

    // Tries `geste` now: emits fait, or tenue when a seat holds her (nothing done), or echec.
    void faire(const Geste& geste);
    // Keeps `geste` and tries it again at each period until it is done (fait) or fails (echec);
    // one at a time: a new one replaces the one waiting.
    void faireDesQueLibre(const Geste& geste);
    // Drops the waiting gesture, if any.
    void annuler();
    const std::optional<Geste>& enAttente() const { return m_enAttente; }
    QTimer* minuterie() { return &m_minuterie; }

    // These answer at once and throw the rules' errors (ErreurOccupe: a living seat holds her).
    ResultatLiberation liberer(const QString& nom, bool forcer);
    Inscriptions inscrire(const QString& texte);
    QList<VersionFiche> versions(const QString& nom) const;
    Restauration apercuRestauration(const QString& nom, const QString& version) const;
    QStringList archives() const;
    void desarchiver(const QString& nom);
    // Writes the class report: the CSV at `cheminCsv`, the HTML beside it (same name, .html),
    // whose path it returns.
    QString bilan(const QString& cheminCsv, const QLocale& locale) const;

signals:
    // Done: the message says what changed; the class is worth reading again.
    void fait(const QString& message);
    // A seat holds the pupil: "Ana joue sur poste07 depuis 10 h 02."; nothing was done.
    void tenue(const Geste& geste, const QString& message);
    // A gesture waits for its pupil (the status line's text), or waits no more (empty).
    void attente(const QString& message);
    void echec(const QString& message);

private:
    // Runs `geste` once; returns the message it is done with. Throws.
    QString executer(const Geste& geste);
    void relancer();

    QString m_dossier;
    std::function<QDateTime()> m_maintenant;
    mutable ActionsClasse m_actions;
    std::optional<Geste> m_enAttente;
    QTimer m_minuterie;
};

Q_DECLARE_METATYPE(Geste)
