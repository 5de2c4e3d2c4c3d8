#!/usr/bin/env bash
# Instructions counted by callgrind, which the machine's load does not change: where a time
# measured side by side is lost in the noise of a shared machine, these still show what a piece
# of start-up or of an exercise costs.
#
#   bench/instructions.sh [-n RUNS] [BUILD_DIR]
#
# Prints, for each of RUNS runs (default 3):
# - "demarrage": the game started under a private Xvfb, instructions from exec to the end of its
#   first frame handed to the X server (the first QBackingStore::flush), and in all (four
#   seconds later, after what waits for that frame, and the exit on SIGTERM);
# - "exercice": bench_fenetre's BM_Exercice offscreen, instructions of one exercise (from one
#   Enter that judges an answer to the next: the judging, the pause, the next exercise put up,
#   the answer typed, both frames painted), the median and quartiles over the exercises of a run.
# BUILD_DIR (default build/bench) holds the targets complements and bench_fenetre; any build
# type works, figures are only compared within one.
set -euo pipefail

RACINE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
RUNS=3
while getopts "n:" opt; do
    case "$opt" in
    n) RUNS="$OPTARG" ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
BUILD="$(cd "${1:-$RACINE/build/bench}" && pwd)"
JEU="$BUILD/app/complements"
FENETRE="$BUILD/bench/bench_fenetre"
command -v valgrind >/dev/null || { echo "valgrind manque (paquet valgrind)" >&2; exit 1; }
source "$RACINE/bench/xvfb.sh" "$JEU" "$FENETRE"

# The summary line of a callgrind dump.
somme() { sed -n 's/^summary: //p' "$@" | awk '{ s += $1 } END { print s }'; }

demarrage() {
    local dossier="$TRAVAIL/demarrage.$1" sortie
    mkdir -p "$dossier/jeu"
    sortie="$dossier/cg"
    (cd "$dossier/jeu" && LC_ALL="$LANGUE" LANG="$LANGUE" exec valgrind --tool=callgrind \
        --dump-after='QBackingStore::flush*' --callgrind-out-file="$sortie" "$JEU" \
        >/dev/null 2>"$dossier/log") &
    local pid=$!
    for _ in $(seq 1200); do
        [ -e "$sortie.1" ] && break
        sleep 0.1
    done
    sleep 4
    kill -TERM "$pid"
    wait "$pid" || true
    [ -e "$sortie.1" ] || { echo "pas de première image : $dossier/log" >&2; exit 1; }
    echo "demarrage premiere_image=$(somme "$sortie.1") en_tout=$(somme "$sortie"*)"
}

exercice() {
    local dossier="$TRAVAIL/exercice.$1"
    mkdir -p "$dossier"
    # Two seconds of benchmark under callgrind: a few dozen exercises. The benchmark reads its
    # options in the program's locale.
    local duree=2.0
    [[ "$LANGUE" == fr* ]] && duree=2,0
    QT_QPA_PLATFORM="offscreen:configfile=$RACINE/tests/offscreen/ecran-1280x1024.json" \
        LC_ALL="$LANGUE" LANG="$LANGUE" valgrind --tool=callgrind \
        --dump-before='TForm1::verifier*' --callgrind-out-file="$dossier/cg" "$FENETRE" \
        --benchmark_filter='BM_Exercice/z_complet:0$' --benchmark_min_time="$duree" \
        >/dev/null 2>"$dossier/log"
    # Each dump but the first (start-up) and the last (teardown) holds one exercise, or a
    # benchmark run's set-up: the quartiles leave those out.
    for f in "$dossier"/cg.*; do somme "$f"; done | sort -n | awk '
        { v[NR] = $1 }
        END { printf "exercice n=%d q1=%d mediane=%d q3=%d\n", NR, v[int(NR / 4) + 1],
              v[int(NR / 2) + 1], v[int(3 * NR / 4) + 1] }'
}

echo "callgrind, $BUILD ($(git -C "$RACINE" rev-parse --short HEAD 2>/dev/null || echo '?'))"
for i in $(seq "$RUNS"); do
    demarrage "$i"
    exercice "$i"
done
