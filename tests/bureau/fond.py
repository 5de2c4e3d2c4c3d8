"""The backdrop stays behind the game, whatever is clicked, and out of the taskbar and the
window switcher."""
import os
import sys

from bureau import (Jeu, attendre, echec, etat_fenetre, geometrie, pomper, propriete_racine,
                    sortie)

jeu = Jeu(sys.argv[1])
try:
    jeu.menu("Fichier", "Affichage", "Fond plein écran")
    fond = attendre(lambda: jeu.chercher("Form2"))
    if not fond:
        echec("le fond n'est pas apparu")
    pomper(0.5)
    largeur, hauteur = (int(v) for v in sortie("xdotool", "getdisplaygeometry").split())
    if geometrie(fond)[2:] != (largeur, hauteur):
        echec(f"le fond ne couvre pas l'écran : {geometrie(fond)}")

    def jeu_devant():
        pile = propriete_racine("_NET_CLIENT_LIST_STACKING")
        return jeu.fenetre in pile and fond in pile and pile.index(jeu.fenetre) > pile.index(fond)

    if not attendre(jeu_devant, 5):
        echec("le jeu n'est pas devant le fond après « Fond plein écran »")
    # Clicks on the purple area, around the game and the taskbar.
    for x, y in ((5, 5), (largeur - 5, 40), (20, hauteur // 2), (largeur // 2, 8)):
        sortie("xdotool", "mousemove", "--sync", str(x), str(y), "click", "1")
        pomper(0.6)
        if not jeu_devant():
            echec(f"un clic en {x},{y} a mis le fond devant le jeu "
                  f"({os.environ.get('BUREAU_WM')})")
    etat = etat_fenetre(fond)
    for atome in ("_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"):
        if atome not in etat and fond in propriete_racine("_NET_CLIENT_LIST"):
            echec(f"le fond n'a pas {atome} : {etat.strip()}")
    if "_NET_WM_STATE_SKIP_TASKBAR" in etat_fenetre(jeu.fenetre):
        echec("le jeu lui-même a quitté la barre des tâches")
    # The keys still go to the game.
    actif = propriete_racine("_NET_ACTIVE_WINDOW")
    if actif and actif[0] == fond:
        echec("le fond a pris le clavier")
    # "Déplaçable" takes the backdrop away.
    jeu.menu("Fichier", "Affichage", "Déplaçable")
    if not attendre(lambda: "IsUnMapped" in sortie("xwininfo", "-id", str(fond)), 5):
        echec("« Déplaçable » n'a pas caché le fond")
    print("OK")
finally:
    jeu.arreter()
