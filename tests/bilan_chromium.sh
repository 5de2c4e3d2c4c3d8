#!/usr/bin/env bash
# Renders the report of the reference class in headless Chromium and fails when the page lacks
# its table or its charts, or when the browser reports any console message: the page holds no
# script, so any message means something is wrong with it.
# Usage: bilan_chromium.sh COMPLEMENTS_BILAN DATA_FOLDER    (exit 77: no chromium, test skipped)
set -euo pipefail

BILAN="$1"
DONNEES="$2"
NAVIGATEUR="$(command -v chromium || command -v chromium-browser || true)"
if [ -z "$NAVIGATEUR" ]; then
    echo "chromium n'est pas installé : test ignoré."
    exit 77
fi

TRAVAIL="$(mktemp -d)"
trap 'rm -rf "$TRAVAIL"' EXIT
# A copy: the report must never write into the folder it reads, and git keeps no empty folder.
mkdir -p "$TRAVAIL/classe"
cp -R "$DONNEES/." "$TRAVAIL/classe/"
mkdir -p "$TRAVAIL/classe/ancienne classe"

"$BILAN" "$TRAVAIL/classe" --output "$TRAVAIL/sortie" >"$TRAVAIL/resume.txt"

timeout 120 "$NAVIGATEUR" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$TRAVAIL/profil" --enable-logging=stderr --v=0 \
    --dump-dom "file://$TRAVAIL/sortie/bilan.html" >"$TRAVAIL/dom.html" 2>"$TRAVAIL/journal.txt"

echec=0
verifier() { # verifier DESCRIPTION EXPECTED ACTUAL
    if [ "$2" != "$3" ]; then
        echo "ÉCHEC : $1 : attendu $2, obtenu $3"
        echec=1
    fi
}
compter() { grep -o -- "$1" "$TRAVAIL/dom.html" | wc -l; }

verifier "tableaux" 1 "$(compter '<table>')"
verifier "lignes d'élèves" 4 "$(compter '<tr><th scope="row">')"
verifier "graphiques" 3 "$(compter '<svg ')"
verifier "courbes" 2 "$(compter '<polyline ')"
verifier "élève sans partie" 1 "$(compter 'Aucune partie enregistrée.')"
verifier "fichier non lu" 1 "$(compter '<li><strong>Noé</strong>')"
verifier "nom échappé" 3 "$(compter 'Léa &amp; Tom, "les jumeaux"</')"
if grep -E 'Uncaught|:CONSOLE' "$TRAVAIL/journal.txt"; then
    echo "ÉCHEC : la console du navigateur a signalé des messages."
    echec=1
fi
if [ "$echec" -ne 0 ]; then
    cat "$TRAVAIL/resume.txt"
    exit 1
fi
echo "La page du bilan s'affiche sans erreur : tableau, 3 graphiques."
