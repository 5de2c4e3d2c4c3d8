#!/usr/bin/env bash
# Two keys timed from outside, from the X server's key press to the frame that answers it, for
# the game and for the fair floor (bench/floor) side by side on one private Xvfb server:
#   - picking a record of 10,000 lines: the last letter of the name typed in the roster box,
#     until the results box shows it;
#   - Enter in the answer box of an exercise, judged wrong then judged right, until the box
#     shows its new colour (the floor only turns its box red and white).
# Game and floor take turns, ROUNDS rounds of a few keys each, each round in a fresh program.
#
#   bench/touches.sh [-n ROUNDS] [BUILD_DIR]
#
# BUILD_DIR (default build/bench) holds a Release build with the targets complements, floor
# and chrono-touches. With BRUT=FILE in the environment, every key's line is kept in FILE.
set -euo pipefail

RACINE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TOURS=6
PAR_TOUR=5
LIGNES=10000
while getopts "n:" opt; do
    case "$opt" in
    n) TOURS="$OPTARG" ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
BUILD="$(cd "${1:-$RACINE/build/bench}" && pwd)"

JEU="$BUILD/app/complements"
PLANCHER="$BUILD/bench/floor"
CHRONO="$BUILD/bench/chrono-touches"
source "$RACINE/bench/xvfb.sh" "$JEU" "$PLANCHER" "$CHRONO"

# A record as the game writes it: marker, level, header, then one line per game, four games a
# day from the start of a school year, every line ending with CR LF.
fiche() {
    awk -v n="$1" 'BEGIN {
        printf "*_*\r\n3\r\nTes r\303\251sultats :\r\n"
        for (i = 0; i < n; ++i) {
            j = int(i / 4); niveau = 1 + int(i / 50) % 8
            printf "%02d/%02d/%04d -> Niveau %d. Nombres %d \303\240 %d : %d point(s).\r\n",
                1 + j % 28, 1 + int(j / 28) % 12, 2022 + int(j / 336), niveau,
                20 + niveau, 60 + 20 * niveau, (i * 7) % 23
        }
    }'
}
LONGUE="$TRAVAIL/longue"
COURTE="$TRAVAIL/courte"
fiche "$LIGNES" >"$LONGUE"
fiche 10 >"$COURTE"

# lancer NOM PROGRAMME FICHE MODE [options]: one fresh program in a fresh working directory.
lancer() {
    local nom="$1" programme="$2" donnees="$3" mode="$4"
    shift 4
    local dossier
    dossier="$(mktemp -d "$TRAVAIL/run.XXXXXX")"
    mkdir -p "$dossier/Eleve/KAVRO"
    cp "$donnees" "$dossier/Eleve/KAVRO/ana"
    (cd "$dossier" && LC_ALL="$LANGUE" LANG="$LANGUE" "$CHRONO" "$mode" -n "$PAR_TOUR" "$@" -- \
        "$programme") | sed "s/^/$nom /"
    rm -rf "$dossier"
}

echo "Machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Keys: $TOURS rounds of $PAR_TOUR keys of each kind, game and floor taking turns"
RESULTATS="$TRAVAIL/resultats"
for i in $(seq "$TOURS"); do
    if [ $((i % 2)) -eq 1 ]; then ordre="jeu plancher"; else ordre="plancher jeu"; fi
    for nom in $ordre; do
        programme="$JEU"
        simple=()
        if [ "$nom" = plancher ]; then
            programme="$PLANCHER"
            simple=(--simple)
        fi
        lancer "$nom" "$programme" "$LONGUE" fiche
        lancer "$nom" "$programme" "$COURTE" exercice "${simple[@]}"
    done
done >"$RESULTATS"
[ -z "${BRUT:-}" ] || cp "$RESULTATS" "$BRUT"

# mediane NOM QUOI CLE
mediane() {
    grep "^$1 $2 " "$RESULTATS" | tr ' ' '\n' | sed -n "s/^$3=//p" | sort -g |
        awk '{ v[NR] = $1 } END { if (NR % 2) printf "%.2f", v[(NR + 1) / 2]; else printf "%.2f", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
quantile() {
    grep "^$1 $2 " "$RESULTATS" | tr ' ' '\n' | sed -n "s/^ms=//p" | sort -g |
        awk -v q="$3" '{ v[NR] = $1 } END { k = int(q * NR + 0.999); if (k < 1) k = 1; printf "%.2f", v[k] }'
}

printf '\n%-44s %9s %9s %9s %9s %7s\n' "key to frame, medians (ms)" game "(p90)" floor "(p90)" ratio
for quoi in fiche faux juste; do
    case "$quoi" in
    fiche) libelle="pick a record of $LIGNES lines" ;;
    faux) libelle="Enter, answer judged wrong" ;;
    juste) libelle="Enter, answer judged right" ;;
    esac
    j="$(mediane jeu "$quoi" ms)"
    p="$(mediane plancher "$quoi" ms)"
    printf '%-44s %9s %9s %9s %9s %7s\n' "$libelle" "$j" "$(quantile jeu "$quoi" 0.9)" "$p" \
        "$(quantile plancher "$quoi" 0.9)" "$(awk -v a="$j" -v b="$p" 'BEGIN { printf "%.2f", a / b }')"
    printf '%-44s %9s %9s %9s\n' "  CPU of the program meanwhile" "$(mediane jeu "$quoi" cpu_ms)" "" \
        "$(mediane plancher "$quoi" cpu_ms)"
done
