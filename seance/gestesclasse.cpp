/*
 * Carries out gestures on pupils' records through m_actions and reports each outcome as a signal
 * with a sentence to show. Both the immediate path (faire) and the waiting path (faireDesQueLibre,
 * then relancer at each timer tick) go through executer, so they word a success alike. At most one
 * gesture waits, in m_enAttente, while m_minuterie runs. The remaining methods return their result
 * directly and let exceptions reach the caller.
 */
#include "seance/gestesclasse.h"

#include "bilan/classe.h"
#include "bilan/csv.h"
#include "bilan/html.h"
#include "game/erreurs.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

// QSaveFile writes beside the target and replaces it only at commit, so a failure throws and
// leaves an earlier report as it was.
void ecrireRapport(const QString& chemin, const QByteArray& octets)
{
    QSaveFile fichier(chemin);
    // The order matters: commit is reached only once every byte was accepted, and a short write
    // counts as a failure.
    if (!fichier.open(QIODevice::WriteOnly) || fichier.write(octets) != octets.size() ||
        !fichier.commit())
        throw ErreurFichier(
            QStringLiteral("Impossible d'écrire %1 : %2.").arg(chemin, fichier.errorString()));
}

} // namespace

// Gives a phrase without capital or full stop, because it is set inside a sentence: level 3 for
// Ana becomes "En attente : mettre Ana au niveau 3 dès qu'elle sera libre."
QString decrireGeste(const Geste& geste)
{
    switch (geste.sorte) {
    case Geste::Sorte::Niveau:
        return QStringLiteral("mettre %1 au niveau %2").arg(geste.nom).arg(geste.niveau);
    case Geste::Sorte::Note:
        return QStringLiteral("ajouter une note à la fiche de %1").arg(geste.nom);
    case Geste::Sorte::Restaurer:
        return QStringLiteral("restaurer la fiche de %1").arg(geste.nom);
    case Geste::Sorte::Geler:
        return QStringLiteral("geler la fiche de %1").arg(geste.nom);
    case Geste::Sorte::Degeler:
        return QStringLiteral("dégeler la fiche de %1").arg(geste.nom);
    case Geste::Sorte::Archiver:
        return QStringLiteral("archiver %1").arg(geste.nom);
    }
    return {};
}

// m_actions is built from the members, since the parameters were already moved from; m_dossier and
// m_maintenant must therefore stay declared before it in the class.
GestesClasse::GestesClasse(QString dossier, QString donnees, std::chrono::milliseconds relance,
                           PosteVerrou poste, std::function<QDateTime()> maintenant,
                           QObject* parent)
    : QObject(parent), m_dossier(std::move(dossier)), m_maintenant(std::move(maintenant)),
      m_actions(m_dossier, std::move(donnees), std::move(poste), m_maintenant)
{
    // Lets a signal carrying a Geste, such as tenue, cross a queued connection.
    qRegisterMetaType<Geste>();
    m_minuterie.setInterval(relance);
    connect(&m_minuterie, &QTimer::timeout, this, &GestesClasse::relancer);
}

// The sentence is built after the action returns, so a gesture that throws never yields a success
// message.
QString GestesClasse::executer(const Geste& geste)
{
    switch (geste.sorte) {
    case Geste::Sorte::Niveau:
        m_actions.changerNiveau(geste.nom, geste.niveau);
        return QStringLiteral("%1 : niveau %2.").arg(geste.nom).arg(geste.niveau);
    case Geste::Sorte::Note:
        m_actions.ajouterNote(geste.nom, geste.texte);
        return QStringLiteral("Note ajoutée à la fiche de %1.").arg(geste.nom);
    case Geste::Sorte::Restaurer: {
        const Restauration faite = m_actions.restaurer(geste.nom, geste.version);
        return QStringLiteral("Fiche de %1 restaurée : niveau %2, %3 partie(s). La fiche "
                              "remplacée est la plus récente des versions.")
            .arg(geste.nom)
            .arg(faite.niveauApres)
            .arg(faite.partiesApres);
    }
    case Geste::Sorte::Geler:
        m_actions.geler(geste.nom);
        return QStringLiteral("La fiche de %1 est gelée : le jeu garde ses parties en attente "
                              "jusqu'au dégel.")
            .arg(geste.nom);
    case Geste::Sorte::Degeler:
        m_actions.degeler(geste.nom);
        return QStringLiteral("La fiche de %1 est dégelée.").arg(geste.nom);
    case Geste::Sorte::Archiver:
        m_actions.archiver(geste.nom);
        return QStringLiteral("%1 est archivée (sa fiche, ses copies de secours et ses parties en "
                              "attente).")
            .arg(geste.nom);
    }
    return {};
}

void GestesClasse::faire(const Geste& geste)
{
    // ErreurOccupe derives from Erreur, so it must be caught first; tenue hands the gesture back
    // with the message, so that the receiver can pass it to faireDesQueLibre.
    try {
        const QString message = executer(geste);
        emit fait(message);
    } catch (const ErreurOccupe& occupe) {
        emit tenue(geste, occupe.message());
    } catch (const Erreur& erreur) {
        emit echec(erreur.message());
    }
}

// A gesture already waiting is replaced without a signal of its own. The first try comes one full
// interval later, not at once.
void GestesClasse::faireDesQueLibre(const Geste& geste)
{
    m_enAttente = geste;
    emit attente(
        QStringLiteral("En attente : %1 dès qu'elle sera libre.").arg(decrireGeste(geste)));
    m_minuterie.start();
}

// The empty text tells listeners that the wait is over; with nothing waiting, no signal goes out.
void GestesClasse::annuler()
{
    if (!m_enAttente)
        return;
    m_minuterie.stop();
    m_enAttente.reset();
    emit attente(QString());
}

void GestesClasse::relancer()
{
    if (!m_enAttente) {
        m_minuterie.stop();
        return;
    }
    // A copy, so that the gesture stays valid even if a slot cancels or replaces the waiting one.
    const Geste geste = *m_enAttente;
    QString message;
    try {
        message = executer(geste);
    } catch (const ErreurOccupe& occupe) {
        // Still held: the line says by whom now, since another seat may have taken her.
        emit attente(QStringLiteral("En attente : %1 dès qu'elle sera libre. %2")
                         .arg(decrireGeste(geste), occupe.message()));
        // The timer keeps running and the gesture stays in place, so the next tick tries again.
        return;
    } catch (const Erreur& erreur) {
        // Any other error ends the wait, as repeating the gesture is reserved for a held pupil.
        m_minuterie.stop();
        m_enAttente.reset();
        emit attente(QString());
        emit echec(erreur.message());
        return;
    }
    // The wait is cleared before the signals, so a slot that starts a new one does not have it
    // wiped here.
    m_minuterie.stop();
    m_enAttente.reset();
    emit attente(QString());
    emit fait(message);
}

ResultatLiberation GestesClasse::liberer(const QString& nom, bool forcer)
{
    return m_actions.liberer(nom, forcer);
}

Inscriptions GestesClasse::inscrire(const QString& texte)
{
    // "\r\n" comes first so that it counts as one line end: "Ana\r\nLéo" gives two entries, not
    // three. Blank lines are passed on as empty strings.
    static const QRegularExpression kFins(QStringLiteral("\r\n|\r|\n"));
    return m_actions.inscrire(texte.split(kFins));
}

QList<VersionFiche> GestesClasse::versions(const QString& nom) const
{
    return m_actions.versions(nom);
}

Restauration GestesClasse::apercuRestauration(const QString& nom, const QString& version) const
{
    return m_actions.apercuRestauration(nom, version);
}

QStringList GestesClasse::archives() const
{
    return m_actions.archives();
}

void GestesClasse::desarchiver(const QString& nom)
{
    m_actions.desarchiver(nom);
}

QString GestesClasse::bilan(const QString& cheminCsv, const QLocale& locale) const
{
    // Read once, so both reports describe the same state of the class.
    const Classe classe = lireClasse(m_dossier, locale);
    const QFileInfo csv(cheminCsv);
    // Only the last suffix is replaced: "classe.b.csv" gives "classe.b.html" in the same folder.
    const QString cheminHtml =
        csv.absolutePath() + u'/' + csv.completeBaseName() + QStringLiteral(".html");
    // If the HTML report then fails, the new CSV stays in place and the exception reaches the
    // caller.
    ecrireRapport(cheminCsv, bilanCsv(classe, separateurCsv(locale)));
    ecrireRapport(cheminHtml, bilanHtml(classe, m_dossier, m_maintenant().date()));
    return cheminHtml;
}
