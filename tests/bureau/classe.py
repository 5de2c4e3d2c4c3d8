"""The teacher's window, the built program on a real desktop: started with no command it opens
"La classe" on the game's class folder, reachable by a screen reader; a pupil is found, chosen
and her level changed with the keyboard only, through the menu and the dialog, and her record
says so."""
import os
import sys

import bureau
from bureau import Jeu, attendre, echec, pomper, sortie

bureau.TITRE = "La classe"
ENTETE = "*_*\r\n{}\r\nTes résultats :\r\n"

jeu = Jeu(sys.argv[1], {"Ana": ENTETE.format(2).encode(), "Bob": ENTETE.format(1).encode()})
fiche = os.path.join(jeu.dossier, "Eleve", "KAVRO", "Ana")


def niveau():
    with open(fiche, "rb") as f:
        return f.read().split(b"\r\n")[1]


def champs_entiers():
    return [o for o in jeu.objets() if o.get_role_name() == "spin button"]


try:
    def touches(*noms):
        sortie("xdotool", "key", "--clearmodifiers", "--delay", "80", *noms)
        pomper(0.4)

    sortie("xdotool", "windowactivate", "--sync", str(jeu.fenetre))
    pomper(0.5)
    if not attendre(lambda: jeu.objet("Élèves de la classe", "table")):
        echec("la liste des élèves n'est pas dans l'arbre d'accessibilité")
    if not attendre(lambda: jeu.objet("Ana")):
        echec("la ligne d'Ana n'est pas lue")
    # The search box has the focus: her name, then the list, Space chooses her row.
    sortie("xdotool", "type", "--delay", "80", "Ana")
    touches("Tab", "space")
    if not attendre(lambda: jeu.objet("Changer le niveau…", "menu item").get_state_set().contains(
            bureau.Atspi.StateType.ENABLED)):
        echec("choisie au clavier, Ana ne rend pas « Changer le niveau… » possible")
    # The menu Élève (Alt+L), its item "Changer le niveau…" (N), the level, Enter.
    touches("alt+l")
    touches("n")
    if not attendre(champs_entiers):
        echec("le dialogue du niveau ne s'est pas ouvert")
    touches("ctrl+a", "5", "Return")
    if attendre(lambda: niveau() == b"5") is not True:
        echec(f"le niveau d'Ana est {niveau()!r}, pas 5")
    print("OK : niveau changé au clavier dans la fenêtre de l'enseignant")
finally:
    jeu.arreter()
