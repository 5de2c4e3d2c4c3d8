#!/usr/bin/env bash
# Renders the real window offscreen into docs/entree.png and docs/jeu.png.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

installer_paquets "${PAQUETS[@]}"
configurer "$RACINE/build/release" -DCMAKE_BUILD_TYPE=Release -DCOMPLEMENTS_TESTS=OFF
cmake --build "$RACINE/build/release" --target complements-capture
brouillon="$(mktemp -d)"
trap 'rm -rf "$brouillon"' EXIT
cd "$brouillon"
QT_QPA_PLATFORM=offscreen "$RACINE/build/release/scripts/complements-capture" \
    "$RACINE/docs/entree.png" "$RACINE/docs/jeu.png"
echo "docs/entree.png et docs/jeu.png mis à jour."
