#!/usr/bin/env python3
"""Counts the system calls of the headless seat that name the class folder, by phase and by
call name, from `strace -f -y` traces; run by bench/allers_retours.sh.

Every call on a class folder that lies on a school's server is a round trip to that server: a
call counts when one of its path arguments (an absolute path, or a relative one taken from the
descriptor before it) or one of its descriptors, as `-y` shows it, is the folder or lies under
it. The contents that read and write carry are not paths and are never looked at. On the share,
the calls that name the mount above the folder (the walk down to it) are counted apart: for
FUSE they are round trips too.

    allers_retours.py --poste BUILD/tests/poste --local DIR [--partage DIR --montage DIR]
                      [--parties 20,2000] [-n 5] [--traces DIR]
"""

import argparse
import collections
import datetime
import os
import posixpath
import re
import shutil
import statistics
import subprocess
import sys
import time

ELEVE = "Ana"
POINTS = "3"
VERSIONS_GARDEES = 10  # players/sauvegarde.h: a full backup folder
PHASES = ("début", "choix", "partie", "fin")

# Calls whose quoted arguments are contents or a program's arguments, not paths to look up.
CONTENUS = {
    "read", "pread64", "readv", "preadv", "preadv2", "write", "pwrite64", "writev", "pwritev",
    "pwritev2", "recvfrom", "recvmsg", "sendto", "sendmsg", "execve", "execveat", "getcwd",
}

APPEL = re.compile(r"^(\d+) +([a-z0-9_]+)\((.*)$")
CHAINE = re.compile(r'"((?:[^"\\]|\\.)*)"')
DESCRIPTEUR = re.compile(r"(?:\b\d+|AT_FDCWD)<([^>]*)>")
REPERE = re.compile(r'^\d+ +write\(2(?:<[^>]*>)?, "== (\w+)\\n"')


def sous(chemin, dossier):
    chemin = posixpath.normpath(chemin)
    return chemin == dossier or chemin.startswith(dossier + "/")


def nomme(appel, arguments, dossier):
    """Whether a call's line names `dossier` (the folder itself or anything under it)."""
    # Strings out of the way first, so that a '<' in a name cannot pass for a descriptor.
    morceaux = []
    debut = 0
    for m in CHAINE.finditer(arguments):
        morceaux.append(("texte", arguments[debut:m.start()]))
        morceaux.append(("chaine", m.group(1)))
        debut = m.end()
    morceaux.append(("texte", arguments[debut:]))
    dernier = None  # the descriptor a relative path starts from
    for sorte, valeur in morceaux:
        if sorte == "texte":
            for d in DESCRIPTEUR.finditer(valeur):
                dernier = d.group(1)
                if sous(dernier, dossier):
                    return True
        elif appel not in CONTENUS:
            if valeur.startswith("/"):
                if sous(valeur, dossier):
                    return True
            elif dernier is not None and sous(posixpath.join(dernier, valeur), dossier):
                return True
    return False


def compter(trace, dossier, montage=None):
    """{phase: Counter(call name)} for the calls naming `dossier`, and the same for the calls
    that name the mount above the folder (round trips too, outside the folder)."""
    dossier = posixpath.normpath(dossier)
    phases = {p: collections.Counter() for p in PHASES}
    dessus = collections.Counter()
    phase = PHASES[0]
    with open(trace, encoding="utf-8", errors="replace") as f:
        for ligne in f:
            repere = REPERE.match(ligne)
            if repere:
                if repere.group(1) not in PHASES:
                    sys.exit(f"repère inconnu dans {trace} : {repere.group(1)}")
                phase = repere.group(1)
                continue
            m = APPEL.match(ligne)
            if not m:
                continue  # a call resumed (counted where it began), a signal, an exit
            appel, arguments = m.group(2), m.group(3)
            if nomme(appel, arguments, dossier):
                phases[phase][appel] += 1
            elif montage and nomme(appel, arguments, posixpath.normpath(montage)):
                dessus[appel] += 1
    return phases, dessus


def ligne_resultat(jour, i):
    # The game's own line at level 1, where the seat's games of 3 points leave the level.
    return f"{jour:%d/%m/%Y} -> Niveau 1. Nombres 20 à 59 : {(i * 7) % 6} point(s)."


def octets_fiche(lignes, maintenant):
    debut = maintenant - datetime.timedelta(days=(lignes + 3) // 4)
    texte = "*_*\r\n1\r\nTes résultats :\r\n"
    for i in range(lignes):
        texte += ligne_resultat(debut + datetime.timedelta(days=i // 4), i) + "\r\n"
    return texte.encode("utf-8")


def modele(poste, racine, parties, env):
    """A class folder as the game leaves it after `parties` games of Ana: her record, and her
    backup folder full (each version the record before one game, named by the game's rule)."""
    dossier = os.path.join(racine, f"modele-{parties}")
    # The game registers Ana and makes its own hidden folders, with its own modes.
    r = subprocess.run([poste, dossier, ELEVE, "1", POINTS], env=env, capture_output=True,
                       text=True)
    if r.returncode != 0:
        sys.exit(f"poste n'a pas inscrit {ELEVE} : {r.stderr}")
    maintenant = datetime.datetime.now(datetime.timezone.utc)
    with open(os.path.join(dossier, ELEVE), "wb") as f:
        f.write(octets_fiche(parties, maintenant))
    versions = os.path.join(dossier, ".sauvegardes", ELEVE)
    for nom in os.listdir(versions):
        os.unlink(os.path.join(versions, nom))
    # Version k holds the record as it was before game k: k - 1 games.
    for k in range(max(1, parties - VERSIONS_GARDEES + 1), parties + 1):
        quand = maintenant - datetime.timedelta(hours=6 * (parties + 1 - k))
        nom = f"{k:06d}_{quand:%Y-%m-%dT%H-%M-%S}-{quand.microsecond // 1000:03d}Z"
        with open(os.path.join(versions, nom), "wb") as f:
            f.write(octets_fiche(k - 1, maintenant))
    return dossier


def copie(modele_dossier, destination):
    shutil.copytree(modele_dossier, destination, symlinks=True)
    return destination


def lancer(poste, dossier, env, trace=None):
    commande = [poste, dossier, ELEVE, "1", POINTS]
    if trace:
        commande = ["strace", "-f", "-y", "-s", "4096", "-o", trace] + commande
    debut = time.monotonic()
    r = subprocess.run(commande, env=env, capture_output=True, text=True)
    duree = time.monotonic() - debut
    if r.returncode != 0:
        sys.exit(f"poste a échoué sur {dossier} ({r.returncode}) : {r.stderr}")
    return duree


def principaux(compteur, combien=5):
    return ", ".join(f"{n} {a}" for a, n in compteur.most_common(combien))


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--poste", required=True)
    p.add_argument("--local", required=True, help="a scratch folder on a local disk")
    p.add_argument("--partage", help="a scratch folder on the mounted share")
    p.add_argument("--montage", help="the mount point of the share")
    p.add_argument("--parties", default="20,2000")
    p.add_argument("-n", type=int, default=5, help="timed runs of each case")
    p.add_argument("--traces", help="keep the traces in this folder")
    a = p.parse_args()

    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", LC_ALL="fr_FR.UTF-8",
               LANG="fr_FR.UTF-8")
    env_reperes = dict(env, COMPLEMENTS_REPERES="1")
    traces = a.traces or os.path.join(a.local, "traces")
    os.makedirs(traces, exist_ok=True)
    lieux = [("local", a.local)]
    if a.partage:
        lieux.append(("share", a.partage))

    resultats = []
    for parties in [int(x) for x in a.parties.split(",")]:
        modele_dossier = modele(a.poste, os.path.join(a.local, "modeles"), parties, env)
        for lieu, racine in lieux:
            cas = f"{lieu}, {parties:,} games"
            # Each run on a fresh copy: a run adds a game and a backup, and drops the oldest.
            dossier = copie(modele_dossier, os.path.join(racine, f"trace-{parties}"))
            trace = os.path.join(traces, f"{lieu}-{parties}.strace")
            lancer(a.poste, dossier, env_reperes, trace)
            phases, dessus = compter(trace, dossier, a.montage if lieu == "share" else None)
            # All copied before any is timed, so that no run shares the server with a copy.
            dossiers = [copie(modele_dossier, os.path.join(racine, f"run-{parties}-{i}"))
                        for i in range(a.n)]
            durees = [lancer(a.poste, d, env) for d in dossiers]
            resultats.append((cas, phases, dessus, durees))
            print(f"{cas}: {sum(sum(c.values()) for c in phases.values())} calls", flush=True)

    print()
    print("| case | phase | calls naming the folder | most frequent |")
    print("|---|---|---:|---|")
    for cas, phases, dessus, _ in resultats:
        tout = sum(phases.values(), collections.Counter())
        print(f"| {cas} | whole run | **{sum(tout.values())}** | {principaux(tout)} |")
        for phase in PHASES:
            c = phases[phase]
            print(f"| | {phase} | {sum(c.values())} | {principaux(c, 4)} |")
        if dessus:
            print(f"| | (on the mount, above the folder) | {sum(dessus.values())} | "
                  f"{principaux(dessus, 4)} |")

    print()
    noms = collections.Counter()
    totaux = []
    for _, phases, _, _ in resultats:
        tout = sum(phases.values(), collections.Counter())
        totaux.append(tout)
        noms.update(tout)
    print("| call, whole run | " + " | ".join(cas for cas, *_ in resultats) + " |")
    print("|---|" + "---:|" * len(resultats))
    for nom, _ in noms.most_common():
        print(f"| `{nom}` | " + " | ".join(str(t[nom]) for t in totaux) + " |")

    print()
    print(f"| case | whole run, wall clock, median of {a.n} (min – max) |")
    print("|---|---:|")
    for cas, _, _, durees in resultats:
        if durees:
            print(f"| {cas} | {statistics.median(durees) * 1000:.0f} ms "
                  f"({min(durees) * 1000:.0f} – {max(durees) * 1000:.0f}) |")
    print(f"\nTraces: {traces}")


if __name__ == "__main__":
    main()
