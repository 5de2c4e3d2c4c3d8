#!/usr/bin/env python3
"""A whole class on one data folder: seats that are real processes of the game, pupils picked at
random so that seats collide, seats killed and started again, a teacher editing records, a file
server that goes away, a record frozen by the teacher. At the end, a reader of its own (it shares
no code with the game) checks that no game was lost, no record torn, no teacher's edit lost, and
that no pupil was kept out longer than the stale-lock limit.

    charge.py --poste BUILD/tests/poste --dossier /mnt/classe/CE1 [--postes 30] [--parties 10000]

Prints the figures and exits non-zero when a check fails. tests/classe/charge.sh runs it on a
real SMB share and on a local folder.
"""

import argparse
import datetime
import hashlib
import json
import os
import random
import re
import signal
import statistics
import subprocess
import sys
import time

ELEVES = [
    "Ana", "Léo", "Zoé", "Noé", "Inès", "Hugo", "Chloé", "Jules", "Lina", "Théo",
    "Maël", "Jade", "Louis", "Rose", "Adam", "Léna", "Gabriel", "Éva", "Raphaël", "Mia",
    "Arthur", "Lou", "Paul", "Alice", "Nathan", "Anaïs", "Tom", "Emma", "Sacha", "Nina",
    "Yanis", "Manon", "Enzo", "Clara", "Timéo", "Juliette", "Ethan", "Sarah", "Axel", "Margaux",
]
MARQUEUR = "*_*"
ENTETE = "Tes résultats :"
LIGNE = re.compile(r"^(\d\d/\d\d/\d{4}) -> Niveau (\d+)\. Nombres (\d+) à (\d+) : (\d+) point\(s\)\.$")
NOTE = re.compile(r"^Note : maîtresse n°(\d+)$")
DEBUT_DATES = datetime.date(2000, 1, 1)
VERROU_PERIME_S = 300


def date_de(ident):
    """Each game's date is its own, so that a result line names its game."""
    return (DEBUT_DATES + datetime.timedelta(days=ident)).strftime("%d/%m/%Y")


class Poste:
    def __init__(self, args, numero, quota):
        self.args = args
        self.numero = numero
        self.nom = "poste%02d" % numero
        self.journal = os.path.join(args.travail, self.nom + ".journal")
        self.maison = os.path.join(args.travail, self.nom + ".donnees")
        os.makedirs(self.maison, exist_ok=True)
        self.quota = quota
        self.processus = None
        self.relance_a = 0.0
        self.morts = 0
        self.lu = 0
        self.finies = 0
        self.dernier_id = None
        self.tenue = None  # the pupil picked and not yet finished with

    def lignes_nouvelles(self):
        if not os.path.exists(self.journal):
            return []
        with open(self.journal, "rb") as f:
            f.seek(self.lu)
            donnees = f.read()
        fin = donnees.rfind(b"\n")
        if fin < 0:
            return []
        self.lu += fin + 1
        return donnees[: fin + 1].decode("utf-8").splitlines()

    def prochain_id(self):
        if self.dernier_id is None:
            return self.numero
        return self.dernier_id + self.args.postes

    def demarrer(self):
        reste = self.quota - self.finies
        if reste <= 0:
            return
        commande = [
            self.args.poste, "--dossier", self.args.dossier, "--journal", self.journal,
            "--eleves", ",".join(ELEVES[: self.args.eleves]),
            "--premier", str(self.prochain_id()), "--pas", str(self.args.postes),
            "--parties", str(reste), "--graine", str(self.numero * 7919 + self.morts),
        ]
        env = dict(os.environ, XDG_DATA_HOME=self.maison, QT_QPA_PLATFORM="offscreen",
                   LC_ALL="fr_FR.UTF-8", LANG="fr_FR.UTF-8")
        if self.tenue:
            commande += ["--reprendre", self.tenue]
        if self.args.uts:
            commande = ["unshare", "--uts", "sh", "-c",
                        'hostname "$0" && exec "$@"', self.nom] + commande
        self.processus = subprocess.Popen(commande, env=env, stdout=subprocess.DEVNULL,
                                          stderr=open(self.journal + ".err", "ab"))

    def vivant(self):
        return self.processus is not None and self.processus.poll() is None

    def tuer(self):
        if self.vivant():
            self.processus.send_signal(signal.SIGKILL)
            self.processus.wait()
            self.morts += 1
            return True
        return False


class Maitresse:
    """Edits records with complements-classe, at any moment: a pupil at a seat included, whom the
    program waits for (--attendre) while the seats go on playing. One edit at a time, in the
    background: its level, then its note."""

    def __init__(self, args):
        self.args = args
        self.numero = 0
        self.retouches = []  # (pupil, note number, level): both commands done
        self.niveaux = []    # (pupil, level), in the order the levels were set
        self.ratees = 0
        self.pendant_jeu = 0  # edits started while a seat held the pupil
        self.en_cours = None  # (pupil, note number, level, step, process)
        self.maison = os.path.join(args.travail, "maitresse.donnees")
        os.makedirs(self.maison, exist_ok=True)

    def lancer(self, commande):
        env = dict(os.environ, XDG_DATA_HOME=self.maison, LC_ALL="fr_FR.UTF-8",
                   LANG="fr_FR.UTF-8")
        return subprocess.Popen(
            [self.args.classe, "--dossier", self.args.dossier, "--attendre", "120"] + commande,
            env=env, stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(self.args.travail, "maitresse.err"), "ab"))

    def occupee(self):
        return self.en_cours is not None

    def retoucher(self, nom, gelee, tenus):
        """Starts an edit of `nom`; False when it cannot start (a frozen record: the program
        refuses it, rightly). `tenus`: the pupils the seats say they hold now."""
        if nom == gelee or self.occupee():
            return False
        if nom in tenus:
            self.pendant_jeu += 1
        self.numero += 1
        niveau = random.randint(1, 8)
        self.en_cours = (nom, self.numero, niveau, "niveau",
                         self.lancer(["niveau", nom, str(niveau)]))
        return True

    def suivre(self):
        """Looks at the edit under way; True when one just ended."""
        if self.en_cours is None:
            return False
        nom, numero, niveau, etape, processus = self.en_cours
        code = processus.poll()
        if code is None:
            return False
        if code != 0:
            # Refused (the server away, a seat gone for longer than the wait): nothing written,
            # so nothing to find.
            self.ratees += 1
            self.en_cours = None
            return True
        if etape == "niveau":
            self.niveaux.append((nom, niveau))
            self.en_cours = (nom, numero, niveau, "note",
                             self.lancer(["note", nom, "maîtresse n°%d" % numero]))
            return False
        self.retouches.append((nom, numero, niveau))
        with open(os.path.join(self.args.travail, "maitresse.journal"), "a") as journal:
            journal.write("%s\t%d\t%d\t%.3f\n" % (nom, numero, niveau, time.time()))
        self.en_cours = None
        return True

    def finir(self):
        if self.en_cours is not None:
            self.en_cours[4].wait()
            while self.en_cours is not None:
                self.suivre()
                if self.en_cours is not None:
                    self.en_cours[4].wait()


def lire_journaux(postes):
    evenements = {}
    attentes = []
    latences = []
    refus_max = 0.0
    reste_max = -1
    # The longest wait on one lock that nobody touched: its time left never went up. A lock that
    # is let go and taken by another seat, or touched by its living seat, starts a new wait.
    un_verrou_max = 0.0
    for poste in postes:
        if not os.path.exists(poste.journal):
            continue
        attendue, depuis, reste_avant = None, 0.0, -1
        with open(poste.journal, encoding="utf-8") as f:
            for ligne in f:
                morceaux = ligne.rstrip("\n").split("\t")
                genre = morceaux[0]
                if genre == "debut":
                    ident = int(morceaux[1])
                    evenements[ident] = {"nom": morceaux[2], "fin": None, "points": int(morceaux[3])}
                elif genre == "fin":
                    ident = int(morceaux[1])
                    evenements[ident]["fin"] = morceaux[4]
                elif genre == "charge":
                    latences.append(float(morceaux[3]))
                    attentes.append(float(morceaux[4]))
                elif genre == "refus":
                    secondes, reste = float(morceaux[3]), int(morceaux[4])
                    refus_max = max(refus_max, secondes)
                    reste_max = max(reste_max, reste)
                    if morceaux[1] != attendue or reste > reste_avant:
                        attendue, depuis = morceaux[1], secondes
                    reste_avant = reste
                    un_verrou_max = max(un_verrou_max, secondes - depuis)
    return evenements, attentes, latences, refus_max, reste_max, un_verrou_max


def lire_fiche(chemin, nom, defauts):
    with open(chemin, "rb") as f:
        octets = f.read()
    if not octets.endswith(b"\r\n"):
        defauts.append("%s : la fiche ne finit pas par CR LF" % nom)
    try:
        texte = octets.decode("utf-8")
    except UnicodeDecodeError:
        defauts.append("%s : la fiche n'est pas en UTF-8" % nom)
        return None, []
    lignes = texte.split("\r\n")
    if lignes and lignes[-1] == "":
        lignes.pop()
    if len(lignes) < 3 or lignes[0] != MARQUEUR or not lignes[1].isdigit() or lignes[2] != ENTETE:
        defauts.append("%s : la fiche est déchirée (en-tête %r)" % (nom, lignes[:3]))
        return None, []
    for ligne in lignes[3:]:
        if not LIGNE.match(ligne) and not NOTE.match(ligne):
            defauts.append("%s : ligne inattendue %r" % (nom, ligne))
    return int(lignes[1]), lignes[3:]


def journaux_en_attente(racines):
    """Every journal of pending results: in the class folder and on each seat."""
    for racine in racines:
        for dossier, _, fichiers in os.walk(racine):
            if os.path.basename(dossier) not in ("en-attente", ".en-attente"):
                continue
            for fichier in fichiers:
                yield os.path.join(dossier, fichier)


def verifier(args, postes, maitresse):
    defauts = []
    evenements, attentes, latences, refus_max, reste_max, un_verrou_max = lire_journaux(postes)
    vues = {}  # date -> list of (where, pupil, points)
    notes = {}
    niveaux = {}
    for nom in ELEVES[: args.eleves]:
        niveau, lignes = lire_fiche(os.path.join(args.dossier, nom), nom, defauts)
        niveaux[nom] = niveau
        for ligne in lignes:
            m = LIGNE.match(ligne)
            if m:
                vues.setdefault(m.group(1), []).append(("fiche", nom, int(m.group(5))))
            n = NOTE.match(ligne)
            if n:
                notes.setdefault(int(n.group(1)), []).append(nom)
    en_attente = 0
    for chemin in journaux_en_attente([args.dossier] + [p.maison for p in postes]):
        with open(chemin, "rb") as f:
            lignes = f.read().decode("utf-8").split("\r\n")
        # A first line "<name> TAB TAB ajout <games> <bytes> <sha256>": a seat stopped while
        # adding those first games to the record; they are in it when its history (the bytes
        # after the level line) begins with those bytes.
        marque = re.match(r"[^\t]*\t\tajout (\d+) (\d+) ([0-9a-f]{64})$", lignes[0])
        if marque:
            lignes.pop(0)
            parties, taille, empreinte = int(marque.group(1)), int(marque.group(2)), marque.group(3)
            fiche = os.path.join(args.dossier, os.path.basename(chemin))
            with open(fiche, "rb") as f:
                octets = f.read()
            debut = octets.find(b"\r\n", octets.find(b"\r\n") + 2) + 2
            historique = octets[debut:]
            if len(historique) >= taille and \
                    hashlib.sha256(historique[:taille]).hexdigest() == empreinte:
                del lignes[:parties]
        for ligne in lignes:
            if not ligne:
                continue
            nom, _, resultat = ligne.partition("\t")
            m = LIGNE.match(resultat)
            if not m:
                defauts.append("journal %s : ligne inattendue %r" % (chemin, ligne))
                continue
            vues.setdefault(m.group(1), []).append(("attente", nom, int(m.group(5))))
            en_attente += 1

    enregistrees = 0
    perdues = 0
    for ident, ev in sorted(evenements.items()):
        ou = vues.pop(date_de(ident), [])
        if len(ou) > 1:
            defauts.append("partie %d de %s : %d fois (%s)" % (ident, ev["nom"], len(ou), ou))
        for lieu, nom, points in ou:
            # A game whose clock ran out before the seat scored all its points (a machine at its
            # limit) is recorded with the points scored by then.
            coupee = ev["fin"] in (None, "inachevee") and points <= ev["points"]
            if nom != ev["nom"] or (points != ev["points"] and not coupee):
                defauts.append("partie %d : chez %s avec %d points, jouée par %s avec %d" %
                               (ident, nom, points, ev["nom"], ev["points"]))
        if ev["fin"] is None:
            continue  # its seat was killed during it: recorded at most once
        if not ou:
            perdues += 1
            defauts.append("partie %d de %s perdue (le poste a dit %s)" % (ident, ev["nom"], ev["fin"]))
        elif ou[0][0] == "fiche":
            enregistrees += 1
    for date, ou in vues.items():
        defauts.append("partie du %s que nul poste n'a jouée : %s" % (date, ou))

    for nom, numero, _ in maitresse.retouches:
        if notes.get(numero) != [nom]:
            defauts.append("retouche n°%d de %s : trouvée chez %s" % (numero, nom, notes.get(numero)))
    dernier = {}
    for nom, niveau in maitresse.niveaux:
        dernier[nom] = niveau
    for nom, niveau in dernier.items():
        if niveaux.get(nom) is not None and niveaux[nom] != niveau:
            defauts.append("%s : niveau %s, la maîtresse avait mis %d" % (nom, niveaux[nom], niveau))
    if un_verrou_max > VERROU_PERIME_S + 10:
        defauts.append("un élève a attendu %.0f s un verrou que nul poste ne touchait, plus que la "
                       "limite d'un verrou abandonné" % un_verrou_max)
    if reste_max > VERROU_PERIME_S:
        defauts.append("un verrou devait retenir un élève encore %d s" % reste_max)

    def centile(valeurs, q):
        if not valeurs:
            return float("nan")
        valeurs = sorted(valeurs)
        return valeurs[min(len(valeurs) - 1, int(q * len(valeurs)))]

    figures = {
        "dossier": args.dossier,
        "postes": args.postes,
        "parties_jouees": sum(1 for e in evenements.values() if e["fin"] is not None),
        "parties_enregistrees": enregistrees,
        "parties_en_attente": en_attente,
        "parties_perdues": perdues,
        "parties_interrompues": sum(1 for e in evenements.values() if e["fin"] is None),
        "postes_tues": sum(p.morts for p in postes),
        "retouches": len(maitresse.retouches),
        "retouches_sur_un_eleve_en_jeu": maitresse.pendant_jeu,
        "retouches_refusees": maitresse.ratees,
        "attente_max_s": round(max(attentes, default=0) / 1000, 1),
        "refus_max_s": round(refus_max, 1),
        "refus_un_verrou_max_s": round(un_verrou_max, 1),
        "reste_verrou_max_s": reste_max,
        "chargement_median_ms": round(statistics.median(latences), 1) if latences else None,
        "chargement_p95_ms": round(centile(latences, 0.95), 1),
        "defauts": len(defauts),
    }
    return figures, defauts


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--poste", required=True, help="the headless seat program")
    p.add_argument("--classe", required=True, help="the teacher's program, complements-classe")
    p.add_argument("--dossier", required=True, help="the class folder (created if missing)")
    p.add_argument("--travail", required=True, help="a folder for the seats' journals")
    p.add_argument("--postes", type=int, default=30)
    p.add_argument("--eleves", type=int, default=40)
    p.add_argument("--parties", type=int, default=10000)
    p.add_argument("--tueries", type=int, default=100)
    p.add_argument("--retouches", type=int, default=200)
    p.add_argument("--pannes", type=int, default=2, help="file server stops")
    p.add_argument("--duree-panne", type=float, default=30.0)
    p.add_argument("--arreter", default="", help="command that stops the file server")
    p.add_argument("--relancer", default="", help="command that starts it again")
    p.add_argument("--uts", action="store_true", help="each seat its own host name")
    p.add_argument("--figures", default="", help="where to write the figures (JSON)")
    p.add_argument("--limite", type=float, default=3600.0, help="seconds before giving up")
    args = p.parse_args()
    random.seed(20261215)
    os.makedirs(args.dossier, exist_ok=True)
    os.makedirs(args.travail, exist_ok=True)
    args.dossier = args.dossier.rstrip("/") + "/"
    for nom in ELEVES[: args.eleves]:
        with open(os.path.join(args.dossier, nom), "wb") as f:
            f.write(("%s\r\n1\r\n%s\r\n" % (MARQUEUR, ENTETE)).encode("utf-8"))

    quota = [args.parties // args.postes + (1 if i < args.parties % args.postes else 0)
             for i in range(args.postes)]
    postes = [Poste(args, i, quota[i]) for i in range(args.postes)]
    maitresse = Maitresse(args)
    for poste in postes:
        poste.demarrer()

    # Faults at fixed points of the run's progress, so that every run meets them all.
    pas_tuer = max(1, args.parties // (args.tueries + 1))
    pas_retouche = max(1, args.parties // (args.retouches + 1))
    pannes = [args.parties * (k + 1) // (args.pannes + 2) for k in range(args.pannes)]
    gel = (args.parties // 5, args.parties // 2)
    gelee = ELEVES[args.eleves - 1]
    prochaine_tuerie = pas_tuer
    prochaine_retouche = pas_retouche
    panne_jusqua = 0.0
    gele = False
    debut = time.monotonic()
    while True:
        maintenant = time.monotonic()
        for poste in postes:
            for ligne in poste.lignes_nouvelles():
                morceaux = ligne.split("\t")
                if morceaux[0] in ("choix", "fin"):
                    poste.dernier_id = int(morceaux[1])
                if morceaux[0] == "choix":
                    poste.tenue = morceaux[2]
                if morceaux[0] == "libere":
                    poste.tenue = None
                if morceaux[0] == "fin":
                    poste.finies += 1
            if not poste.vivant() and poste.finies < poste.quota:
                if poste.processus is not None and poste.relance_a == 0.0:
                    poste.relance_a = maintenant + random.uniform(0.2, 2.0)
                if poste.processus is None or maintenant >= poste.relance_a:
                    poste.relance_a = 0.0
                    poste.demarrer()
        finies = sum(p.finies for p in postes)
        if finies >= args.parties and not any(p.vivant() for p in postes):
            break
        if maintenant - debut > args.limite:
            print("ÉCHEC : la charge n'a pas fini en %.0f s" % args.limite, file=sys.stderr)
            for poste in postes:
                poste.tuer()
            break
        if finies >= prochaine_tuerie and sum(p.morts for p in postes) < args.tueries:
            vivants = [p for p in postes if p.vivant()]
            if vivants:
                random.choice(vivants).tuer()
            prochaine_tuerie += pas_tuer
        maitresse.suivre()
        if finies >= prochaine_retouche and len(maitresse.retouches) < args.retouches:
            # Any pupil, one at a seat included; another at the next turn when the record is
            # frozen or an edit is still under way.
            if panne_jusqua == 0.0 and maitresse.retoucher(
                random.choice(ELEVES[: args.eleves]), gelee if gele else None,
                {p.tenue for p in postes if p.vivant()}
            ):
                prochaine_retouche += pas_retouche
        if pannes and finies >= pannes[0] and args.arreter:
            pannes.pop(0)
            subprocess.run(["bash", "-c", args.arreter], check=False)
            panne_jusqua = maintenant + args.duree_panne
        if panne_jusqua and maintenant >= panne_jusqua:
            subprocess.run(["bash", "-c", args.relancer], check=True)
            panne_jusqua = 0.0
        # Just after the server comes back, the mount answers with errors for a moment: the
        # teacher tries again on the next turn.
        try:
            if not gele and gel[0] <= finies < gel[1] and panne_jusqua == 0.0:
                os.chmod(os.path.join(args.dossier, gelee), 0o444)
                gele = True
            if gele and finies >= gel[1] and panne_jusqua == 0.0:
                os.chmod(os.path.join(args.dossier, gelee), 0o644)
                gele = False
        except OSError:
            pass
        time.sleep(0.05)
    if panne_jusqua:
        subprocess.run(["bash", "-c", args.relancer], check=True)
    maitresse.finir()
    # Let the mount settle before the teacher unfreezes the record and the reader checks.
    for _ in range(60):
        try:
            os.listdir(args.dossier)
            if gele:
                os.chmod(os.path.join(args.dossier, gelee), 0o644)
            break
        except OSError:
            time.sleep(1)

    figures, defauts = verifier(args, postes, maitresse)
    figures["duree_s"] = round(time.monotonic() - debut, 1)
    for defaut in defauts:
        print("DÉFAUT : " + defaut, file=sys.stderr)
    print(json.dumps(figures, ensure_ascii=False, indent=1))
    if args.figures:
        with open(args.figures, "w", encoding="utf-8") as f:
            json.dump(figures, f, ensure_ascii=False, indent=1)
    return 1 if defauts else 0


if __name__ == "__main__":
    sys.exit(main())
