#!/usr/bin/env bash
# Start-up, memory and idle cost of the game against two references, side by side on one
# private Xvfb server: the fair floor (bench/floor: a window of the game's kind doing at start-up
# what the game does, no more) and the minimal Qt Widgets program (bench/minimal: one label in a
# main window). Each run starts in a fresh working directory; the three take turns, each round
# in another of the six orders, so that none always runs first or last; one warm-up run of each
# is thrown away.
#
#   bench/startup.sh [-n RUNS] [-r IDLE_SECONDS] [BUILD_DIR]
#
# BUILD_DIR (default build/bench) holds a Release build with the targets complements, floor,
# minimal and chrono-fenetre. Prints the median of each figure for the three programs and the
# ratios game/floor and game/minimal; then, unless -r 0, the CPU the game and the floor burn
# over IDLE_SECONDS left alone on their first screen. With BRUT=FILE in the environment, every
# run's line is also kept in FILE.
set -euo pipefail

RACINE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
RUNS=15
REPOS=60
while getopts "n:r:" opt; do
    case "$opt" in
    n) RUNS="$OPTARG" ;;
    r) REPOS="$OPTARG" ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
BUILD="$(cd "${1:-$RACINE/build/bench}" && pwd)"

JEU="$BUILD/app/complements"
PLANCHER="$BUILD/bench/floor"
MINIMAL="$BUILD/bench/minimal"
CHRONO="$BUILD/bench/chrono-fenetre"
source "$RACINE/bench/xvfb.sh" "$JEU" "$PLANCHER" "$MINIMAL" "$CHRONO"

# lancer NOM PROGRAMME [options de chrono-fenetre...]: one run in a fresh working directory.
lancer() {
    local nom="$1" programme="$2"
    shift 2
    local dossier
    dossier="$(mktemp -d "$TRAVAIL/run.XXXXXX")"
    (cd "$dossier" && LC_ALL="$LANGUE" LANG="$LANGUE" "$CHRONO" "$@" -- "$programme") |
        sed "s/^/$nom /"
    rm -rf "$dossier"
}

echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')," \
    "load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Start-up: $RUNS runs of each, taking turns, after one warm-up run of each"
declare -A PROGRAMME=([jeu]="$JEU" [plancher]="$PLANCHER" [minimal]="$MINIMAL")
for nom in jeu plancher minimal; do
    lancer "$nom" "${PROGRAMME[$nom]}" >/dev/null
done
ORDRES=("jeu plancher minimal" "minimal plancher jeu" "plancher minimal jeu"
    "jeu minimal plancher" "minimal jeu plancher" "plancher jeu minimal")
RESULTATS="$TRAVAIL/resultats"
for i in $(seq "$RUNS"); do
    for nom in ${ORDRES[$(((i - 1) % 6))]}; do
        lancer "$nom" "${PROGRAMME[$nom]}"
    done
done >"$RESULTATS"


# The median over rounds of the ratio of field CLE between programs A and B in the same round:
# runs a few hundred milliseconds apart share the machine's load of the moment.
ratio() {
    awk -v cle="$1" -v a="$2" -v b="$3" '
        { for (i = 2; i <= NF; ++i) if (index($i, cle "=") == 1) v[$1] = substr($i, length(cle) + 2) }
        NR % 3 == 0 { r[++n] = v[a] / v[b] }
        END {
            for (i = 2; i <= n; ++i)
                for (k = i; k > 1 && r[k - 1] > r[k]; --k) { t = r[k]; r[k] = r[k - 1]; r[k - 1] = t }
            printf "%.3f", (n % 2) ? r[(n + 1) / 2] : (r[n / 2] + r[n / 2 + 1]) / 2
        }' "$RESULTATS"
}
printf '\n%-34s %8s %8s %8s %10s %10s\n' "median of $RUNS runs" game floor minimal game/floor \
    game/min
echo "(ratios: median of the ratios within each round)"
for cle in carte_ms image_ms cpu_image_ms cpu_ms rss_ko; do
    j="$(mediane "$cle" jeu)"
    p="$(mediane "$cle" plancher)"
    m="$(mediane "$cle" minimal)"
    case "$cle" in
    carte_ms) libelle="exec to window mapped (ms)" ;;
    image_ms) libelle="exec to first frame shown (ms)" ;;
    cpu_image_ms) libelle="CPU time to first frame (ms)" ;;
    cpu_ms) libelle="CPU time in all (ms)" ;;
    rss_ko) libelle="peak resident memory (MB)" ;;
    esac
    rj="$(ratio "$cle" jeu plancher)"
    rm="$(ratio "$cle" jeu minimal)"
    if [ "$cle" = rss_ko ]; then
        j="$(awk -v k="$j" 'BEGIN { printf "%.1f", k / 1024 }')"
        p="$(awk -v k="$p" 'BEGIN { printf "%.1f", k / 1024 }')"
        m="$(awk -v k="$m" 'BEGIN { printf "%.1f", k / 1024 }')"
    fi
    printf '%-34s %8s %8s %8s %10s %10s\n' "$libelle" "$j" "$p" "$m" "$rj" "$rm"
done
[ -z "${BRUT:-}" ] || cp "$RESULTATS" "$BRUT"

if [ "$REPOS" -gt 0 ]; then
    echo
    echo "Idle: CPU time over ${REPOS} s, each window on its first screen"
    for nom in jeu plancher; do
        programme="$JEU"
        [ "$nom" = plancher ] && programme="$PLANCHER"
        lancer "$nom" "$programme" --repos "$REPOS" |
            sed -n 's/^\([a-z]*\) .*repos_cpu_ms=\([0-9.]*\) repos_s=\([0-9]*\).*/\1 \2 \3/p' |
            awk '{ printf "%-9s %8.1f ms of CPU, %.3f %% of one core\n", $1 == "jeu" ? "game" : "floor", $2, $2 / ($3 * 10) }'
    done
fi
