"""The window is where it was placed from its first frame on, so that its menus and the
"Qui joue ?" list open under their owners: checked over 20 starts."""
import os
import sys

from bureau import Jeu, attendre, echec, etendue, geometrie, pomper, sortie, zone_travail

DEPARTS = int(os.environ.get("DEPARTS", "20"))


def pres(a, b, marge=3):
    return abs(a - b) <= marge


largeur, hauteur = (int(v) for v in sortie("xdotool", "getdisplaygeometry").split())
for depart in range(1, DEPARTS + 1):
    jeu = Jeu(sys.argv[1])
    try:
        x, y, l, h = geometrie(jeu.fenetre)
        zx, zy, zl, zh = zone_travail()
        attendu_x = max(min((largeur - l) // 2, zx + zl - l), zx)
        attendu_y = max(min((hauteur - h) // 2, zy + zh - h), zy)
        if not (pres(x, attendu_x, 1) and pres(y, attendu_y, 1)):
            echec(f"départ {depart} : fenêtre en {x},{y}, attendue en {attendu_x},{attendu_y}")
        cadre = attendre(lambda: jeu.objet(None, "frame"))
        if not cadre or etendue(cadre)[:2] != (x, y):
            echec(f"départ {depart} : l'arbre d'accessibilité place la fenêtre en "
                  f"{etendue(cadre)[:2] if cadre else None}, l'écran en {x},{y}")
        for titre in ("Fichier", "Information"):
            entree = jeu.objet(titre, "menu item")
            ex, ey, el, eh = etendue(entree)
            entree.do_action(0)
            menu = attendre(lambda: jeu.objet(titre, "popup menu", visible_seulement=True), 5)
            if not menu:
                echec(f"départ {depart} : le menu « {titre} » ne s'ouvre pas")
            # Qt places the popup from where it believes the window is; the X server says
            # where the window really is.
            px, py, _, _ = etendue(menu)
            cx, cy, _, _ = etendue(cadre)
            ex, ey = x + ex - cx, y + ey - cy
            if not (pres(px, ex) and pres(py, ey + eh)):
                echec(f"départ {depart} : le menu « {titre} » (titre en {ex},{ey}) s'ouvre "
                      f"en {px},{py}")
            sortie("xdotool", "key", "Escape")
            attendre(lambda: not jeu.objet(titre, "popup menu", visible_seulement=True), 5)
        qui = jeu.objet("Qui joue ?", "combo box")
        qx, qy, ql, qh = etendue(qui)
        if not (pres(qx, x + 5 + 41, 1) and pres(qy, y + 19 + 6 + 364, 1)):
            echec(f"départ {depart} : « Qui joue ? » en {qx},{qy}")
        print(f"départ {depart} : fenêtre en {x},{y}, menus sous la barre", flush=True)
    finally:
        jeu.arreter()
print("OK")
