#!/usr/bin/env bash
# Renders the class report of the reference class (tests/fixtures/classe) in headless Chromium
# into the pictures of the README: docs/bilan.png (a wide screen), docs/bilan-telephone.png (two
# phones, 360 and 390 px wide) and docs/bilan-impression.png (the first printed A4 page).
# Usage: scripts/bilan-capture.sh [COMPLEMENTS_BILAN]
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

profils=0
navigateur() {
    profils=$((profils + 1))
    timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
        --disable-background-networking --disable-component-update --disable-sync \
        --user-data-dir="$brouillon/profil$profils" --hide-scrollbars "$@" 2>/dev/null
}

navigateur --window-size=1100,980 --screenshot="$RACINE/docs/bilan.png" \
    "file://$brouillon/sortie/bilan.html"

# A headless window is never narrower than 500 px: the phones are frames of a wider page.
cat >sortie/telephones.html <<'HTML'
<!DOCTYPE html><html><body style="margin:0;background:#d1d5db;display:flex;gap:16px;padding:16px">
<iframe src="bilan.html" style="width:360px;height:740px;border:0;background:#fff"></iframe>
<iframe src="bilan.html#eleve-1" style="width:390px;height:740px;border:0;background:#fff"></iframe>
</body></html>
HTML
navigateur --window-size=798,772 --screenshot="$RACINE/docs/bilan-telephone.png" \
    "file://$brouillon/sortie/telephones.html"

navigateur --no-pdf-header-footer --print-to-pdf="$brouillon/bilan.pdf" \
    "file://$brouillon/sortie/bilan.html" >/dev/null
pdftoppm -f 1 -l 1 -r 60 -png -singlefile "$brouillon/bilan.pdf" "$brouillon/impression"
cp "$brouillon/impression.png" "$RACINE/docs/bilan-impression.png"
echo "docs/bilan.png, docs/bilan-telephone.png et docs/bilan-impression.png mis à jour."
