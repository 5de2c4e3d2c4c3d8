#!/usr/bin/env bash
# Mutation check: small changes to the code that a pupil or a teacher would notice, each applied
# to a scratch copy of the tree, built, and run against the tests that guard it. Prints every
# change that no test caught and ends with "N caught, M missed". Slow (about a minute a change
# on two cores): not part of CI.
#
#   bash scripts/mutants.sh            # the whole table
#   bash scripts/mutants.sh tform1     # only the changes whose file or tests match
#
# Left out of the table, because no pupil or teacher could notice them:
# - the folder sync and the file syncs of the durable writer: they matter only when the power
#   fails, which no test can cause;
# - the cleanup of leftover writing files at start-up: they lie in a hidden folder;
# - the counter's period and the seed of the random draw: exercises stay random either way;
# - the icon handed over after the first frame: only its timing changes.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

installer_paquets "${PAQUETS[@]}" rsync python3
installer_locale_fr

BROUILLON="${MUTANTS_DOSSIER:-$RACINE/build/mutants}"
SOURCE="$BROUILLON/src"
CONSTRUCTION="$SOURCE/build/test"
mkdir -p "$SOURCE"
# The scratch copy keeps its own build folder between runs; only the sources are refreshed.
rsync -a --delete --exclude /build/ --exclude /.git/ "$RACINE/" "$SOURCE/"

# One cache for the copy and the usual build: paths are hashed relative to the tree.
export CCACHE_BASEDIR="$RACINE" CCACHE_NOHASHDIR=1
export QT_QPA_PLATFORM=offscreen LC_ALL=fr_FR.UTF-8 LANG=fr_FR.UTF-8 TZ=Europe/Paris
configurer "$CONSTRUCTION" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOMPLEMENTS_WERROR=ON \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache

exec python3 - "$SOURCE" "$CONSTRUCTION" "${1:-}" <<'PYTHON'
import pathlib, re, subprocess, sys

source, construction, filtre = pathlib.Path(sys.argv[1]), sys.argv[2], sys.argv[3]

# file @@ tests that must catch it @@ text as it is @@ text as changed
TABLE = r"""
game/niveaux.h @@ tst_niveaux tst_jeu @@ {3000, 20, 59}, @@ {3000, 20, 69},
game/niveaux.h @@ tst_niveaux tst_jeu @@ niveau > kNiveauMax ? kNiveauMax : niveau @@ niveau > kNiveauMax ? kNiveauMax - 1 : niveau
game/niveaux.h @@ tst_niveaux tst_jeu @@ if (niveau < 1 || niveau > kNiveauMax) @@ if (niveau < 2 || niveau > kNiveauMax)
game/niveaux.cpp @@ tst_niveaux tst_parcours @@ " et tu joues au niveau " @@ " et tu joues au niveau"
game/exercice.cpp @@ tst_exercice @@ tirage % 10 != 9 @@ tirage % 10 != 8
game/exercice.cpp @@ tst_exercice @@ tirage >= nombreMin @@ tirage > nombreMin
game/exercice.cpp @@ tst_exercice @@ int depart = ((compteur % 5) + 2) @@ int depart = ((compteur % 5) + 3)
game/exercice.cpp @@ tst_exercice @@ depart = depart + 1; @@ depart = depart + 2;
game/exercice.cpp @@ tst_exercice tst_cablage @@ % kTailleAnneau; @@ % (kTailleAnneau - 1);
game/etatjeu.h @@ tst_exercice tst_cablage @@ kTailleAnneau = 11 @@ kTailleAnneau = 10
game/exercice.cpp @@ tst_exercice tst_tform1 @@ QStringLiteral(" ?  Réponse : ") @@ QStringLiteral(" ? Réponse : ")
game/verification.cpp @@ tst_verification tst_jeu @@ u == 8 || u == 13 || u == u'.' || @@ u == 8 || u == 13 ||
game/verification.cpp @@ tst_verification tst_jeu @@ *b - *a == *s @@ *a - *b == *s
game/verification.cpp @@ tst_verification tst_jeu @@ sautJuste(b.edit4, b.edit5, b.edit8) @@ sautJuste(b.edit4, b.edit5, b.edit7)
game/verification.cpp @@ tst_verification tst_jeu @@ reponse == QLatin1String("0") ? question @@ reponse.isEmpty() ? question
game/jauge.cpp @@ tst_jauge tst_jeu @@ h + 2 - (h * percent) / 100 @@ h - (h * percent) / 100
game/jauge.h @@ tst_jauge tst_cablage @@ (h - hauteurTexte) / 2 @@ (h - hauteurTexte) / 3
game/partie.h @@ tst_partie tst_parcours @@ points >= kPointsPourMonter @@ points > kPointsPourMonter
game/partie.h @@ tst_partie tst_parcours @@ kPointsPourMonter = 10 @@ kPointsPourMonter = 9
game/partie.h @@ tst_partie tst_parcours @@ return {niveau + 1, niveau, true}; @@ return {niveau + 1, niveau + 1, true};
game/partie.h @@ tst_partie tst_parcours @@ return (largeurParent - largeur) / 2; @@ return (largeurParent - largeur) / 3;
game/partie.cpp @@ tst_partie tst_parcours tst_cablage @@ Tu passes au niveau ") + QString::number(d.niveau) @@ Tu passes au niveau ") + QString::number(d.niveauJoue)
game/textes.h @@ tst_tform1 tst_clavier @@ "Qui joue ?" @@ "Qui joue?"
game/textes.h @@ tst_fiche tst_tform1 @@ "Inscrire nouveau joueur ici." @@ "Inscris-toi ici."
players/nomfiche.cpp @@ tst_fiche @@ nom == QLatin1String("..") @@ nom == QLatin1String("...")
players/nomfiche.cpp @@ tst_fiche tst_saisies @@ if (nom.contains(QLatin1Char('/')) || @@ if (
players/nomfiche.cpp @@ tst_fiche tst_parcours @@ return !S_ISDIR(etat.st_mode); @@ return true;
players/nomfiche.cpp @@ tst_fiche tst_parcours @@ candidat != kInviteInscription && @@
players/fiche.cpp @@ tst_fiche @@ if (*p == '\r' && p + 1 != fin && p[1] == '\n') @@ if (false)
players/fiche.cpp @@ tst_fiche @@ octets += "\r\n"; @@ octets += "\n";
players/fiche.cpp @@ tst_fiche tst_parcours @@ QStringLiteral("*_*") @@ QStringLiteral("*-*")
players/fiche.cpp @@ tst_fiche tst_parcours @@ std::min<qsizetype>(2, lignes.size()) @@ std::min<qsizetype>(1, lignes.size())
players/fiche.cpp @@ tst_fiche tst_saisies @@ if (etat.st_size > kTailleMax) @@ if (etat.st_size < 0)
players/ligneresultat.cpp @@ tst_ligneresultat tst_parcours @@ QStringLiteral(" -> Niveau ") @@ QStringLiteral(" -> niveau ")
players/ligneresultat.cpp @@ tst_ligneresultat tst_bilan @@ m_reste[i] <= u'9' @@ m_reste[i] <= u'8'
players/liste.cpp @@ tst_liste @@ liste.dossiers.append(nom); @@ liste.joueurs.append(nom);
players/menage.cpp @@ tst_menage @@ etat.st_mtime > limite @@ etat.st_mtime < limite
players/raisons.cpp @@ tst_pannes tst_fiche @@ return QStringLiteral("disque plein"); @@ return QStringLiteral("erreur");
players/ecrituredurable.cpp @@ tst_fiche tst_coupures @@ ::rename(provisoire.chemin().constData(), chemin.constData()) != 0 @@ ::rename(provisoire.chemin().constData(), (chemin + "~").constData()) != 0
ui/widgetjauge.cpp @@ tst_cablage @@ kPointsScore = 48 @@ kPointsScore = 20
ui/widgetjauge.cpp @@ tst_cablage @@ police.setBold(true); @@ police.setBold(false);
ui/widgetjauge.cpp @@ tst_cablage @@ positionScore(width(), height(), @@ positionScore(width(), height() / 2,
ui/widgetjauge.cpp @@ tst_jeu tst_cablage @@ p.setPen(Qt::black); @@ p.setPen(Qt::white);
ui/couleurs.h @@ tst_jeu tst_tform1 @@ kSaut = 0xFCDAFB @@ kSaut = 0xFCDAFC
ui/couleurs.h @@ tst_jeu tst_tform1 @@ kJauge = 0xAA10AA @@ kJauge = 0xAA10AB
ui/form1ui.cpp @@ tst_tform1 @@ Edit1->setMaxLength(3); @@ Edit1->setMaxLength(4);
ui/form1ui.cpp @@ tst_tform1 tst_parcours @@ etiquette(Fini, "Label4", 46, 224 @@ etiquette(Fini, "Label4", 46, 230
ui/form1ui.cpp @@ tst_tform1 tst_jeu @@ Edit9->setReadOnly(true); @@ Edit9->setReadOnly(false);
app/tform1.cpp @@ tst_cablage @@ connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer); @@
app/tform1.cpp @@ tst_cablage @@ connect(Timer3, &QTimer::timeout, this, &TForm1::Timer3Timer); @@
app/tform1.cpp @@ tst_cablage tst_tform1 @@ connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer); @@
app/tform1.cpp @@ tst_cablage tst_parcours @@ Edit1->setEnabled(true);\n    reinitialiser(); @@ Edit1->setEnabled(true);\n    etat.dejaFaits = {};\n    etat.indexDejaFaits = 0;\n    reinitialiser();
app/tform1.cpp @@ tst_cablage tst_jeu @@ boite.exec();\n        Fini->setVisible(true); @@ Fini->setVisible(true);\n        boite.exec();
app/tform1.cpp @@ tst_cablage tst_jeu @@ boite.exec();\n        Fini->setVisible(true);\n        sauveResultat(); @@ sauveResultat();\n        boite.exec();\n        Fini->setVisible(true);
app/tform1.cpp @@ tst_cablage tst_jeu @@ raison == Qt::ActiveWindowFocusReason || raison == Qt::PopupFocusReason @@ raison == Qt::PopupFocusReason
app/tform1.cpp @@ tst_cablage tst_jeu @@ kTicsPartie = 100 @@ kTicsPartie = 99
app/tform1.cpp @@ tst_jeu tst_cablage @@ kTicsPause = 5 @@ kTicsPause = 6
app/tform1.cpp @@ tst_jeu tst_cablage @@ ++etat.points; @@ etat.points += 2;
app/tform1.cpp @@ tst_parcours @@ pas < 0 ? etat.niveau > 1 : @@ pas < 0 ? etat.niveau > 0 :
app/tform1.cpp @@ tst_parcours @@ if (Fini->isVisible())\n        return;\n    Timer2->stop(); @@ Timer2->stop();
app/tform1.cpp @@ tst_parcours tst_cablage @@ QLocale::ShortFormat @@ QLocale::LongFormat
app/tform1.cpp @@ tst_parcours tst_cablage @@ decision.niveauJoue, etat.nombreMin @@ decision.niveau, etat.nombreMin
app/tform1.cpp @@ tst_parcours @@ Label4->move(gaucheCentree(Fini->width(), Label4->width()), Label4->y()); @@
app/tform1.cpp @@ tst_parcours tst_jeu @@ if (ficheExiste(dossierEleves, etat.joueur))\n        jouer(); @@ jouer();
app/tform1.cpp @@ tst_parcours tst_cablage @@ etat.dejaSauve != 1 && @@
app/tform1.cpp @@ tst_clavier @@ boite.setEscapeButton(QMessageBox::Ok); @@
app/tform1.cpp @@ tst_tform1 @@ Form2->resize(ecran.width(), ecran.height()); @@ Form2->resize(ecran.width() / 2, ecran.height());
app/tform1.cpp @@ tst_parcours tst_cablage @@ BitBtn1->setEnabled(false);\n    etat.dejaSauve = 0; @@ etat.dejaSauve = 0;
app/programme.cpp @@ tst_tform1 tst_cablage @@ form1.lierFond(&form2); @@
app/programme.cpp @@ tst_cablage @@ [] { QCoreApplication::exit(0); } @@ [] {}
app/tform2.cpp @@ tst_tform1 @@ Button1->move(ecran.width() / 2 - 37, @@ Button1->move(ecran.width() / 2, 
bilan/classe.cpp @@ tst_bilan @@ return *a.date < *b.date; @@ return *a.date > *b.date;
bilan/classe.cpp @@ tst_bilan @@ texte[2] != u'/' @@ texte[2] != u'-'
bilan/csv.cpp @@ tst_bilan @@ return c == u'=' || c == u'+' || @@ return c == u'+' ||
bilan/csv.cpp @@ tst_bilan @@ QByteArray csv("\xEF\xBB\xBF"); @@ QByteArray csv;
bilan/html.cpp @@ tst_bilan @@ sortie += QLatin1String("&lt;"); @@ sortie += QLatin1String("<");
"""

def lancer(commande):
    return subprocess.run(commande, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)

mutants = []
for ligne in TABLE.strip().splitlines():
    fichier, tests, avant, apres = (c.strip() for c in ligne.split("@@"))
    mutants.append((fichier, tests.split(), avant.replace(r"\n", "\n"), apres.replace(r"\n", "\n")))
if filtre:
    mutants = [m for m in mutants if re.search(filtre, m[0] + " " + " ".join(m[1]))]

def essayer(cibles):
    construit = lancer(["cmake", "--build", construction, "-j2", "--target", *cibles])
    if construit.returncode != 0:
        return None, construit.stdout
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
    chemin.write_text(original.replace(avant, apres), encoding="utf-8")
    try:
        passe, sortie = essayer(tests)
    finally:
        chemin.write_text(original, encoding="utf-8")
    if passe is None:
        ratees.append(f"{titre} (ne compile pas)")
    elif passe:
        manques.append(f"{titre} [{' '.join(tests)}]")
        print(f"{numero:3} MANQUÉ  {titre}", flush=True)
    else:
        attrapes += 1
        print(f"{numero:3} attrapé {titre}", flush=True)

lancer(["cmake", "--build", construction, "-j2", "--target", *toutes])
for r in ratees:
    print("NON APPLIQUÉ", r)
print()
for m in manques:
    print("Aucun test n'a vu :", m)
print(f"{attrapes} caught, {len(manques)} missed")
sys.exit(1 if manques or ratees else 0)
PYTHON
