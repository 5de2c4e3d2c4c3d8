"""The zoom of "Affichage": the window's size at each step, the step remembered by the next
start, and on a screen too small for 100 % the window fitted inside the work area by itself."""
import math
import sys

from bureau import Jeu, attendre, echec, geometrie, pomper, sortie, zone_travail

BASE = (779, 668)


def taille(f):
    return (round(BASE[0] * f + 1e-9), round(BASE[1] * f + 1e-9))


def dedans(g, zone):
    x, y, l, h = g
    zx, zy, zl, zh = zone
    return x >= zx and y >= zy and x + l <= zx + zl and y + h <= zy + zh


def ajuste(zone):
    return math.floor(min(zone[2] / BASE[0], zone[3] / BASE[1]) * 100) / 100


largeur, hauteur = (int(v) for v in sortie("xdotool", "getdisplaygeometry").split())
zone = zone_travail()
jeu = Jeu(sys.argv[1])
try:
    g = geometrie(jeu.fenetre)
    if zone[3] < BASE[1]:
        # A netbook: the fitting step, chosen by itself, the menu bar on the screen.
        if g[2:] != taille(ajuste(zone)) or not dedans(g, zone):
            echec(f"fenêtre {g} sur une zone de travail {zone}")
        print(f"petit écran : fenêtre {g} dans {zone}")
        print("OK")
        sys.exit(0)
    if g[2:] != BASE:
        echec(f"taille de départ {g[2:]}")
    for etape, f in (("Zoom 150 %", 1.5), ("Ajuster à l'écran", ajuste(zone)), ("Zoom 100 %", 1.0),
                     ("Zoom 200 %", 2.0)):
        jeu.menu("Fichier", "Affichage", etape)
        attendu = taille(f)
        if not attendre(lambda: geometrie(jeu.fenetre)[2:] == attendu, 5):
            echec(f"{etape} : fenêtre {geometrie(jeu.fenetre)}, attendue {attendu}")
        g = geometrie(jeu.fenetre)
        if f <= ajuste(zone) and not dedans(g, zone):
            echec(f"{etape} : fenêtre {g} hors de la zone de travail {zone}")
        print(f"{etape} : {g}")
    jeu.menu("Fichier", "Affichage", "Zoom 150 %")
    attendre(lambda: geometrie(jeu.fenetre)[2:] == taille(1.5), 5)
finally:
    jeu.arreter()
# The next start remembers the step.
jeu = Jeu(sys.argv[1])
try:
    pomper(0.5)
    g = geometrie(jeu.fenetre)
    if g[2:] != taille(1.5) or not dedans(g, zone):
        echec(f"au démarrage suivant : fenêtre {g}, attendue {taille(1.5)} dans {zone}")
    print("OK")
finally:
    jeu.arreter()
