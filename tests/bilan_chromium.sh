#!/usr/bin/env bash
# Renders the report of the reference class in headless Chromium and fails when the page lacks
# its table or its charts, or when the browser reports any console message: the page holds no
# script, so any message means something is wrong with it. Then measures the page at phone,
# tablet and desktop widths (nothing may run off the right edge; charts fill their cards), looks
# at the phone's picture for the shade that says the table goes on to the right, and prints the
# report of a larger class to PDF: A4 portrait, no dark band, no chart cut in two.
# Usage: bilan_chromium.sh COMPLEMENTS_BILAN DATA_FOLDER    (exit 77: no chromium, test skipped)
set -euo pipefail

BILAN="$1"
DONNEES="$2"
NAVIGATEUR="$(command -v chromium || command -v chromium-browser || true)"
if [ -z "$NAVIGATEUR" ]; then
    echo "chromium n'est pas installé : test ignoré."
    exit 77
fi

for outil in pdfinfo pdftotext pdftoppm; do
    command -v "$outil" >/dev/null || { echo "ÉCHEC : $outil manque (paquet poppler-utils)"; exit 1; }
done
command -v python3 >/dev/null || { echo "ÉCHEC : python3 manque (paquet python3)"; exit 1; }

TRAVAIL="$(mktemp -d)"
trap 'rm -rf "$TRAVAIL"' EXIT
# A copy: the report must never write into the folder it reads, and git keeps no empty folder.
mkdir -p "$TRAVAIL/classe"
cp -R "$DONNEES/." "$TRAVAIL/classe/"
mkdir -p "$TRAVAIL/classe/ancienne classe"

"$BILAN" "$TRAVAIL/classe" --output "$TRAVAIL/sortie" >"$TRAVAIL/resume.txt"

# Each run gets a fresh profile: nothing carries over from one page to the next.
profils=0
navigateur() {
    profils=$((profils + 1))
    timeout 120 "$NAVIGATEUR" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
        --disable-background-networking --disable-component-update --disable-sync \
        --user-data-dir="$TRAVAIL/profil$profils" "$@"
}

navigateur --enable-logging=stderr --v=0 \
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

# ---- Widths: a headless window is never narrower than 500 px, so each width is a frame of a
# wrapper page. A copy of the report measures itself in each frame and posts what it finds.
LARGEURS=(360 390 768 1280)
mesure='<script>{
const d = document.documentElement, m = ["vue=" + innerWidth, "page=" + d.scrollWidth];
const droite = e => Math.ceil(e.getBoundingClientRect().right);
const largeur = e => Math.round(e.getBoundingClientRect().width);
for (const c of document.querySelectorAll(".carte")) {
  const s = c.querySelector("svg");
  if (s) m.push("carte=" + droite(c) + ":" + largeur(c) + ":" + largeur(s));
}
const t = document.querySelector(".defile") || document.querySelector("table");
m.push("tableau=" + droite(t) + ":" + t.scrollWidth + ":" + t.clientWidth);
const r = t.getBoundingClientRect();
m.push("boite=" + Math.round(r.left) + ":" + Math.round(r.right) + ":" + Math.round(r.top) + ":" +
       Math.round(r.bottom));
parent.postMessage(m.join(" "), "*");
}</script>'
sed "s#</body>#$(tr -d '\n' <<<"$mesure" | sed 's/[&#]/\\&/g')</body>#" "$TRAVAIL/sortie/bilan.html" \
    >"$TRAVAIL/sortie/mesure.html"
{
    echo '<!DOCTYPE html><html><body><pre id="mesures"></pre><script>'
    echo 'addEventListener("message", e => { mesures.textContent += e.data + "\n"; });</script>'
    for largeur in "${LARGEURS[@]}"; do
        echo "<iframe src=\"mesure.html\" style=\"width:${largeur}px;height:700px\"></iframe>"
    done
    echo '</body></html>'
} >"$TRAVAIL/sortie/cadres.html"
navigateur --window-size=1400,900 --virtual-time-budget=10000 \
    --dump-dom "file://$TRAVAIL/sortie/cadres.html" 2>/dev/null |
    sed -n '/<pre id="mesures">/,/<\/pre>/p' | sed 's/<[^>]*>//g' >"$TRAVAIL/mesures.txt"
for largeur in "${LARGEURS[@]}"; do
    ligne="$(grep -E "^vue=$largeur " "$TRAVAIL/mesures.txt" || true)"
    if [ -z "$ligne" ]; then
        echo "ÉCHEC : aucune mesure à $largeur px"
        echec=1
        continue
    fi
    page=0
    cartes=0
    for champ in $ligne; do
        IFS='=:' read -r nom a b c <<<"$champ"
        case "$nom" in
        page) page=$a ;;
        carte) # right edge : card width : chart width; the chart fills its card, padding aside
            cartes=$((cartes + 1))
            if [ "$a" -gt "$largeur" ] || [ "$c" -gt "$b" ] || [ "$c" -lt $((b - 30)) ]; then
                echo "ÉCHEC : à $largeur px, une carte déborde ou son graphique ne la remplit pas ($champ)"
                echec=1
            fi ;;
        tableau) # right edge of its box : width of the table : width of the box
            if [ "$a" -gt "$largeur" ]; then
                echo "ÉCHEC : à $largeur px, la boîte du tableau dépasse le bord droit ($champ)"
                echec=1
            fi
            [ "$b" -le "$c" ] || echo "À $largeur px, le tableau défile dans sa boîte ($b px pour $c)." ;;
        esac
    done
    if [ "$page" -gt "$largeur" ]; then
        echo "ÉCHEC : à $largeur px, la page est large de $page px : elle déborde à droite"
        echec=1
    fi
    verifier "graphiques mesurés à $largeur px" 3 "$cartes"
done

# ---- The phone's picture: the table's box at 390 px, from the same frame as its measures. Its
# right edge must be shaded, for the columns beyond it; its left edge not, as nothing lies there.
ETROIT=390
cat >"$TRAVAIL/sortie/etroit.html" <<FIN
<!DOCTYPE html><html><body style="margin:0"><iframe src="mesure.html"
style="width:${ETROIT}px;height:700px;border:0;display:block"></iframe><pre id="mesures"></pre>
<script>addEventListener("message", e => { mesures.textContent += e.data; });</script></body></html>
FIN
# Scroll bars hidden in both runs, or the picture would not be laid out as measured.
navigateur --window-size=600,800 --virtual-time-budget=10000 --hide-scrollbars \
    --dump-dom "file://$TRAVAIL/sortie/etroit.html" 2>/dev/null |
    sed -n 's/.*<pre id="mesures">\(.*\)<\/pre>.*/\1/p' >"$TRAVAIL/etroit.txt"
navigateur --window-size=600,800 --virtual-time-budget=10000 --hide-scrollbars \
    --screenshot="$TRAVAIL/etroit.png" "file://$TRAVAIL/sortie/etroit.html" >/dev/null 2>&1
boite="$(grep -oE 'boite=[0-9:-]+' "$TRAVAIL/etroit.txt" | head -1 | cut -d= -f2)"
if [ -z "$boite" ] || [ ! -s "$TRAVAIL/etroit.png" ]; then
    echo "ÉCHEC : pas d'image ou pas de mesure du tableau à $ETROIT px"
    echec=1
else
    IFS=: read -r gauche droite haut bas <<<"$boite"
    # The median grey of a column of pixels 3 px inside an edge, over the middle third of the
    # box: the rows' borders and their text are a few pixels of it.
    eclat() {
        python3 - "$TRAVAIL/etroit.png" "$1" $((haut + (bas - haut) / 3)) $((bas - (bas - haut) / 3)) <<'PY'
import struct, sys, zlib
chemin, x, y0, y1 = sys.argv[1], *map(int, sys.argv[2:])
octets = open(chemin, "rb").read()
pos, idat = 8, b""
while pos < len(octets):
    n, genre = struct.unpack(">I4s", octets[pos:pos + 8])
    bloc = octets[pos + 8:pos + 8 + n]
    if genre == b"IHDR":
        largeur, hauteur, prof, couleur = struct.unpack(">IIBB", bloc[:10])
    elif genre == b"IDAT":
        idat += bloc
    pos += 12 + n
assert prof == 8 and couleur in (2, 6), "PNG inattendu"
pp = 3 if couleur == 2 else 4
brut, precedente, gris = zlib.decompress(idat), bytearray(largeur * pp), []
for y in range(hauteur):
    debut = y * (largeur * pp + 1)
    filtre, cur = brut[debut], bytearray(brut[debut + 1:debut + 1 + largeur * pp])
    for i in range(len(cur)):
        a = cur[i - pp] if i >= pp else 0
        b = precedente[i]
        c = precedente[i - pp] if i >= pp else 0
        if filtre == 1: cur[i] = (cur[i] + a) & 255
        elif filtre == 2: cur[i] = (cur[i] + b) & 255
        elif filtre == 3: cur[i] = (cur[i] + (a + b) // 2) & 255
        elif filtre == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            cur[i] = (cur[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    if y0 <= y <= y1:
        r, g, bl = cur[x * pp:x * pp + 3]
        gris.append((299 * r + 587 * g + 114 * bl) // 1000)
    precedente = cur
print(sorted(gris)[len(gris) // 2])
PY
    }
    ombre_droite="$(eclat $((droite - 3)))"
    ombre_gauche="$(eclat $((gauche + 3)))"
    if [ "$ombre_droite" -gt 225 ]; then
        echo "ÉCHEC : à $ETROIT px, rien ne montre que le tableau continue à droite (gris $ombre_droite au bord)"
        echec=1
    fi
    if [ "$ombre_gauche" -lt 245 ]; then
        echo "ÉCHEC : à $ETROIT px, le bord gauche du tableau est ombré alors que rien n'y est caché (gris $ombre_gauche)"
        echec=1
    fi
fi

# ---- Print: a class that needs several pages. Pupil i has i + 2 games, the first on the 1st of
# a month of its own: the line "· K parties" opens each card, its first date closes its chart.
ELEVES=14
mkdir -p "$TRAVAIL/grande"
for i in $(seq 1 $ELEVES); do
    mois=$(((i - 1) % 12 + 1))
    annee=$((2024 + (i - 1) / 12))
    {
        printf '*_*\r\n2\r\nTes résultats :\r\n'
        for j in $(seq 1 $((i + 2))); do
            printf '%02d/%02d/%d -> Niveau 1. Nombres 20 à 59 : %d point(s).\r\n' \
                "$j" "$mois" "$annee" $(((i * j) % 13))
        done
    } >"$TRAVAIL/grande/Élève $(printf '%02d' "$i")"
done
"$BILAN" "$TRAVAIL/grande" --output "$TRAVAIL/impression" >/dev/null
navigateur --no-pdf-header-footer --print-to-pdf="$TRAVAIL/bilan.pdf" \
    "file://$TRAVAIL/impression/bilan.html" >/dev/null 2>&1
pages="$(pdfinfo "$TRAVAIL/bilan.pdf" | sed -nE 's/^Pages: *([0-9]+)$/\1/p')"
format="$(pdfinfo "$TRAVAIL/bilan.pdf" | sed -nE 's/^Page size: *(.*)$/\1/p')"
# A4 portrait: 595 x 842 points, give or take the rounding of the browser.
read -r l h <<<"$(sed -E 's/^([0-9.]+) x ([0-9.]+).*/\1 \2/' <<<"$format")"
if ! awk -v l="$l" -v h="$h" 'BEGIN { exit !(l > 590 && l < 600 && h > 837 && h < 847) }'; then
    echo "ÉCHEC : pages de $format, pas A4 en portrait"
    echec=1
fi
[ "${pages:-0}" -ge 2 ] || { echo "ÉCHEC : $pages page(s) pour $ELEVES élèves"; echec=1; }
for p in $(seq 1 "${pages:-0}"); do
    pdftotext -f "$p" -l "$p" "$TRAVAIL/bilan.pdf" "$TRAVAIL/page$p.txt"
done
page_de() { # page_de MOTIF: the first page whose text matches MOTIF
    for p in $(seq 1 "$pages"); do
        if grep -Eq -- "$1" "$TRAVAIL/page$p.txt"; then
            echo "$p"
            return
        fi
    done
    echo 0
}
for i in $(seq 1 $ELEVES); do
    haut="$(page_de "Niveau actuel : [0-9]+ · $((i + 2)) parties")"
    bas="$(page_de "01/$(printf '%02d' $(((i - 1) % 12 + 1)))/$((2024 + (i - 1) / 12))")"
    if [ "$haut" -eq 0 ] || [ "$haut" -ne "$bas" ]; then
        echo "ÉCHEC : la carte de l'élève $i commence page $haut et son graphique finit page $bas"
        echec=1
    fi
done
# No dark band: on the first page, drawn in grey at 40 dpi (a pixel is 2.4 CSS px), no more than
# three rows in a row are mostly dark; a rule under the title is one row, the old band 30.
pdftoppm -f 1 -l 1 -r 40 -gray "$TRAVAIL/bilan.pdf" "$TRAVAIL/page"
pgm="$(ls "$TRAVAIL"/page*.pgm)"
read -r lp hp <<<"$(sed -n 2p "$pgm")"
bande="$(tail -c $((lp * hp)) "$pgm" | od -An -v -tu1 -w"$lp" |
    awk '{ n = 0; for (i = 1; i <= NF; i++) if ($i < 100) n++
           suite = n > NF / 2 ? suite + 1 : 0; if (suite > plus) plus = suite }
         END { print plus + 0 }')"
if [ "$bande" -gt 3 ]; then
    echo "ÉCHEC : une bande sombre de $bande rangées de pixels sur la première page imprimée"
    echec=1
fi

if [ "$echec" -ne 0 ]; then
    cat "$TRAVAIL/resume.txt"
    exit 1
fi
echo "La page du bilan s'affiche sans erreur : tableau, 3 graphiques ; lisible à ${LARGEURS[*]} px ;"
echo "à $ETROIT px, le bord droit du tableau est ombré (gris $ombre_droite, le gauche $ombre_gauche) ;"
echo "imprimée sur $pages pages A4 en portrait, sans bande sombre ni graphique coupé."
