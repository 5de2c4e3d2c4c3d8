#include "seance/seance.h"

#include "game/erreurs.h"
#include "game/exercice.h"
#include "game/niveaux.h"
#include "game/partie.h"
#include "game/textes.h"
#include "players/attente.h"
#include "players/dossiereleves.h"
#include "players/fiche.h"
#include "players/ligneresultat.h"
#include "players/menage.h"
#include "players/sousdossier.h"
#include "seance/sortie.h"

#include <QFile>
#include <QLocale>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <sys/stat.h>

Seance::Seance(QString dossier, QString donnees, const Cadence& cadence,
               std::function<QDateTime()> maintenant, QLocale langue, QObject* parent)
    : QObject(parent), m_dossier(std::move(dossier)), m_cadence(cadence),
      m_maintenant(std::move(maintenant)), m_langue(std::move(langue)),
      m_joueur(m_dossier, std::move(donnees))
{
    Timer1 = new QTimer(this);
    Timer1->setInterval(m_cadence.compteur);
    Timer2 = new QTimer(this);
    Timer2->setInterval(m_cadence.horloge);
    Timer3 = new QTimer(this);
    Timer3->setInterval(m_cadence.pauseInitiale);
    connect(Timer1, &QTimer::timeout, this, &Seance::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &Seance::Timer2Timer);
    connect(Timer3, &QTimer::timeout, this, &Seance::Timer3Timer);
    Relance = new QTimer(this);
    Relance->setInterval(m_cadence.relanceRetenu);
    connect(Relance, &QTimer::timeout, this, &Seance::relancerRetenu);
    Timer1->start();
    const auto tics = std::chrono::steady_clock::now().time_since_epoch();
    m_aleatoire.seed(static_cast<std::mt19937::result_type>(
        std::chrono::duration_cast<std::chrono::milliseconds>(tics).count()));
    etat.joueur = kPersonne;
}

template <typename F> void Seance::garde(F&& corps)
{
    // A clock's tick has no caller to hand a failure to: it is said instead.
    try {
        corps();
    } catch (const Erreur& e) {
        emit erreur(e.message());
    } catch (const std::exception&) {
        emit erreur(kErreurInattendue);
    }
}

// ---- Roster and registration ----

Liste Seance::toutDebut()
{
    // Only the game's own folder under the working folder is made; a folder given from outside
    // that is missing means its server is away.
    // The entry panel starts again from "Qui joue ?": nobody is waited for any more.
    Relance->stop();
    if (regarderDossier())
        return {};
    // The folder was just seen there: its path is not looked up again for each file below.
    const UneEtape etape;
    creerDossier(m_dossier);
    nettoyerProvisoires(m_dossier, m_joueur.donnees(), m_maintenant().toSecsSinceEpoch());
    // Games this seat kept while the class folder was away go back to it as soon as it is here.
    remonterAttente(m_dossier, m_joueur.donnees());
    return listerInscrits();
}

Liste Seance::lister()
{
    return regarderDossier() ? Liste{} : listerInscrits();
}

bool Seance::regarderDossier()
{
    const std::optional<QString> pourquoi =
        m_dossier != kDossierEleves ? dossierInutilisable(m_dossier) : std::nullopt;
    const bool avant = m_absent;
    m_absent = pourquoi.has_value();
    m_messageDossier = pourquoi.value_or(QString());
    if (m_absent)
        emit dossierManquant(m_messageDossier);
    else if (avant)
        emit dossierPresent();
    return m_absent;
}

namespace {

// The folder's last change: a record registered, or any file put in its place, changes it.
std::optional<std::pair<qint64, qint64>> changementDe(const QString& dossier)
{
    struct stat etat {};
    if (::stat(QFile::encodeName(dossier).constData(), &etat) != 0)
        return std::nullopt;
    return std::pair<qint64, qint64>(etat.st_mtim.tv_sec, etat.st_mtim.tv_nsec);
}

} // namespace

Liste Seance::listerInscrits()
{
    // Read before the listing: a change while it runs is seen at the next look.
    m_changementListe = changementDe(m_dossier);
    Liste liste = listerDossier(m_dossier);
    m_inscrits = liste.joueurs;
    return liste;
}

Inscription Seance::inscrire(const QString& candidat)
{
    listerInscrits();
    const Inscription verdict = examinerInscription(m_dossier, candidat, m_inscrits);
    if (verdict.raison.isEmpty() && verdict.possible) {
        exigerDossier(m_dossier);
        creerFiche(m_dossier, m_joueur.donnees(), verdict.nom, QStringLiteral("1"));
    }
    return verdict;
}

Apercu Seance::apercu(qsizetype maxLignes, qsizetype maxColonnes) const
{
    return apercuHistorique(m_joueur.fiche(), maxLignes, maxColonnes);
}

bool Seance::ficheExiste(const QString& nom) const
{
    return ::ficheExiste(m_dossier, nom);
}

bool Seance::charger(const QString& saisi)
{
    const UneEtape etape;
    // The roster as last listed spares a listing at each key typed. It is listed again when the
    // name typed is not in it and either names a record on disk (a server that ignores case
    // answers for "ana" with the file "Ana") or the folder changed since (a pupil registered on
    // another seat).
    if (!m_inscrits.contains(saisi) &&
        (ficheExiste(saisi) || changementDe(m_dossier) != m_changementListe))
        listerInscrits();
    const QString nom = nomInscrit(saisi, m_inscrits);
    etat.joueur = nom;
    if (!m_joueur.charger(nom))
        return false;
    int ajoutees = 0;
    try {
        ajoutees = m_joueur.rattraperAttente(m_maintenant());
    } catch (const Erreur&) {
        // The games added stay added; the journal says them again until it can be rewritten.
    }
    etat.niveau = m_joueur.fiche().niveau;
    if (ajoutees > 0)
        emit attenteAjoutee(ajoutees, messageAttenteAjoutee(ajoutees));
    return true;
}

bool Seance::choisir(QString nom)
{
    Relance->stop();
    emit chargement();
    try {
        if (!charger(nom))
            return false;
    } catch (const ErreurOccupe& occupe) {
        attendreLibre(nom, occupe.detenteur());
        return false;
    }
    emit charge(nom);
    return true;
}

void Seance::attendreLibre(const QString& nom, const Detenteur& detenteur)
{
    m_nomRetenu = nom;
    Relance->start();
    emit retenu(nom, detenteur, messageRetenu(nom, detenteur));
}

void Seance::relancerRetenu()
{
    if (m_etape != Etat::Accueil) {
        Relance->stop();
        return;
    }
    // A failure other than her being held is said once, and the waiting ends.
    garde([this] { choisir(m_nomRetenu); });
}

void Seance::lancer()
{
    if (!peutJouer())
        return;
    // A teacher's edit since the load (the level lowered): the game starts from the file.
    if (ficheChangee() && (!choisir(etat.joueur) || !peutJouer()))
        return;
    // The game makes sure the seat still holds her, and says so when another seat took her.
    jouer();
}

bool Seance::ficheChangee() const
{
    if (!m_joueur.charge())
        return false;
    try {
        // By the bytes: an editor may change the level and keep the size and the date.
        return lireFiche(m_dossier, m_joueur.nom()).octets != m_joueur.fiche().octets;
    } catch (const Erreur&) {
        return true; // loading again says what is wrong
    }
}

bool Seance::peutJouer() const
{
    return m_joueur.charge() && m_joueur.nom() == etat.joueur && ficheExiste(etat.joueur);
}

bool Seance::reprendre()
{
    try {
        m_joueur.reprendre();
        return true;
    } catch (const ErreurOccupe& occupe) {
        // As at a pick: nobody loaded, and the entry panel waits for her to be free.
        const QString nom = m_joueur.nom();
        Timer2->stop();
        Timer3->stop();
        m_joueur.oublier();
        passerA(Etat::Accueil);
        attendreLibre(nom, occupe.detenteur());
        return false;
    }
}

void Seance::liberer()
{
    m_joueur.liberer();
    passerA(Etat::Accueil);
}

// ---- The road of a game ----

void Seance::passerA(Etat suivante)
{
    m_etape = suivante;
}

void Seance::jouer()
{
    // Never a game for a pupil another seat took over meanwhile.
    if (m_joueur.charge() && !reprendre())
        return;
    emit preparation();
    Timer2->stop();
    // A pause still running would put up a scorable exercise before "Commencer".
    Timer3->stop();
    leniveau();
    passerA(Etat::Prete);
    emit prete();
    etat.dejaSauve = 0;
}

void Seance::commencer()
{
    if (m_joueur.charge() && !reprendre())
        return;
    etat.dejaSauve = 0;
    leniveau();
    passerA(Etat::EnJeu);
    Timer2->start();
    Timer3->stop();
    proposer();
}

void Seance::leniveau()
{
    etat.niveau = niveauPlafonne(etat.niveau);
    if (const auto ligne = ligneNiveau(etat.niveau)) {
        Timer2->setInterval(m_cadence.horlogeNiveau > 0 ? m_cadence.horlogeNiveau : ligne->periode);
        etat.nombreMin = ligne->nombreMin;
        etat.nombreMax = ligne->nombreMax;
    }
    emit niveauApplique();
    reinitialiser();
}

void Seance::reinitialiser()
{
    etat.points = 0;
    etat.tics = 0;
    emit remiseAZero();
}

void Seance::Timer1Timer()
{
    ++etat.compteur;
}

void Seance::proposer()
{
    const Tirage t = tirerExercice(
        etat.nombreMin, etat.nombreMax, etat.compteur, etat.dejaFaits, etat.indexDejaFaits,
        [this](int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_aleatoire); });
    etat.tirage = t.tirage;
    etat.arrivee = t.exercice.arrivee;
    etat.depart = t.exercice.depart;
    etat.difference = t.exercice.difference;
    etat.question = texteQuestion(etat.depart, etat.arrivee);
    etat.reponseJuste = 0;
    emit exercice();
}

std::optional<Verification> Seance::verifier(const QString& reponse, const BoitesZ& boites)
{
    if (etat.reponseJuste == 1)
        return std::nullopt;
    const Verification v{jugerSauts(boites), totalJuste(reponse, etat.difference)};
    if (v.juste) {
        ++etat.points;
        etat.ticsPause = 0;
        Timer3->setInterval(m_cadence.pause);
        etat.reponseJuste = 1;
        Timer3->start();
    }
    return v;
}

void Seance::Timer3Timer()
{
    ++etat.ticsPause;
    if (etat.ticsPause == kTicsPause) {
        Timer3->stop();
        proposer();
    }
}

void Seance::Timer2Timer()
{
    garde([this] { avancerHorloge(); });
}

void Seance::avancerHorloge()
{
    ++etat.tics;
    emit horloge(etat.tics, etat.points);
    if (etat.tics == kTicsPartie) {
        Timer2->stop();
        Timer3->stop();
        passerA(Etat::Fin);
        emit partieTerminee();
        const int score = etat.points;
        if (score == 0)
            emit decidee(messageSansPoint());
        sauveResultat();
        emit partieFinie(score);
    }
}

bool Seance::niveauPossible(int pas) const
{
    return m_etape != Etat::Accueil && (pas < 0 ? etat.niveau > 1 : etat.niveau < kNiveauMax);
}

void Seance::changerNiveau(int pas)
{
    if (m_etape == Etat::Accueil)
        return;
    if (!niveauPossible(pas)) {
        if (m_etape == Etat::Fin)
            passerA(Etat::Vide);
        return;
    }
    sauveResultat();
    etat.niveau = etat.niveau + pas;
    jouer();
}

bool Seance::changerJoueurParLeMenu()
{
    if (m_etape == Etat::Fin)
        return false;
    changerJoueur();
    return true;
}

void Seance::changerJoueur()
{
    const bool horloge = Timer2->isActive();
    const bool pause = Timer3->isActive();
    Timer2->stop();
    Timer3->stop();
    try {
        sauveResultat();
    } catch (...) {
        // The game goes on as it was: its points wait for the next try.
        if (horloge)
            Timer2->start();
        if (pause)
            Timer3->start();
        throw;
    }
    liberer();
}

QString Seance::ligneDeLaPartie(int niveauJoue) const
{
    return ligneResultat(m_langue.toString(m_maintenant().date(), QLocale::ShortFormat), niveauJoue,
                         etat.nombreMin, etat.nombreMax, etat.points);
}

void Seance::sauveResultat()
{
    if (etat.points == 0)
        return;
    const int niveauAvant = etat.niveau;
    const Decision decision = deciderNiveau(etat.niveau, etat.points);
    etat.niveau = decision.niveau;
    const QString ligne = ligneDeLaPartie(decision.niveauJoue);
    try {
        enregistrer(etat.joueur, ligne, decision.promu);
    } catch (const Erreur& e) {
        if (!mettreDeCote(ligne, e.message())) {
            // Nothing was kept, so nobody moves up: a retry decides afresh.
            etat.niveau = niveauAvant;
            throw;
        }
    } catch (...) {
        etat.niveau = niveauAvant;
        throw;
    }
    // The level the record now holds, which a teacher's edit may have set.
    Decision annoncee = decision;
    annoncee.niveau = etat.niveau;
    emit decidee(messageFin(annoncee));
    etat.points = 0;
}

void Seance::enregistrer(const QString& nom, const QString& ligne, bool promotion)
{
    if (etat.points != 0 && etat.joueur != kPersonne && etat.dejaSauve != 1 && m_joueur.charge() &&
        m_joueur.nom() == nom) {
        HistoriqueSaisi saisi = m_historique ? m_historique() : HistoriqueSaisi{};
        // The box gives back what the record holds: nothing was changed, and the record keeps
        // its own bytes.
        if (saisi.lignes &&
            saisi.lignes->join(QLatin1Char('\n')) == texteAffiche(m_joueur.fiche().historique()))
            saisi.lignes.reset();
        const Enregistrement fait = m_joueur.enregistrer(
            etat.niveau, promotion, saisi.lignes ? &*saisi.lignes : nullptr, ligne, m_maintenant());
        etat.niveau = fait.fiche.niveau;
        etat.dejaSauve = 1;
        emit enregistre(fait, ligne, saisi.touche);
    }
    etat.dejaSauve = 1;
}

bool Seance::mettreDeCote(const QString& ligne, const QString& pourquoi)
{
    if (etat.joueur == kPersonne || !m_joueur.charge() || m_joueur.nom() != etat.joueur)
        return false;
    // Only the seat that holds her writes her journal in the class folder; a seat that lost her
    // to another keeps the game itself, and brings it there once she is free.
    bool tenue = true;
    try {
        m_joueur.reprendre();
    } catch (const ErreurOccupe&) {
        tenue = false;
    }
    LieuAttente lieu;
    try {
        lieu = mettreEnAttente(m_dossier, m_joueur.donnees(), etat.joueur, ligne,
                               tenue ? LieuAttente::Classe : LieuAttente::Poste);
    } catch (const Erreur&) {
        return false;
    }
    // The game is kept: the pupil goes on as after any recorded game, told once, in her words
    // (which seat has her, or that her record could not be written); the technical reason goes
    // to standard error, and the class report says what it can see of it.
    etat.dejaSauve = 1;
    signalerPartieEnAttente(etat.joueur, ligne, pourquoi);
    emit enAttente(tenue ? messageFicheNonEcrite() + QStringLiteral("\n\n") +
                               messageMiseEnAttente(lieu)
                         : pourquoi + QStringLiteral("\n\n") + messagePartieGardee());
    return true;
}

void Seance::sauverAvantDeFinir()
{
    const QString ligne = ligneDeLaPartie(deciderNiveau(etat.niveau, etat.points).niveauJoue);
    try {
        sauveResultat();
    } catch (const Erreur& e) {
        signalerPartieNonGardee(etat.joueur, ligne, e.message());
    } catch (const std::exception&) {
        signalerPartieNonGardee(etat.joueur, ligne, kErreurInattendue);
    }
}
