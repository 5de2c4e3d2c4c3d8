"""What a screen reader gets: boxes under the entry panel are not showing and Tab does not walk
them, the given numbers are read-only, registering is announced, and while playing each check,
each new question and the end of the game are announced without the focus moving."""
import sys

from bureau import Atspi, Ecoute, Jeu, attendre, echec, montre, pomper, sortie

jeu = Jeu(sys.argv[1])
ecoute = Ecoute(jeu.processus.pid, "object:state-changed:showing", "object:state-changed:focused",
                "object:property-change:accessible-name")
try:
    def touches(*noms):
        sortie("xdotool", "key", "--clearmodifiers", "--delay", "60", *noms)
        pomper(0.3)

    def taper(texte):
        sortie("xdotool", "type", "--delay", "60", texte)
        pomper(0.3)

    def focus():
        f = [o for o in jeu.objets() if o.get_state_set().contains(Atspi.StateType.FOCUSED)]
        return f[0].get_name() if f else None

    def annonces():
        """Notifications that appeared, in order."""
        return [nom for (t, nom, role, d) in ecoute.evenements
                if t.startswith("object:state-changed:showing") and d == 1 and role == "notification"]

    sortie("xdotool", "windowactivate", "--sync", str(jeu.fenetre))
    pomper(0.5)

    def caches_montres():
        """Objects reported showing inside one that is not."""
        trouves = []

        def parcourir(o, parent_montre):
            m = montre(o)
            if m and not parent_montre:
                trouves.append(f"{o.get_role_name()} « {o.get_name()} »")
            for i in range(o.get_child_count()):
                parcourir(o.get_child_at_index(i), m)

        cadre = jeu.objet(None, "frame")
        parcourir(cadre, True)
        return trouves

    if caches_montres():
        echec(f"annoncés visibles dans un parent caché : {caches_montres()}")
    for nom in ("Réponse", "Premier saut", "Nombre de départ", "Vérifier"):
        for o in jeu.objets(nom):
            if montre(o):
                echec(f"« {nom} », sous le panneau d'accueil, est annoncé comme visible")
    # Registering, with the keys.
    nouveau = jeu.objet("Nom du nouveau joueur", "text")
    nouveau.grab_focus()
    pomper(0.3)
    touches("ctrl+a")
    taper("ZOE")
    touches("Tab")
    if focus() != "Inscrire":
        echec(f"Tab depuis le nom mène à {focus()}")
    ecoute.vider()
    touches("Return")
    message = [a for a in annonces() if "ZOE" in a]
    if not message or "Qui joue" not in message[0]:
        echec(f"l'inscription n'est pas annoncée : {ecoute.evenements}")
    if focus() != "Inscrire":
        echec(f"l'annonce a déplacé le focus vers {focus()}")
    visible = jeu.objet(message[0], "notification")
    if not visible or visible.get_extents(Atspi.CoordType.SCREEN).height < 10:
        echec("le message d'inscription n'est pas écrit à l'écran")
    # One Tab from "Inscrire" reaches "Qui joue ?" without walking hidden boxes.
    ecoute.vider()
    touches("Tab")
    if focus() != "Qui joue ?":
        echec(f"Tab depuis « Inscrire » mène à {focus()}")
    passes = [nom for (t, nom, role, d) in ecoute.evenements
              if t.startswith("object:state-changed:focused") and d == 1]
    if any(n in passes for n in ("Réponse", "Premier saut", "Première dizaine", "Nombre de départ")):
        echec(f"le focus est passé par des cases cachées : {passes}")
    # Playing.
    taper("ZOE")
    touches("Tab", "Tab")
    if focus() != "Jouer":
        echec(f"focus sur {focus()} au lieu de « Jouer »")
    touches("Return")
    ecoute.vider()
    touches("Return")  # "Commencer"
    pomper(0.5)
    depart = attendre(lambda: jeu.objet("Nombre de départ", "text", visible_seulement=True), 5)
    arrivee = jeu.objet("Nombre d'arrivée", "text", visible_seulement=True)
    for o in (depart, arrivee):
        if not o.get_state_set().contains(Atspi.StateType.READ_ONLY):
            echec(f"« {o.get_name()} » n'est pas annoncé en lecture seule")
    saut = jeu.objet("Premier saut", "text", visible_seulement=True)
    if saut.get_state_set().contains(Atspi.StateType.READ_ONLY):
        echec("« Premier saut » est annoncé en lecture seule")
    d = int(depart.get_text(0, -1))
    a = int(arrivee.get_text(0, -1))
    question = f"Combien pour aller de {d} à {a} ?"
    if not any(question in x for x in annonces()):
        echec(f"la question n'est pas annoncée : {annonces()}")
    ecoute.vider()
    taper(str(a - d + 1))
    touches("Return")
    faux = [x for x in annonces() if x.startswith("Faux")]
    if not faux or "la réponse" not in faux[0]:
        echec(f"l'erreur n'est pas annoncée : {annonces()}")
    if focus() != "Réponse":
        echec(f"le focus a quitté la réponse : {focus()}")
    ecoute.vider()
    touches("ctrl+a")
    taper(str(a - d))
    touches("Return")
    pomper(1.5)
    dites = annonces()
    if not dites or not dites[0].startswith("Bravo !") or "1 point" not in dites[0]:
        echec(f"la bonne réponse n'est pas annoncée : {dites}")
    if not any(x.startswith("Combien pour aller de") for x in dites[1:]):
        echec(f"la nouvelle question n'est pas annoncée : {dites}")
    print("OK")
finally:
    jeu.arreter()
