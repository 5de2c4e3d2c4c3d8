"""The built program as a pupil uses it: a name picked, one exercise answered with real keys,
the right answer worked out from the two numbers that the accessibility tree gives, then
"Quitter" from the menu. The program must end with code 0 and the record hold the game."""
import datetime
import os
import sys

from bureau import Atspi, Jeu, attendre, echec, geometrie, pomper, sortie

NOM = "LEA"
AVANT = "*_*\r\n1\r\nTes résultats :\r\n".encode()

jeu = Jeu(sys.argv[1], fiches={NOM: AVANT})
try:
    def touches(*noms):
        sortie("xdotool", "key", "--clearmodifiers", "--delay", "60", *noms)
        pomper(0.2)

    def taper(texte):
        sortie("xdotool", "type", "--delay", "60", texte)
        pomper(0.2)

    sortie("xdotool", "windowactivate", "--sync", str(jeu.fenetre))
    pomper(0.5)
    # The keys start in "Qui joue ?", its prompt selected.
    taper(NOM)
    jouer = attendre(lambda: (o := jeu.objet("Jouer", "push button")) and
                     o.get_state_set().contains(Atspi.StateType.ENABLED) and o, 5)
    if not jouer:
        echec("« Jouer » ne s'allume pas après le nom")
    # Tab to "Jouer" (through the memo), Enter; then Enter for "Commencer".
    for _ in range(10):
        focus = [o for o in jeu.objets() if o.get_state_set().contains(Atspi.StateType.FOCUSED)]
        if focus and focus[0].get_name() == "Jouer":
            break
        touches("Tab")
    touches("Return")
    pomper(0.3)
    touches("Return")
    depart = attendre(lambda: jeu.objet("Nombre de départ", "text", visible_seulement=True), 5)
    arrivee = jeu.objet("Nombre d'arrivée", "text", visible_seulement=True)
    if not depart or not arrivee:
        echec("les deux nombres ne sont pas dans l'arbre d'accessibilité")

    def nombre(o):
        return int(o.get_text(0, -1))

    d = attendre(lambda: nombre(depart) != 0 and nombre(depart), 5)
    a = nombre(arrivee)
    if not d or a <= d:
        echec(f"nombres illisibles : {d}, {a}")
    # The answer box has the keys, its "0" selected.
    taper(str(a - d))
    touches("Return")
    pomper(1.0)
    # Fichier > Quitter, with the keyboard once the menu is open.
    x, y, _, _ = geometrie(jeu.fenetre)
    sortie("xdotool", "mousemove", "--sync", str(x + 20), str(y + 9), "click", "1")
    pomper(0.5)
    touches("Up")
    touches("Return")
    try:
        code = jeu.processus.wait(20)
    except Exception:
        echec("le programme ne s'est pas arrêté après « Quitter »")
    if code != 0:
        echec(f"code de sortie {code}")
    with open(os.path.join(jeu.dossier, "Eleve", "KAVRO", NOM), "rb") as f:
        octets = f.read()
    date = datetime.date.today().strftime("%d/%m/%Y")
    attendu = AVANT + f"{date} -> Niveau 1. Nombres 20 à 59 : 1 point(s).\r\n".encode()
    if octets != attendu:
        echec(f"fiche : {octets!r}, attendu {attendu!r}")
    print("OK")
finally:
    jeu.arreter()
