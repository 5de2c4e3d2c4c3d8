#!/usr/bin/env python3
"""Every link and picture of the Markdown pages under a folder leads to a file under that folder,
and every #anchor to a heading of the page it names (anchors as GitHub makes them from headings).
A French page and its English twin have the same sections: the same headings, level by level, in
the same order, so that neither falls behind the other.
Links that leave the folder, or name a web address, are faults: the pages are read from the
repository and from /usr/share/doc/complements/, with no network.

    liens.py DOSSIER        # every *.md under DOSSIER, build/ and .git/ left out
"""
import pathlib
import re
import sys
import unicodedata
import urllib.parse

LIEN = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(\s*<?([^)\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
CODE_EN_LIGNE = re.compile(r"`+[^`]*`+")
TITRE = re.compile(r"^ {0,3}(#{1,6})\s+(.*?)\s*#*\s*$")


def lignes_hors_code(texte):
    """(number, line) for each line outside fenced code blocks, inline code removed."""
    cloture = None
    for numero, ligne in enumerate(texte.splitlines(), 1):
        marque = re.match(r"^ {0,3}(`{3,}|~{3,})", ligne)
        if marque:
            if cloture is None:
                cloture = marque.group(1)[0] * len(marque.group(1))
            elif ligne.strip().startswith(cloture):
                cloture = None
            continue
        if cloture is None:
            yield numero, CODE_EN_LIGNE.sub("", ligne)


def ancre(titre):
    """GitHub's anchor for a heading: lower case, punctuation dropped, spaces made hyphens."""
    texte = CODE_EN_LIGNE.sub(lambda m: m.group(0).strip("`"), titre)
    texte = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", texte).lower()
    garde = "".join(c for c in texte
                    if c in " -_" or unicodedata.category(c)[0] in "LN")
    return garde.replace(" ", "-")


def ancres(page):
    vues = {}
    for _, ligne in lignes_hors_code(page.read_text(encoding="utf-8")):
        titre = TITRE.match(ligne)
        if titre:
            base = ancre(titre.group(2))
            n = vues.get(base, 0)
            vues[base] = n + 1
            yield base if n == 0 else f"{base}-{n}"


# Each French page and its English twin, from the folder's root.
JUMEAUX = [
    ("README.md", "docs/en/README.md"),
    ("docs/jouer.md", "docs/en/playing.md"),
    ("docs/enseignant.md", "docs/en/teacher.md"),
    ("docs/informatique.md", "docs/en/it.md"),
    ("docs/developpement.md", "docs/en/development.md"),
]


def niveaux(page):
    return [len(titre.group(1)) for _, ligne in lignes_hors_code(page.read_text(encoding="utf-8"))
            if (titre := TITRE.match(ligne))]


def jumeaux(racine):
    fautes = []
    for francais, anglais in JUMEAUX:
        fr, en = racine / francais, racine / anglais
        if not (fr.exists() and en.exists()):
            continue
        a, b = niveaux(fr), niveaux(en)
        if a != b:
            premier = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
            fautes.append(f"{francais} et {anglais} : sections différentes ({len(a)} titres et "
                          f"{len(b)} ; les niveaux diffèrent à partir du titre {premier + 1})")
    return fautes


def verifier(racine):
    fautes = []
    pages = sorted(p for p in racine.rglob("*.md")
                   if not {"build", ".git"} & set(p.relative_to(racine).parts))
    for page in pages:
        for numero, ligne in lignes_hors_code(page.read_text(encoding="utf-8")):
            for cible in LIEN.findall(ligne):
                ou = f"{page.relative_to(racine)}:{numero}: {cible}"
                adresse = urllib.parse.urlsplit(cible)
                if adresse.scheme or adresse.netloc:
                    fautes.append(f"{ou} : adresse hors du dossier")
                    continue
                chemin = urllib.parse.unquote(adresse.path)
                fichier = (page.parent / chemin).resolve() if chemin else page.resolve()
                if not fichier.is_relative_to(racine.resolve()):
                    fautes.append(f"{ou} : sort du dossier")
                elif not fichier.exists():
                    fautes.append(f"{ou} : fichier introuvable")
                elif adresse.fragment:
                    if fichier.suffix != ".md" or not fichier.is_file():
                        fautes.append(f"{ou} : ancre vers autre chose qu'une page")
                    elif urllib.parse.unquote(adresse.fragment) not in set(ancres(fichier)):
                        fautes.append(f"{ou} : aucun titre ne donne cette ancre")
    return pages, fautes


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    racine = pathlib.Path(sys.argv[1])
    pages, fautes = verifier(racine)
    fautes += jumeaux(racine)
    if not pages:
        print(f"ÉCHEC : aucune page Markdown sous {racine}")
        return 1
    for faute in fautes:
        print(f"ÉCHEC : {faute}")
    if fautes:
        return 1
    print(f"Liens vérifiés dans {len(pages)} pages sous {racine}.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
