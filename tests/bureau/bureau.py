"""What the desktop tests share: starting the game, the X server's view of its windows (xprop,
xwininfo, xdotool) and the accessibility tree (AT-SPI through GObject introspection)."""
import os
import re
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

TITRE = "Trouver la différence"


def echec(message):
    print("ECHEC: " + message, flush=True)
    sys.exit(1)


def sortie(*commande):
    return subprocess.run(commande, capture_output=True, text=True, check=False).stdout


def attendre(condition, delai=20.0, pas=0.05):
    fin = time.monotonic() + delai
    while time.monotonic() < fin:
        valeur = condition()
        if valeur:
            return valeur
        pomper(pas)
    return condition()


def pomper(duree=0.0):
    """Lets AT-SPI events arrive for `duree` seconds."""
    contexte = GLib.MainContext.default()
    fin = time.monotonic() + duree
    while True:
        while contexte.pending():
            contexte.iteration(False)
        if time.monotonic() >= fin:
            break
        time.sleep(0.01)


class Jeu:
    """The built program, started in a fresh working folder."""

    def __init__(self, binaire, fiches=None, dossier=None):
        self.dossier = dossier or tempfile.mkdtemp(dir=os.environ.get("BUREAU_TRAVAIL"))
        if fiches:
            kavro = os.path.join(self.dossier, "Eleve", "KAVRO")
            os.makedirs(kavro, exist_ok=True)
            for nom, octets in fiches.items():
                with open(os.path.join(kavro, nom), "wb") as f:
                    f.write(octets)
        self.processus = subprocess.Popen([binaire], cwd=self.dossier)
        self.fenetre = attendre(lambda: self.chercher(TITRE))
        if not self.fenetre:
            self.arreter()
            echec("la fenêtre du jeu n'est pas apparue")
        self.appli = attendre(self.application)
        if not self.appli:
            self.arreter()
            echec("le jeu n'est pas dans l'arbre d'accessibilité")

    def chercher(self, nom):
        ids = sortie("xdotool", "search", "--onlyvisible", "--pid", str(self.processus.pid),
                     "--name", nom).split()
        return int(ids[0]) if ids else None

    def application(self):
        bureau = Atspi.get_desktop(0)
        for i in range(bureau.get_child_count()):
            a = bureau.get_child_at_index(i)
            if a is not None and a.get_process_id() == self.processus.pid:
                return a
        return None

    def arreter(self):
        if self.processus.poll() is None:
            self.processus.terminate()
            try:
                self.processus.wait(10)
            except subprocess.TimeoutExpired:
                self.processus.kill()
                self.processus.wait()

    def objet(self, nom, role=None, racine=None, visible_seulement=False):
        """The first object of the tree with this name (and role)."""
        trouves = self.objets(nom, role, racine)
        if visible_seulement:
            trouves = [o for o in trouves if montre(o)]
        return trouves[0] if trouves else None

    def objets(self, nom=None, role=None, racine=None):
        resultat = []

        def parcourir(o, profondeur):
            if o is None or profondeur > 40:
                return
            try:
                if (nom is None or o.get_name() == nom) and (role is None or o.get_role_name() == role):
                    resultat.append(o)
                for i in range(o.get_child_count()):
                    parcourir(o.get_child_at_index(i), profondeur + 1)
            except GLib.Error:
                return

        parcourir(racine or self.appli, 0)
        return resultat

    def agir(self, nom, role=None):
        """Runs the first action of a named object, as a screen reader user would."""
        o = attendre(lambda: self.objet(nom, role))
        if not o:
            echec(f"« {nom} » introuvable dans l'arbre d'accessibilité")
        o.do_action(0)
        return o

    def menu(self, *chemin):
        """Chooses a menu item through the accessibility tree."""
        for nom in chemin:
            self.agir(nom)
            pomper(0.3)


def montre(o):
    return o.get_state_set().contains(Atspi.StateType.SHOWING)


def etendue(o):
    r = o.get_extents(Atspi.CoordType.SCREEN)
    return (r.x, r.y, r.width, r.height)


def geometrie(fenetre):
    """Where a window really is on the screen, as the X server says."""
    texte = sortie("xwininfo", "-id", str(fenetre))
    valeurs = {}
    for cle, motif in (("x", r"Absolute upper-left X:\s+(-?\d+)"),
                       ("y", r"Absolute upper-left Y:\s+(-?\d+)"),
                       ("l", r"Width:\s+(\d+)"), ("h", r"Height:\s+(\d+)")):
        m = re.search(motif, texte)
        valeurs[cle] = int(m.group(1)) if m else None
    return valeurs["x"], valeurs["y"], valeurs["l"], valeurs["h"]


def propriete_racine(nom):
    texte = sortie("xprop", "-root", nom)
    return [int(x, 16) for x in re.findall(r"0x[0-9a-fA-F]+", texte)]


def etat_fenetre(fenetre):
    return sortie("xprop", "-id", str(fenetre), "_NET_WM_STATE")


def zone_travail():
    texte = sortie("xprop", "-root", "_NET_WORKAREA")
    nombres = [int(x) for x in re.findall(r"-?\d+", texte.split("=", 1)[-1])]
    return tuple(nombres[:4])


class Ecoute:
    """AT-SPI events of one process, kept in arrival order."""

    def __init__(self, pid, *types):
        self.pid = pid
        self.evenements = []
        self.ecouteur = Atspi.EventListener.new(self._recevoir)
        for t in types:
            self.ecouteur.register(t)

    def _recevoir(self, evenement):
        try:
            source = evenement.source
            if source.get_process_id() != self.pid:
                return
            self.evenements.append((evenement.type, source.get_name(), source.get_role_name(),
                                    evenement.detail1))
        except GLib.Error:
            pass

    def vider(self):
        pomper(0.2)
        self.evenements = []
