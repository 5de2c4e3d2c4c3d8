// One seat of the class load test (tests/classe/charge.py): the real Seance on the class folder,
// with fast clocks and no window, playing games for pupils picked at random, as long as it lives.
// Each game has a number of its own, and its date is made from that number so that its result
// line names it; everything the seat does goes, one line at a time, to its journal:
//
//   choix   ID NOM                      the pupil picked
//   refus   ID NOM SECONDES RESTE       another seat holds her (RESTE: seconds before the
//                                       lock counts as abandoned, -1 when its seat is alive here)
//   charge  ID NOM MS_CHARGEMENT MS_ATTENTE   her results shown
//   debut   ID NOM POINTS               the game starts
//   fin     ID NOM POINTS ETAT HEURE    ETAT: enregistree, attente (journal of pending results);
//                                       HEURE: when it was over, seconds since 1970
//   libere  ID NOM                      the seat let her go
//   rattrape ID NOM PARTIES HEURE       games waiting for her added to her record at her pick
//
//   poste_charge --dossier D --journal J --eleves Ana,Léo --premier 3 --pas 30 --parties 300
//                --graine 7 [--reprendre Ana]

#include "game/erreurs.h"
#include "gestes.h"
#include "players/attente.h"
#include "players/verrou.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>
#include <random>

namespace {

const QDate kPremierJour(2000, 1, 1);

class Journal {
public:
    explicit Journal(const QString& chemin) : m_fichier(chemin)
    {
        m_fichier.open(QIODevice::Append | QIODevice::Unbuffered);
    }
    // A whole line per write: a seat killed in the middle leaves whole lines behind it.
    void ecrire(const QStringList& morceaux)
    {
        m_fichier.write(morceaux.join(u'\t').toUtf8() + '\n');
    }

private:
    QFile m_fichier;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    for (const char* nom :
         {"dossier", "journal", "eleves", "premier", "pas", "parties", "graine", "reprendre"})
        options.addOption({QString::fromLatin1(nom), QString(), QStringLiteral("valeur")});
    options.process(app);
    QString dossier = options.value(QStringLiteral("dossier"));
    if (!dossier.endsWith(u'/'))
        dossier += u'/';
    const QStringList eleves = options.value(QStringLiteral("eleves")).split(u',');
    const int premier = options.value(QStringLiteral("premier")).toInt();
    const int pas = options.value(QStringLiteral("pas")).toInt();
    const int parties = options.value(QStringLiteral("parties")).toInt();
    std::mt19937 hasard(options.value(QStringLiteral("graine")).toUInt());
    QString reprendre = options.value(QStringLiteral("reprendre"));
    Journal journal(options.value(QStringLiteral("journal")));

    int ident = premier;
    const QString donnees = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    Seance seance(dossier, donnees, cadenceRapide(10),
                  [&ident] { return QDateTime(kPremierJour.addDays(ident), QTime(12, 0)); });
    QString erreur;
    QObject::connect(&seance, &Seance::erreur, [&](const QString& m) { erreur = m; });
    // Which seat added her waiting games, and when: what a reader needs when one goes missing.
    QString choisie;
    QObject::connect(&seance, &Seance::attenteAjoutee, [&](int ajoutees, const QString&) {
        journal.ecrire(
            {QStringLiteral("rattrape"), QString::number(ident), choisie, QString::number(ajoutees),
             QString::number(static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000, 'f',
                             3)});
    });
    try {
        seance.toutDebut();
    } catch (const Erreur&) {
        // The folder may be away for a while: every load below tries again.
    }
    for (int partie = 0; partie < parties; ++partie, ident += pas) {
        const QString id = QString::number(ident);
        // A pupil whose seat died sits down at it again: that seat's own lock goes at once.
        const QString nom =
            !reprendre.isEmpty()
                ? std::exchange(reprendre, QString())
                : eleves.at(std::uniform_int_distribution<qsizetype>(0, eleves.size() - 1)(hasard));
        journal.ecrire({QStringLiteral("choix"), id, nom});
        choisie = nom;
        QElapsedTimer attente;
        attente.start();
        qint64 chargement = 0;
        for (;;) {
            QElapsedTimer essai;
            essai.start();
            try {
                if (seance.charger(nom)) {
                    chargement = essai.elapsed();
                    break;
                }
            } catch (const ErreurOccupe& occupe) {
                const Detenteur& d = occupe.detenteur();
                journal.ecrire(
                    {QStringLiteral("refus"), id, nom,
                     QString::number(static_cast<double>(attente.elapsed()) / 1000.0, 'f', 1),
                     QString::number(d.ici ? -1 : d.reste.count())});
            } catch (const Erreur&) {
                // The server away, a record being replaced: a pupil would try again.
            }
            QThread::msleep(500);
            QCoreApplication::processEvents();
        }
        journal.ecrire({QStringLiteral("charge"), id, nom, QString::number(chargement),
                        QString::number(attente.elapsed())});
        // Never 10: no promotion, so that the level a teacher set is the level at the end.
        const int points = 1 + ident % 9;
        journal.ecrire({QStringLiteral("debut"), id, nom, QString::number(points)});
        erreur.clear();
        const bool jouee = partieSurLaSeance(seance, points);
        const bool enAttente = !attenteDe(dossier, nom).isEmpty() ||
                               QFile::exists(dossierAttenteLocal(donnees, dossier) + nom);
        journal.ecrire(
            {QStringLiteral("fin"), id, nom, QString::number(points),
             !jouee             ? QStringLiteral("inachevee")
             : enAttente        ? QStringLiteral("attente")
             : erreur.isEmpty() ? QStringLiteral("enregistree")
                                : QStringLiteral("erreur:") + erreur,
             QString::number(static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000, 'f',
                             3)});
        try {
            seance.changerJoueur();
        } catch (const Erreur&) {
        }
        journal.ecrire({QStringLiteral("libere"), id, nom});
    }
    return 0;
}
