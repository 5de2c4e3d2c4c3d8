#!/usr/bin/env bash
# Renders the real window offscreen into docs/entree.png and docs/jeu.png.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

installer_paquets "${PAQUETS[@]}"
configurer "$RACINE/build/release" -DCMAKE_BUILD_TYPE=Release -DCOMPLEMENTS_TESTS=OFF
cmake --build "$RACINE/build/release" --target complements-capture
brouillon="$(mktemp -d)"
trap 'rm -rf "$brouillon"' EXIT
cd "$brouillon"
# On a screen that holds the window at 100 % (the offscreen one is 800 × 600), whatever zoom the
# user running this has chosen for the game.
QT_QPA_PLATFORM="offscreen:configfile=$RACINE/tests/offscreen/ecran-1280x1024.json" \
    XDG_CONFIG_HOME="$brouillon" "$RACINE/build/release/scripts/complements-capture" \
    "$RACINE/docs/entree.png" "$RACINE/docs/jeu.png"
echo "docs/entree.png et docs/jeu.png mis à jour."
