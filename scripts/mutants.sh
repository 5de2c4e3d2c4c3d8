#!/usr/bin/env bash
# Mutation check: small changes to the code that a pupil or a teacher would notice, each applied
# to a scratch copy of the tree, built, and run against the tests that guard it. Prints every
# change that no test caught and ends with "N caught, M missed". Slow (about a minute a change
# on two cores): not part of CI.
#
#   bash scripts/mutants.sh               # the whole table, on a copy in build/mutants/
#   bash scripts/mutants.sh tform1        # only the changes whose file or tests match
#   bash scripts/mutants.sh --sur-place   # on the tree itself and build/test, each file put back
#
# The copy's first build compiles every test once more (Qt Test puts the folder's path in each);
# --sur-place reuses build/test instead, and refuses to start while the code has changes that
# are not committed.
#
# Left out of the table, because no pupil or teacher could notice them:
# - the folder sync and the file syncs of the durable writer: they matter only when the power
#   fails, which no test can cause;
# - the counter's period and the seed of the random draw: exercises stay random either way;
# - the icon handed over after the first frame: only its timing changes;
# - a draw equal to the level's smallest number refused: every smallest number ends in 0 or 9,
#   which the draw refuses anyway;
# - the exclusive flag of a lock written in place on a share without hard links: two seats
#   would have to open the new file between one's creation and its reading back, which no test
#   could bring about on the Samba share (the in-place writing as a whole has its row);
# - the "already recorded" test of enregistrer: every recording sets the points back to 0, so a
#   second recording of the same game stops before it.
# - the teacher's rewrite reading the record again before the rename, and a forced freeing
#   putting back a lock another seat placed between its judging and its rename: both need an
#   edit within the same fraction of a second, which no test can time; the game's own look
#   before the rename has its row.
# - how many quick tries a refused give-back of a lock gets before it is tried every few
#   seconds: only the load on the file server changes (the bound of a busy takeover, which the
#   pupil does see, has its row).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

installer_paquets "${PAQUETS[@]}" python3
installer_locale_fr
installer_chromium

# One cache for the copy and the usual build: paths are hashed relative to the tree.
export CCACHE_BASEDIR="$RACINE" CCACHE_NOHASHDIR=1
export QT_QPA_PLATFORM=offscreen LC_ALL=fr_FR.UTF-8 LANG=fr_FR.UTF-8 TZ=Europe/Paris

if [ "${1:-}" = "--sur-place" ]; then
    shift
    SOURCE="$RACINE"
    CONSTRUCTION="$RACINE/build/test"
    if [ -n "$(git -C "$RACINE" status --porcelain -- game players seance ui app bilan 2>/dev/null)" ]; then
        echo "Des modifications non enregistrées dans game/ players/ seance/ ui/ app/ bilan/ : commit d'abord." >&2
        exit 2
    fi
else
    SOURCE="$RACINE/build/mutants/src"
    CONSTRUCTION="$SOURCE/build/test"
    mkdir -p "$SOURCE"
    # The copy keeps its build folder between runs; the sources are copied afresh, with their
    # times, so that only what changed since the last run is built again.
    find "$SOURCE" -mindepth 1 -maxdepth 1 ! -name build -exec rm -rf {} +
    tar -C "$RACINE" --exclude=./build --exclude=./.git -cf - . | tar -C "$SOURCE" -xf -
fi
# The options of scripts/test.sh, so that both share the build folder.
OPTIONS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOMPLEMENTS_WERROR=ON)
if [ "$SOURCE" != "$RACINE" ] && command -v ccache >/dev/null; then
    OPTIONS+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
SOURCES_CMAKE="$SOURCE" configurer "$CONSTRUCTION" "${OPTIONS[@]}"

exec python3 - "$SOURCE" "$CONSTRUCTION" "${1:-}" <<'PYTHON'
import pathlib, re, signal, subprocess, sys, time

# A stop from outside still puts the changed file back (see the finally below).
signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))

source, construction, filtre = pathlib.Path(sys.argv[1]), sys.argv[2], sys.argv[3]

# file @@ tests that must catch it @@ text as it is @@ text as changed (<NL>: a line break)
TABLE = r"""
game/niveaux.h @@ tst_niveaux @@ {3000, 20, 59}, @@ {3000, 20, 69},
game/exercice.cpp @@ tst_exercice @@ tirage % 10 != 9 @@ tirage % 10 != 8
game/exercice.cpp @@ tst_exercice @@ int depart = ((compteur % 5) + 2) @@ int depart = ((compteur % 5) + 3)
game/exercice.cpp @@ tst_exercice @@ % kTailleAnneau; @@ % (kTailleAnneau - 1);
game/verification.cpp @@ tst_verification @@ u == 8 || u == 13 || u == u'.' || @@ u == 8 || u == 13 ||
game/verification.cpp @@ tst_verification @@ sautJuste(b.edit4, b.edit5, b.edit8) @@ sautJuste(b.edit4, b.edit5, b.edit7)
game/jauge.cpp @@ tst_jauge @@ h + 2 - (h * percent) / 100 @@ h - (h * percent) / 100
game/jauge.h @@ tst_jauge @@ (h - hauteurTexte) / 2 @@ (h - hauteurTexte) / 3
game/partie.h @@ tst_partie @@ points >= kPointsPourMonter @@ points > kPointsPourMonter
game/partie.h @@ tst_partie @@ return {niveau + 1, niveau, true}; @@ return {niveau + 1, niveau + 1, true};
game/partie.h @@ tst_partie @@ return (largeurParent - largeur) / 2; @@ return (largeurParent - largeur) / 3;
game/partie.cpp @@ tst_partie @@ Tu passes au niveau ") + QString::number(d.niveau) @@ Tu passes au niveau ") + QString::number(d.niveauJoue)
game/textes.h @@ tst_tform1 @@ "Qui joue ?" @@ "Qui joue?"
players/nomfiche.cpp @@ tst_fiche @@ if (nom.contains(QLatin1Char('/')) || @@ if (
players/nomfiche.cpp @@ tst_fiche @@ return !S_ISDIR(etat.st_mode); @@ return true;
players/nomfiche.cpp @@ tst_fiche @@ &etat, AT_SYMLINK_NOFOLLOW) != 0)<NL>        return false;<NL>    return !S_ISDIR @@ &etat, 0) != 0)<NL>        return false;<NL>    return !S_ISDIR
players/nomfiche.cpp @@ tst_parcours @@ candidat == kInviteInscription || @@
players/nomfiche.cpp @@ tst_classe @@ nom == QLatin1String(kDossierSauvegardes) || @@
players/fiche.cpp @@ tst_fiche @@ if (*p == '\r' && p + 1 != fin && p[1] == '\n') @@ if (false)
players/fiche.cpp @@ tst_fiche @@ octets += texteNiveau;<NL>    octets += "\r\n"; @@ octets += texteNiveau;<NL>    octets += "\n";
players/sousdossier.cpp @@ tst_fiche tst_saisies tst_sousdossier @@ if (const int code = ouvrirResolu(dossier, relatif, O_RDONLY | O_NOCTTY, 0, fichier))<NL>        return code; @@ fichier.reprendre(::openat(dossier, relatif.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));<NL>    if (!fichier.valide())<NL>        return errno;
players/fiche.cpp @@ tst_fiche tst_bilan @@ return utf8 ? QString(m_utf8(octets)) : depuisWindows1252(octets); @@ return (utf8 || true) ? QString(m_utf8(octets)) : depuisWindows1252(octets);
players/fiche.cpp @@ tst_fiche @@ return inchangee(dossier, nom, actuel) ? 0 : kFicheChangee; @@ return inchangee(dossier, nom, actuel) ? 0 : 0;
players/sousdossier.cpp @@ tst_fiche tst_verrou @@ meme(vu.stx_mtime, attendue.modifie) && meme(vu.stx_ctime, attendue.change); @@ meme(vu.stx_mtime, attendue.modifie);
players/verrou.cpp @@ tst_verrou @@ if (memeIdentite(donnees.fd(), chemin, m_vu)) @@ if (true || memeIdentite(donnees.fd(), chemin, m_vu))
players/fiche.cpp @@ tst_fiche @@ if (disparue)<NL>            ficheDisparue(nom); @@ if (false)<NL>            ficheDisparue(nom);
players/fiche.cpp @@ tst_classe @@ return ligne.toUtf8() + "\r\n"; @@ return ligne.toUtf8() + "\n";
players/fiche.cpp @@ tst_fiche @@ if (numero == 2) @@ if (numero == 3)
players/ligneresultat.cpp @@ tst_ligneresultat @@ kApresDate = u" -> Niveau "; @@ kApresDate = u" -> niveau ";
players/ligneresultat.cpp @@ tst_ligneresultat @@ m_reste[i] <= u'9' @@ m_reste[i] <= u'8'
players/liste.cpp @@ tst_liste @@ liste.dossiers.append(nom); @@ liste.joueurs.append(nom);
players/menage.cpp @@ tst_menage @@ etat.st_mtime > limite @@ etat.st_mtime < limite
players/menage.cpp @@ tst_menage @@ std::max(etat.st_mtime, etat.st_ctime) > limite @@ etat.st_mtime > limite + 0
players/menage.cpp @@ tst_menage @@ if (!ecarte && !nom.startsWith(kProvisoireVerrou) && !nom.startsWith(kRepriseVerrou)) @@ if (false)
players/menage.cpp @@ tst_menage @@ S_ISDIR(etat.st_mode) ? ecarte && retirerDossier(verrous.fd(), nom, 0) @@ S_ISDIR(etat.st_mode) ? retirerDossier(verrous.fd(), nom, 0)
players/menage.cpp @@ tst_menage @@ return retires + nettoyerVerrous(racine.fd(), maintenant, age); @@ return retires + nettoyerVerrous(racine.fd(), 0, age);
players/raisons.cpp @@ tst_pannes @@ return QStringLiteral("disque plein"); @@ return QStringLiteral("erreur");
players/ecrituredurable.cpp @@ tst_fiche @@ parent, nom.constData()) == 0 ? 0 @@ parent, (nom + "~").constData()) == 0 ? 0
players/fiche.cpp @@ tst_classe tst_reseau @@ promotion ? std::max(disque.niveau, niveau) : disque.niveau; @@ promotion ? std::max(disque.niveau, niveau) : std::max(disque.niveau, niveau);
seance/seance.cpp @@ tst_cablage @@ if (score == 0)<NL>            emit decidee(messageSansPoint()); @@
bilan/classe.cpp @@ tst_bilan @@ (etat.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; @@ false;
ui/annonce.cpp @@ tst_zoom @@ const int minimum = std::max(1, (depart * 2 + 2) / 3); @@ const int minimum = depart;
players/sousdossier.cpp @@ tst_accueil tst_comptes @@ sansLien = modifiableParAutrui(etat); @@ sansLien = false;
players/sousdossier.cpp @@ tst_accueil @@ return (etat.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (etat.st_mode & S_ISVTX) == 0; @@ return false;
players/dossiereleves.cpp @@ tst_accueil @@ return vide && etat.st_uid == 0 && @@ return vide && etat.st_uid == 12345 &&
players/sousdossier.cpp @@ tst_sousdossier @@ RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS; @@ RESOLVE_BENEATH;
players/sousdossier.cpp @@ tst_sousdossier @@ O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); @@ O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
players/sousdossier.cpp @@ tst_sousdossier @@ if (identite(AT_FDCWD, chemin.constData(), AT_SYMLINK_NOFOLLOW, vue) &&<NL>        memeDossier(vue, *gardee)) @@ if (identite(AT_FDCWD, chemin.constData(), AT_SYMLINK_NOFOLLOW, vue) ||<NL>        memeDossier(vue, *gardee))
players/sousdossier.cpp @@ tst_sousdossier @@ identite(AT_FDCWD, chemin.constData(), AT_SYMLINK_NOFOLLOW, vue) @@ identite(AT_FDCWD, chemin.constData(), 0, vue)
players/sousdossier.cpp @@ tst_sousdossier tst_sauvegarde @@ if (code == ENOENT) { @@ if (code == ENOTDIR) {
players/sousdossier.cpp @@ tst_sousdossier @@ const Descripteur copie(::openat(dossier, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)); @@ const Descripteur copie(::fcntl(dossier, F_DUPFD_CLOEXEC, 0));
players/verrou.cpp @@ tst_verrou @@ octets == m_contenu) {<NL>                m_vu = identiteDe(etat); @@ !octets.isEmpty()) {<NL>                m_vu = identiteDe(etat);
players/sousdossier.cpp @@ tst_sousdossier @@ if (!S_ISREG(etat.st_mode))<NL>            return kPasOrdinaire; @@
players/sousdossier.cpp @@ tst_partage tst_sousdossier @@ autres &= ~mode_t(S_IWOTH); @@
players/sousdossier.cpp @@ tst_partage @@ mode |= S_ISVTX; @@
players/ecrituredurable.cpp @@ tst_partage @@ if (!refusDuDossier(code))<NL>        return code;<NL>    return ouvrirDeSecours @@ if (true)<NL>        return code;<NL>    return ouvrirDeSecours
players/ecrituredurable.cpp @@ tst_partage @@ return proprietaire && protege; @@ return true || (proprietaire && protege);
players/ecrituredurable.cpp @@ tst_attente @@ errno == ENOENT && prendreNomLibre(provisoire, parent, nom, octets, mode) == 0) @@ errno == ENOENT && false)
players/fiche.cpp @@ tst_partage @@ if (code == EACCES || code == EPERM || code == EROFS) @@ if (false)
players/liste.cpp @@ tst_liste @@ if (entree.d_type == DT_DIR) @@ if (entree.d_type == DT_DIR || entree.d_type == DT_LNK)
players/sauvegarde.cpp @@ tst_sauvegarde @@ return numero < autre.numero; @@ return nom < autre.nom;
players/sauvegarde.cpp @@ tst_sauvegarde @@ if (v.nom == garder || !plein) @@ if (v.nom == garder.left(3) || !plein)
players/sauvegarde.cpp @@ tst_sauvegarde @@ total + taille > kOctetsGardes @@ false
players/sauvegarde.cpp @@ tst_sauvegarde @@ : entree.d_type == DT_REG) @@ : true)
ui/widgetjauge.cpp @@ tst_cablage @@ kPointsScore = 48 @@ kPointsScore = 20
ui/widgetjauge.cpp @@ tst_cablage @@ police.setBold(true); @@ police.setBold(false);
ui/widgetjauge.cpp @@ tst_cablage @@ positionScore(width(), height(), @@ positionScore(width(), height() / 2,
ui/widgetjauge.cpp @@ tst_jeu @@ p.setPen(Qt::black); @@ p.setPen(Qt::white);
ui/couleurs.h @@ tst_jeu @@ kSaut = 0xFCDAFB @@ kSaut = 0xFCDAFC
ui/form1ui.cpp @@ tst_tform1 @@ Edit1->setMaxLength(3); @@ Edit1->setMaxLength(4);
ui/disposition.h @@ tst_tform1 @@ kLabel4{"Label4", "Fini", {46, 224 @@ kLabel4{"Label4", "Fini", {46, 230
ui/form1ui.cpp @@ tst_ecran2x @@ boite(client, kEdit8, @@ boite(client, kEdit7,
app/lignecommande.cpp @@ tst_commande @@ << QString::fromUtf8(kMentionLicence); @@ ;
ui/resultats.cpp @@ tst_classe @@ QChar(QChar::LineSeparator) @@ QChar(QChar::ParagraphSeparator)
ui/resultats.cpp @@ tst_classe @@ if (n <= uneParBloc) @@ if (n >= uneParBloc)
ui/style.cpp @@ tst_imagez @@ ajouter(int(option.state)); @@
ui/style.cpp @@ tst_imagez @@ copie.rect.moveTopLeft(QPoint(0, 0)); @@
ui/images.cpp @@ tst_imagez @@ < 0 ? piece.toReversed() : piece @@ < 0 ? piece : piece
ui/zoom.cpp @@ tst_economies @@ base->policePropre = true; @@ base->policePropre = false;
app/tform1.cpp @@ tst_economies @@ connect(&seance, &Seance::preparation, this, &TForm1::donnerPolicesDifferees); @@
app/programme.cpp @@ tst_economies @@ m_fenetre->donnerPolicesDifferees(); @@
players/sousdossier.cpp @@ tst_verrou @@ comment.flags = static_cast<quint64>(drapeaux | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); @@ comment.flags = static_cast<quint64>(drapeaux | O_NOFOLLOW | O_CLOEXEC);
players/verrou.cpp @@ tst_verrou @@ const int code =<NL>        creer ? creerDossierDans(donnees.fd(), kDossierVerrous, false, &verrous)<NL>              : ouvrirDessous(donnees.fd(), kDossierVerrous, O_RDONLY | O_DIRECTORY, verrous); @@ if (creer)<NL>        ::mkdirat(donnees.fd(), kDossierVerrous, 0700);<NL>    verrous.reprendre(::openat(donnees.fd(), kDossierVerrous, O_RDONLY | O_DIRECTORY | O_CLOEXEC));<NL>    const int code = verrous.valide() ? 0 : errno;
players/verrou.cpp @@ tst_comptes @@ creer ? creerDossierDans(donnees.fd(), kDossierVerrous, false, &verrous)<NL>              : ouvrirDessous(donnees.fd(), kDossierVerrous, O_RDONLY | O_DIRECTORY, verrous);<NL>    // A folder made sticky by hand, or by an older version, is healed by its owner when a seat<NL>    // takes a pupil; the mere readings of a lock spare the server that look.<NL>    struct stat etat {};<NL>    if (code == 0 && @@ creer ? creerDossierDans(donnees.fd(), kDossierVerrous, true, &verrous)<NL>              : ouvrirDessous(donnees.fd(), kDossierVerrous, O_RDONLY | O_DIRECTORY, verrous);<NL>    struct stat etat {};<NL>    if (false && code == 0 &&
players/verrou.cpp @@ tst_verrou @@ return infos.demarrage != poste.processus.demarrage || @@ return false ||
players/verrou.cpp @@ tst_reseau @@ if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) @@ if (false)
players/verrou.cpp @@ tst_verrou @@ return !depuis || *depuis == debut; @@ return !depuis || *depuis == debut || debut > 0;
players/verrou.cpp @@ tst_verrou @@ !poste.vivant(infos.processus, infos.debutProcessus); @@ false;
players/verrou.cpp @@ tst_verrou @@ vue.value_or(date) @@ std::max(date, vue.value_or(date))
players/verrou.cpp @@ tst_verrou @@ if (avant.etat == Lu::Dossier) { @@ if (false) {
players/verrou.cpp @@ tst_verrou @@ if (deplace.octets != contenu) { @@ if (false) {
players/verrou.cpp @@ tst_verrou @@ prendreLeNom(verrous.fd(), aside.constData(), fichier, deplace.octets); @@
players/verrou.cpp @@ tst_verrou @@ if (lu.octets == m_contenu) { @@ if (true) {
players/verrou.cpp @@ tst_verrou @@ ::utimensat(verrous.fd(), fichier.constData(), nullptr, AT_SYMLINK_NOFOLLOW); @@
players/nomfiche.cpp @@ tst_classe @@ || nom == QLatin1String(kDossierVerrous) @@
players/verrou.cpp @@ tst_verrou @@ quoted short.<NL>    const QString poste = citation(detenteur.poste, 64); @@ quoted short.<NL>    const QString poste = detenteur.poste;
players/verrou.cpp @@ tst_verrou @@ if (lu.octets.isEmpty()) { @@ if (false) {
players/verrou.cpp @@ tst_verrou @@ ? std::chrono::seconds(kPoseMax).count() @@ ? std::chrono::seconds(Verrou::kVerrouPerime).count()
players/verrou.cpp @@ reseau_smb @@ return creerEnPlace(verrous, fichier, contenu); @@ return contenu.isNull() ? creerEnPlace(verrous, fichier, contenu) : Pose::Impossible;
players/verrou.cpp @@ tst_reseau @@ enCours = true; @@ enCours = false;
players/verrou.cpp @@ tst_reseau @@ if (identite(lire(verrous, fichier)) != identite(avant)) @@ if (identite(lire(verrous, fichier)) != identite(avant) && false)
players/verrou.cpp @@ tst_verrou reseau_smb @@ case Reprise::EnCours:<NL>        return Pose::EnReprise; @@ case Reprise::EnCours:<NL>        return Pose::Prise;
ui/boites.cpp @@ tst_classe @@ markup.<NL>    boite.setTextFormat(Qt::PlainText); @@ markup.
seance/seance.cpp @@ tst_cablage tst_seance @@ connect(Timer2, &QTimer::timeout, this, &Seance::Timer2Timer); @@
seance/seance.cpp @@ tst_cablage tst_seance @@ connect(Timer3, &QTimer::timeout, this, &Seance::Timer3Timer); @@
seance/seance.cpp @@ tst_cablage @@ connect(Timer1, &QTimer::timeout, this, &Seance::Timer1Timer); @@
seance/seance.cpp @@ tst_cablage @@ emit niveauApplique();<NL>    reinitialiser(); @@ emit niveauApplique();<NL>    etat.dejaFaits = {};<NL>    etat.indexDejaFaits = 0;<NL>    reinitialiser();
app/tform1.cpp @@ tst_cablage @@ direDansUneBoite(this, QStringLiteral("C'est fini pour cette fois."), QMessageBox::Information,<NL>                     QStringLiteral("Bravo !"));<NL>    Fini->setVisible(true); @@ Fini->setVisible(true);<NL>    direDansUneBoite(this, QStringLiteral("C'est fini pour cette fois."), QMessageBox::Information,<NL>                     QStringLiteral("Bravo !"));
seance/seance.cpp @@ tst_cablage tst_seance @@ emit partieTerminee();<NL>        const int score = etat.points;<NL>        if (score == 0)<NL>            emit decidee(messageSansPoint());<NL>        sauveResultat(); @@ const int score = etat.points;<NL>        if (score == 0)<NL>            emit decidee(messageSansPoint());<NL>        sauveResultat();<NL>        emit partieTerminee();
seance/seance.cpp @@ tst_classe tst_parcours tst_seance tst_reseau @@ etat.dejaSauve = 1;<NL>    signalerPartieEnAttente( @@ signalerPartieEnAttente(
seance/seance.cpp @@ tst_classe tst_parcours tst_reseau @@ emit enAttente(tenue ? messageFicheNonEcrite() @@ emit enAttente(false ? messageFicheNonEcrite()
seance/seance.cpp @@ tst_classe tst_reseau @@ signalerPartieEnAttente(etat.joueur, ligne, pourquoi); @@
players/attente.cpp @@ tst_reseau @@ ecrireAttente(dossier, donnees, nom, lignes, ajout); @@
players/attente.cpp @@ tst_attente @@ sans = lireFiche(dossier, nom).historiqueBrut == fiche.historiqueBrut; @@ sans = false;
players/attente.cpp @@ tst_attente tst_reseau @@ return journal.ajout->parties; @@ return 0;
players/attente.cpp @@ tst_bilan @@ const QByteArrayView debut = QByteArrayView(historiqueBrut).first(journal.ajout->taille); @@ const QByteArrayView debut = QByteArrayView(historiqueBrut);
players/attente.cpp @@ tst_bilan @@ if (premiere && ajout) @@ if ((premiere || ajout) && ajout)
players/attente.cpp @@ tst_attente @@ if (nom != tenue) { @@ if (nom != tenue && false) {
players/attente.cpp @@ tst_attente @@ ecrireJournal(journaux, donnees, nom, lignes, journal->ajout, [&]() -> int { @@ ecrireJournal(journaux, donnees, nom, lignes, std::nullopt, [&]() -> int {
bilan/classe.cpp @@ tst_bilan @@ const qsizetype deja = dejaAjoutees(journal, historiques.value(journal.fichier)); @@ const qsizetype deja = 0;
ui/clavier.cpp @@ tst_cablage @@ raison != Qt::ActiveWindowFocusReason && raison != Qt::PopupFocusReason @@ raison != Qt::PopupFocusReason
ui/clavier.cpp @@ tst_cablage @@ raison != Qt::ActiveWindowFocusReason && raison != Qt::PopupFocusReason @@ raison != Qt::ActiveWindowFocusReason
game/partie.h @@ tst_cablage tst_seance @@ kTicsPartie = 100 @@ kTicsPartie = 99
seance/seance.cpp @@ tst_parcours tst_seance @@ pas < 0 ? etat.niveau > 1 : @@ pas < 0 ? etat.niveau > 0 :
seance/seance.cpp @@ tst_cablage tst_seance @@ QLocale::ShortFormat @@ QLocale::LongFormat
seance/seance.cpp @@ tst_seance @@ nettoyerProvisoires(m_dossier, m_joueur.donnees(), m_maintenant().toSecsSinceEpoch()); @@
seance/seance.cpp @@ tst_seance @@ m_maintenant().date() @@ QDate::currentDate()
seance/seance.cpp @@ tst_seance @@ ligne, m_maintenant()); @@ ligne, QDateTime::currentDateTime());
seance/seance.cpp @@ tst_seance @@ afresh.<NL>            etat.niveau = niveauAvant; @@ afresh.<NL>            (void)niveauAvant;
seance/seance.cpp @@ tst_seance @@ passerA(Etat::Vide); @@
seance/seance.cpp @@ tst_seance tst_signaux @@ if (!mettreDeCote(ligne, e.message())) { @@ if (true) {
app/tform1.cpp @@ tst_signaux @@ m_finParSignal = true;<NL>    seance.sauverAvantDeFinir(); @@ m_finParSignal = true;
ui/clavier.cpp @@ tst_clavier @@ if (!entree || touche->isAutoRepeat() || @@ if (!entree ||
ui/panneauentree.cpp @@ tst_clavier @@ ComboBox1->setCompleter(nullptr); @@
players/fiche.cpp @@ tst_joueur @@ actuel.contenu != chargee.octets @@ actuel.contenu.size() != chargee.octets.size()
ui/boites.cpp @@ tst_clavier @@ boite.setEscapeButton(QMessageBox::Ok); @@
seance/seance.cpp @@ tst_accueil tst_seance @@     Relance->start(); @@
seance/seance.cpp @@ tst_accueil tst_parcours @@ const QString nom = nomInscrit(saisi, m_inscrits); @@ const QString nom = saisi;
seance/seance.cpp @@ tst_accueil tst_seance @@ if (ficheChangee() && @@ if (false && ficheChangee() &&
players/nomfiche.cpp @@ tst_fiche @@ return (chiffre >= u'1' && chiffre <= u'9') || @@ return (chiffre >= u'1' && chiffre <= u'8') ||
players/nomfiche.cpp @@ tst_fiche tst_classe tst_parcours @@ if (nom.endsWith(u'.')) @@ if (false)
players/nomfiche.cpp @@ tst_fiche tst_parcours @@ if (nom.endsWith(u' ')) @@ if (false)
players/nomfiche.cpp @@ tst_fiche tst_classe @@ {u':', "deux-points"}, @@
players/nomfiche.cpp @@ tst_fiche @@ return c == 0x061C || c == 0x200E @@ return c == 0x200E
players/nomfiche.cpp @@ tst_fiche tst_classe @@ QStringView(nom).first(nom.contains(u'.') ? nom.indexOf(u'.') : nom.size()); @@ QStringView(nom);
players/nomfiche.cpp @@ tst_fiche tst_saisies @@ if (c.category() == QChar::Other_Control)<NL>            return @@ if (false)<NL>            return
players/nomfiche.cpp @@ tst_classe @@ return cleEleve(nom.trimmed()); @@ return nom.normalized(QString::NormalizationForm_C).trimmed();
players/nomfiche.cpp @@ tst_classe tst_parcours @@ return candidat != kInviteInscription && candidat.contains(kInviteInscription); @@ return candidat != kInviteInscription && candidat.endsWith(kInviteInscription);
players/nomfiche.cpp @@ tst_fiche @@ pourquoiNomInterdit(candidat).isEmpty() && nomValide(dossier, candidat) && @@ nomValide(dossier, candidat) &&
players/nomfiche.cpp @@ tst_fiche @@ return saisi; // "Ana" and "ANA" both there: the pupil says which @@ continue;
players/nomfiche.cpp @@ tst_fiche tst_parcours @@ if (cleEleve(inscrit) != cle) @@ if (inscrit != cle)
players/nomfiche.cpp @@ tst_classe tst_saisies @@ c = QChar::ReplacementCharacter; @@ continue;
players/attente.cpp @@ tst_attente @@ if (!debut.endsWith(ajoutees) || @@ if (
players/attente.cpp @@ tst_attente @@ if (!journal.ajout || journal.ajout->parties > journal.resultats.size() || @@ if (!journal.ajout ||
players/attente.cpp @@ tst_attente @@ const QByteArray tete = nomEchappe(nom) + '\t'; @@ const QByteArray tete = nomEchappe(nom).replace("\\t", "\t") + '\t';
players/attente.cpp @@ tst_attente @@ (!fichierUtf8 || cleEleve(utf8(*nom)) != cleFichier) @@ true
players/attente.cpp @@ tst_attente @@ const bool telQuel = ligne.startsWith(tel); @@ const bool telQuel = false;
seance/seance.cpp @@ tst_parcours @@ (ficheExiste(saisi) || changementDe(m_dossier) != m_changementListe)) @@ ficheExiste(saisi))
ui/clavier.cpp @@ tst_saisies @@ case QEvent::MouseButtonRelease: @@ case QEvent::None:
ui/clavier.cpp @@ tst_saisies @@ if (((!c.isNull() && c != QLatin1Char('\r')) || touche->key() == Qt::Key_Delete || @@ if (((c.isNull() && c != QLatin1Char('\r')) || touche->key() == Qt::Key_Delete ||
ui/panneauentree.cpp @@ tst_saisies @@ inviteRemplacee(Edit2, kInviteInscription); @@
ui/boites.cpp @@ tst_classe @@ plain text.<NL>    boite.setTextFormat(Qt::PlainText); @@ plain text.
seance/seance.cpp @@ tst_accueil tst_seance @@     else if (avant)<NL>        emit dossierPresent(); @@ else if (avant) {<NL>    }
seance/seance.cpp @@ tst_accueil tst_seance @@ m_absent = pourquoi.has_value(); @@ m_absent = false;
seance/seance.cpp @@ tst_accueil @@ return regarderDossier() ? Liste{} : listerInscrits(); @@ return m_absent ? Liste{} : listerInscrits();
app/tform1.cpp @@ tst_accueil @@ seance.liberer();<NL>    rafraichirListe(); @@ seance.liberer();
ui/annonce.cpp @@ tst_classe @@ setTextFormat(Qt::PlainText); @@
players/verrou.cpp @@ tst_verrou @@ m_relance.start(kPauseRefus); @@
players/verrou.cpp @@ tst_verrou @@ m_relance.start(kPauseRefus); @@ m_relance.start(kRelanceRendre);
players/verrou.cpp @@ tst_verrou @@ return errno == EBUSY ? Pose::Refusee : Pose::Impossible; @@ return Pose::Impossible;
players/verrou.cpp @@ tst_verrou @@ m_poste.secondes() - m_refusDepuis > std::chrono::seconds(kPoseMax).count())) @@ m_poste.secondes() - m_refusDepuis > 1000 + std::chrono::seconds(kPoseMax).count()))
ui/bureau.cpp @@ tst_tform1 @@ fond->resize(ecran.width(), ecran.height()); @@ fond->resize(ecran.width() / 2, ecran.height());
app/programme.cpp @@ tst_tform1 @@ form1.lierFond(&form2); @@
app/programme.cpp @@ tst_cablage @@ [] { QCoreApplication::exit(0); } @@ [] {}
bilan/classe.cpp @@ tst_bilan @@ return *a.date < *b.date; @@ return *a.date > *b.date;
bilan/csv.cpp @@ tst_bilan @@ return c == u'=' || c == u'+' || @@ return c == u'+' ||
bilan/csv.cpp @@ tst_bilan @@ QByteArray csv("\xEF\xBB\xBF"); @@ QByteArray csv;
bilan/html.cpp @@ tst_bilan @@ sortie += QLatin1String("&lt;"); @@ sortie += QLatin1String("<");
bilan/html.cpp @@ tst_bilan @@ constexpr qsizetype kPointsMax = 60; @@ constexpr qsizetype kPointsMax = 29;
bilan/html.cpp @@ tst_bilan @@ return parties <= kPointsMax ? 1 : (parties + kPaquetsMax - 1) / kPaquetsMax; @@ return parties < 0 ? 0 : 1;
bilan/html.cpp @@ bilan_chromium @@ right/14px 100% no-repeat scroll @@ right/0px 100% no-repeat scroll
bilan/html.cpp @@ bilan_chromium @@ left/32px 100% no-repeat local @@ left/0px 100% no-repeat local
bilan/classe.cpp @@ tst_bilan @@ const bool lisible = fichier.isValidUtf8(); @@ const bool lisible = true;
bilan/classe.cpp @@ tst_bilan @@ eleve.enAttente.append({std::move(*ligne), date, eleve.enAttente.size()}); @@ eleve.parties.append({std::move(*ligne), date, eleve.parties.size()});
bilan/csv.cpp @@ tst_bilan @@ rangee(partie, enAttente); @@ rangee(partie, enregistree);
players/attente.cpp @@ tst_bilan @@ if (!entiere || tab < 0 || @@ if (tab < 0 ||
players/attente.cpp @@ tst_bilan @@ if (!nom || (*nom != fichier && @@ if (!nom || (false &&
players/attente.cpp @@ tst_bilan @@ ouvrirDessous(donnees.fd(), kDossierAttente, O_RDONLY | O_DIRECTORY, journaux) @@ (journaux.reprendre(::openat(donnees.fd(), kDossierAttente, O_RDONLY | O_DIRECTORY | O_CLOEXEC)), journaux.valide() ? 0 : errno)
players/fiche.cpp @@ tst_classe @@ while (fin >= 2 && dernieres.size() < maxLignes) { @@ while (fin >= 2 && dernieres.size() <= maxLignes) {
players/fiche.cpp @@ tst_classe tst_saisies @@ if (texte.size() > maxColonnes) { @@ if (false) {
players/fiche.cpp @@ tst_fiche @@ if (finsCrLf(reste, fins) && reste.isValidUtf8()) { @@ if ((finsCrLf(reste, fins) || true) && reste.isValidUtf8()) {
ui/resultats.cpp @@ tst_classe tst_saisies @@ lignes[i] += signeLigneCoupee(); @@ lignes[i] += QString();
ui/panneauentree.cpp @@ tst_classe @@ Memo1->setReadOnly(!m_resultatsEntiers);<NL>    if (!m_resultatsEntiers)<NL>        Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard); @@ Memo1->setReadOnly(false);
app/signaux.cpp @@ tst_signaux @@ g_signal = numero;<NL>        ::alarm(g_reponse); @@ g_signal = numero;
players/ecrituredurable.cpp @@ tst_partage @@ mode = ancien.st_mode & 0666 & ~(S_IWOTH & ~herite); @@ mode = ancien.st_mode & 07777;
players/ecrituredurable.cpp @@ tst_partage @@ ancien.st_mode & 0666 & ~(S_IWOTH & ~herite) @@ ancien.st_mode & 0666
players/ecrituredurable.cpp @@ tst_comptes @@ if (!retenu.isEmpty() && ouvrirSiAMoi(racine, retenu, ecriture) == 0) { @@ if (false) {
players/ecrituredurable.cpp @@ tst_menage @@ return donnees + QStringLiteral("/ecriture-de-secours/") @@ return QDir::homePath() + QStringLiteral("/ecriture-de-secours/")
players/menage.cpp @@ tst_menage @@ dossiers.append(secours); @@ dossiers.append(QByteArray("x"));
players/menage.cpp @@ tst_menage @@ proprietaire.st_uid != ::geteuid() @@ false
players/verrou.cpp @@ tst_verrou tst_seance @@ lire(verrous.fd(), QFile::encodeName(nomDuFichier(nom))).octets == m_contenu; @@ true;
players/verrou.cpp @@ tst_verrou @@ ::unlinkat(m_verrous, essai.constData(), 0) != 0 && errno != ENOENT) @@ false)
players/verrou.cpp @@ tst_verrou @@ QCryptographicHash::hash(cleEleve(nom).toUtf8(), @@ QCryptographicHash::hash(nom.toUtf8(),
players/sousdossier.h @@ tst_verrou @@ code == ENOSYS || code == EMLINK; @@ code == ENOSYS;
players/joueur.cpp @@ tst_verrou tst_seance @@ reprendre();<NL>    Enregistrement fait = @@ Enregistrement fait =
players/attente.cpp @@ tst_attente @@ lireJournal(journaux, nom, ignoree, &maintenant) && maintenant == lus @@ lireJournal(journaux, nom, ignoree, &maintenant)
seance/seance.cpp @@ tst_seance tst_classe tst_reseau @@ if (m_joueur.charge() && !reprendre())<NL>        return;<NL>    emit preparation(); @@ emit preparation();
seance/seance.cpp @@ tst_seance tst_classe tst_reseau @@ if (m_joueur.charge() && !reprendre())<NL>        return;<NL>    etat.dejaSauve = 0; @@ etat.dejaSauve = 0;
seance/seance.cpp @@ tst_seance @@ tenue ? LieuAttente::Classe : LieuAttente::Poste @@ LieuAttente::Classe
players/sousdossier.cpp @@ tst_sousdossier @@ if (vu.st_size > tailleMax)<NL>        return kTropGrand; @@
players/sousdossier.cpp @@ tst_sousdossier @@ if (fait > tailleMax)<NL>                return kTropGrand; @@
players/sousdossier.cpp @@ tst_sousdossier tst_verrou @@ if (!S_ISREG(vu.st_mode))<NL>        return kPasOrdinaire; @@
players/sousdossier.cpp @@ tst_sousdossier tst_verrou @@ *ouvert = std::move(dossier); @@ ouvert->reprendre(-1);
players/attente.cpp @@ tst_attente @@ if (code == ENOENT)<NL>            return JournalEleve{fichier, {}, 0, std::nullopt};<NL>        raison = raisonLecture(code, kTailleJournalMax); @@ raison = raisonLecture(code, kTailleJournalMax);
seance/seance.cpp @@ tst_seance @@ remonterAttente(m_dossier, m_joueur.donnees()); @@ remonterAttente(m_dossier, m_joueur.donnees() + QStringLiteral("-autre"));
seance/seance.cpp @@ tst_seance @@ mettreEnAttente(m_dossier, m_joueur.donnees(), etat.joueur, ligne, @@ mettreEnAttente(m_dossier, m_joueur.donnees() + QStringLiteral("-autre"), etat.joueur, ligne,
seance/seance.cpp @@ tst_seance @@ ligneResultat(m_langue.toString( @@ ligneResultat(QLocale::system().toString(
players/actionsclasse.cpp @@ tst_actionsclasse @@ verrou.prendre(m_dossier, nom);<NL>            break; @@ break;
players/actionsclasse.cpp @@ tst_actionsclasse tst_commandeclasse @@ if (std::chrono::steady_clock::now() >= fin) @@ if (std::chrono::steady_clock::now() >= fin - m_attente)
players/actionsclasse.cpp @@ tst_actionsclasse @@ sauvegarder(m_dossier, m_donnees, nom, actuel, m_horloge()); @@
players/actionsclasse.cpp @@ tst_actionsclasse @@ if (gelee(etatFiche(racine.fd(), nom).st_mode)) @@ if (gelee(etatFiche(racine.fd(), nom).st_mode) && false)
players/actionsclasse.cpp @@ tst_actionsclasse @@ return analyserLigneResultat(ligne) ? QString() : ligne; @@ return ligne;
players/actionsclasse.cpp @@ tst_actionsclasse @@ if (c.category() == QChar::Other_Control || @@ if (
players/actionsclasse.cpp @@ tst_actionsclasse @@ if (local.date() == maintenant.toLocalTime().date()) @@ if (local.date() <= maintenant.toLocalTime().date())
players/actionsclasse.cpp @@ tst_actionsclasse @@ if (!forcer) @@ if (!forcer && false)
players/actionsclasse.cpp @@ tst_actionsclasse @@ deplacerDans(racine.fd(), archives.fd(), kDossierSauvegardes, fichier, true); @@
players/actionsclasse.cpp @@ tst_actionsclasse @@ if (cleEleve(inscrit) == cle) @@ if (inscrit == cle)
players/actionsclasse.cpp @@ tst_actionsclasse @@ exigerPlace(archives.fd(), racine.fd(), fichier); @@
players/actionsclasse.cpp @@ tst_actionsclasse @@ (etat.st_mode & 07777) | modeHerite(dossier.st_mode, false) @@ (etat.st_mode & 07777) | S_IWUSR
players/actionsclasse.cpp @@ tst_actionsclasse @@ if (modifiableParAutrui(etat)) @@ if (false)
players/actionsclasse.cpp @@ tst_actionsclasse @@ const mode_t mode = fiches ? 02775 : 0755; @@ const mode_t mode = fiches ? 0775 : 0755;
players/nomfiche.cpp @@ tst_actionsclasse @@ || nom == QLatin1String(kDossierArchives) @@
classe/commande.cpp @@ tst_commandeclasse @@ return faites.refuses.isEmpty() ? kClasseReussie : kClasseRefusee; @@ return kClasseReussie;
players/etatclasse.cpp @@ tst_etatclasse @@ connue != m_fiches.cend() && connue->empreinte == empreinte) { @@ connue != m_fiches.cend()) {
players/etatclasse.cpp @@ tst_etatclasse @@ static_cast<quint64>(etat.st_ino), @@ quint64{0},
players/etatclasse.cpp @@ tst_etatclasse tst_fenetreclasse @@ (entree.etat.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) @@ false)
players/etatclasse.cpp @@ tst_etatclasse @@ jour.key() < lundi.addDays(7) @@ jour.key() <= lundi.addDays(7)
players/etatclasse.cpp @@ tst_etatclasse @@ fiche == m_fiches.cend() ? 0 : dejaAjoutees(lu, fiche->valeur.historiqueBrut); @@ fiche == m_fiches.cend() ? 0 : 0;
players/etatclasse.cpp @@ tst_etatclasse @@ if (S_ISLNK(entree.etat.st_mode)) { @@ if (false) {
players/verrou.cpp @@ tst_etatclasse @@ etat.age > Verrou::kVerrouPerime ? EtatVerrou::Perime : EtatVerrou::Mort; @@ EtatVerrou::Perime;
players/verrou.cpp @@ tst_etatclasse @@ lu.modifie.tv_sec = static_cast<time_t>(modifie); @@ lu.modifie.tv_sec = static_cast<time_t>(modifie) - 600;
seance/suiviclasse.cpp @@ tst_fenetreclasse @@ return jour.addDays(1 - jour.dayOfWeek()); @@ return jour;
classe/fenetre/modeleclasse.cpp @@ tst_fenetreclasse @@ if (nouvelles.contains(m_lignes[rang].ligne.fichier)) @@ if (false)
classe/fenetre/etat.cpp @@ tst_fenetreclasse @@ texte.replace(QLatin1Char('\t'), QLatin1String("\\t")); @@ ;
app/tform1.cpp @@ tst_classe tst_reseau @@ retenuAilleurs(nom, message); @@ Q_UNUSED(nom);<NL>                Q_UNUSED(message);
seance/seance.cpp @@ tst_seance @@ saisi.lignes.reset(); @@ (void)0;
ui/clavier.cpp @@ tst_clavier @@ m_bouton->click();<NL>        evenement->accept(); @@ evenement->accept();
ui/commandes.h @@ tst_classe @@ commande->setEnabled(active); @@ commande->setEnabled(false);
ui/panneauentree.cpp @@ tst_classe @@ BitBtn1->setEnabled(false);<NL>    viderResultats(); @@ BitBtn1->setEnabled(false);<NL>    Memo1->clear();
classe/commande.cpp @@ tst_commandeclasse @@ if (!analyseur.parse(arguments) || !analyseur.positionalArguments().isEmpty()) @@ if (!analyseur.parse(arguments))
seance/gestesclasse.cpp @@ tst_programmeclasse @@ m_minuterie.start(); @@ ;
seance/gestesclasse.cpp @@ tst_programmeclasse @@ .arg(decrireGeste(geste), occupe.message()));<NL>        return; @@ .arg(decrireGeste(geste), occupe.message()));<NL>        m_enAttente.reset();<NL>        return;
classe/programmeclasse.cpp @@ tst_programmeclasse @@ if (libererTenue(geste.nom, message))<NL>            m_gestes.faire(geste); @@ libererTenue(geste.nom, message);
classe/programmeclasse.cpp @@ tst_programmeclasse @@ decrireGeste(*geste)));<NL>        m_gestes.annuler(); @@ decrireGeste(*geste)));
classe/programmeclasse.cpp @@ tst_programmeclasse @@ m_fenetre.installEventFilter(this); @@
classe/programmeclasse.cpp @@ tst_programmeclasse @@ m_gestes.annuler();<NL>    return QObject::eventFilter(objet, evenement); @@ return QObject::eventFilter(objet, evenement);
classe/programmeclasse.cpp @@ tst_programmeclasse @@ m_gestes.liberer(nom, true); @@ m_gestes.liberer(nom, false);
classe/programmeclasse.cpp @@ tst_programmeclasse @@ const bool eleve = !m_fenetre.eleveChoisi().isEmpty(); @@ const bool eleve = true;
classe/fenetre/dialoguesclasse.cpp @@ tst_programmeclasse @@ changements->setText(apercu(element->data(Qt::UserRole).toString())); @@ changements->setText(apercu(QString()));
"""

def lancer(commande):
    return subprocess.run(commande, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)

mutants = []
for ligne in TABLE.strip().splitlines():
    fichier, tests, avant, apres = (c.strip() for c in ligne.split("@@"))
    mutants.append((fichier, tests.split(), avant.replace("<NL>", "\n"), apres.replace("<NL>", "\n")))
if filtre:
    mutants = [m for m in mutants if re.search(filtre, m[0] + " " + " ".join(m[1]))]

def essayer(cibles, change=False):
    construit = lancer(["cmake", "--build", construction, "-j2", "--target", *cibles])
    if construit.returncode != 0:
        return None, construit.stdout
    # A change that rebuilds nothing is not in what the tests run: a fault of the table or of
    # the build folder, never a catch or a miss.
    if change and "no work to do" in construit.stdout:
        return "rien", construit.stdout
    motif = "^(" + "|".join(cibles) + ")$"
    essai = lancer(["ctest", "--test-dir", construction, "-j2", "-R", motif, "--timeout", "300"])
    return essai.returncode == 0, essai.stdout

toutes = sorted({t for m in mutants for t in m[1]})
passe, sortie = essayer(toutes)
if not passe:
    print(sortie[-4000:])
    sys.exit("Les tests ne passent pas sur le code tel quel : rien à comparer.")

attrapes, manques, ratees = 0, [], []
for numero, (fichier, tests, avant, apres) in enumerate(mutants, 1):
    chemin = source / fichier
    original = chemin.read_text(encoding="utf-8")
    titre = f"{fichier}: {avant!r} -> {apres!r}"
    if original.count(avant) != 1:
        ratees.append(f"{titre} (texte trouvé {original.count(avant)} fois)")
        continue
    debut = time.monotonic()
    try:
        chemin.write_text(original.replace(avant, apres), encoding="utf-8")
        passe, sortie = essayer(tests, change=True)
    finally:
        chemin.write_text(original, encoding="utf-8")
    duree = f"{time.monotonic() - debut:.0f} s"
    if passe is None:
        ratees.append(f"{titre} (ne compile pas)")
    elif passe == "rien":
        ratees.append(f"{titre} (rien n'a été reconstruit)")
    elif passe:
        manques.append(f"{titre} [{' '.join(tests)}]")
        print(f"{numero:3} MANQUÉ  {titre} ({duree})", flush=True)
    else:
        attrapes += 1
        print(f"{numero:3} attrapé {titre} ({duree})", flush=True)

lancer(["cmake", "--build", construction, "-j2", "--target", *toutes])
for r in ratees:
    print("NON APPLIQUÉ", r)
print()
for m in manques:
    print("Aucun test n'a vu :", m)
print(f"{attrapes} caught, {len(manques)} missed")
sys.exit(1 if manques or ratees else 0)
PYTHON
