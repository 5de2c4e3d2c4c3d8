#!/usr/bin/env bash
# Installs the manual pages into a throw-away prefix with `cmake --install`, then renders each
# manual page with man -l: the French and English pages of both programs must be where man
# looks for them, render without a single groff warning, carry a name line that whatis can
# index, and document every option that complements-bilan --help and complements-classe --help
# list, and every command of complements-classe.
# Usage: manuel.sh BUILD_FOLDER COMPLEMENTS_BILAN COMPLEMENTS_CLASSE
set -euo pipefail

CONSTRUCTION="$1"
BILAN="$2"
CLASSE="$3"
TRAVAIL="$(mktemp -d)"
trap 'rm -rf "$TRAVAIL"' EXIT

cmake --install "$CONSTRUCTION" --prefix "$TRAVAIL/usr" --component manuel >"$TRAVAIL/installation.txt"

echec=0
erreur() {
    echo "ÉCHEC : $*"
    echec=1
}

# page LANGUE FICHIER TITRES... : the page renders cleanly and shows these section titles; its
# text is left in the file named by RENDU (empty when the page is missing).
page() {
    local langue="$1" fichier="$TRAVAIL/usr/share/man/$2"
    shift 2
    RENDU=""
    if [ ! -s "$fichier" ]; then
        erreur "page absente : share/man/${fichier#"$TRAVAIL/usr/share/man/"}"
        return
    fi
    local texte="$TRAVAIL/$(basename "$fichier").$langue.txt"
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$fichier" >"$texte" 2>"$texte.err" ||
        erreur "man -l échoue sur $fichier"
    if [ -s "$texte.err" ]; then
        erreur "avertissements de groff pour $fichier :"
        cat "$texte.err"
    fi
    for titre in "$@"; do
        grep -q "^$titre\$" "$texte" || erreur "$fichier : pas de section « $titre »"
    done
    # What whatis and apropos index: "name - summary".
    lexgrog "$fichier" | grep -Eq ': "complements(-bilan|-classe)? - .+"$' ||
        erreur "$fichier : ligne de nom illisible pour whatis ($(lexgrog "$fichier" 2>&1))"
    RENDU="$texte"
}

# contient TEXTE_RENDU MOT... : every word appears in the rendered page.
contient() {
    local texte="$1"
    shift
    for mot in "$@"; do
        grep -qF -- "$mot" "$texte" || erreur "$(basename "$texte") ne mentionne pas $mot"
    done
}

options_bilan=$("$BILAN" --help | grep -oE -- '--[a-z]+' | sort -u)
[ -n "$options_bilan" ] || erreur "complements-bilan --help ne liste aucune option"
commun_jeu=(--dossier --help --version /etc/xdg/complements/complements.conf ./Eleve/KAVRO/
    "complements-bilan(1)" GPL-3.0-or-later)
commun_bilan=($options_bilan bilan.html bilan.csv /etc/xdg/complements/complements.conf
    ./Eleve/KAVRO/ "complements(6)" GPL-3.0-or-later)

page fr fr/man6/complements.6.gz NOM SYNOPSIS DESCRIPTION OPTIONS FICHIERS "VOIR AUSSI"
[ -z "$RENDU" ] || contient "$RENDU" "${commun_jeu[@]}"
page en man6/complements.6.gz NAME SYNOPSIS DESCRIPTION OPTIONS FILES "SEE ALSO"
[ -z "$RENDU" ] || contient "$RENDU" "${commun_jeu[@]}"
page fr fr/man1/complements-bilan.1.gz NOM SYNOPSIS DESCRIPTION OPTIONS "CODE DE RETOUR" FICHIERS \
    "VOIR AUSSI"
[ -z "$RENDU" ] || contient "$RENDU" "${commun_bilan[@]}"
page en man1/complements-bilan.1.gz NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES "SEE ALSO"
[ -z "$RENDU" ] || contient "$RENDU" "${commun_bilan[@]}"

options_classe=$("$CLASSE" --help | grep -oE -- '--[a-z]+' | sort -u)
[ -n "$options_classe" ] || erreur "complements-classe --help ne liste aucune option"
commun_classe=($options_classe niveau note versions restaurer liberer geler degeler inscrire
    archiver desarchiver preparer .archives /etc/xdg/complements/complements.conf ./Eleve/KAVRO/
    "complements(6)" GPL-3.0-or-later)
page fr fr/man1/complements-classe.1.gz NOM SYNOPSIS DESCRIPTION COMMANDES OPTIONS \
    "CODE DE RETOUR" FICHIERS "VOIR AUSSI"
[ -z "$RENDU" ] || contient "$RENDU" "${commun_classe[@]}"
page en man1/complements-classe.1.gz NAME SYNOPSIS DESCRIPTION COMMANDS OPTIONS "EXIT STATUS" \
    FILES "SEE ALSO"
[ -z "$RENDU" ] || contient "$RENDU" "${commun_classe[@]}"

[ "$echec" -eq 0 ] || exit 1
echo "Pages de manuel installées et lisibles : complements(6), complements-bilan(1) et complements-classe(1), en français et en anglais."
