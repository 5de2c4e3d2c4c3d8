#!/usr/bin/env bash
# Renders the class report of the reference class (tests/fixtures/classe) in headless Chromium
# into docs/bilan.png. Usage: scripts/bilan-capture.sh [COMPLEMENTS_BILAN]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

installer_paquets "${PAQUETS[@]}"
installer_locale_fr
installer_chromium
BILAN="${1:-}"
if [ -z "$BILAN" ]; then
    configurer "$RACINE/build/release" -DCMAKE_BUILD_TYPE=Release -DCOMPLEMENTS_TESTS=OFF
    cmake --build "$RACINE/build/release" --target complements-bilan
    BILAN="$RACINE/build/release/bilan/complements-bilan"
fi
brouillon="$(mktemp -d)"
trap 'rm -rf "$brouillon"' EXIT
# Run where a game would run, so that the page names the usual ./Eleve/KAVRO/.
cp -R "$RACINE/tests/fixtures/classe/Eleve" "$brouillon/"
cd "$brouillon"
LC_ALL=fr_FR.UTF-8 "$BILAN" --output sortie >/dev/null
timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$brouillon/profil" --hide-scrollbars --window-size=1100,980 \
    --screenshot="$RACINE/docs/bilan.png" "file://$brouillon/sortie/bilan.html" 2>/dev/null
echo "docs/bilan.png mis à jour."
