#!/usr/bin/env bash
# The teacher's window against the game: start-up to the first frame shown, in turns on one
# private Xvfb, both on the same class folder of 40 pupils (GAMES games each, written once
# before the runs). Each run starts in a fresh working directory; the two take turns, each round
# in the other order, after one warm-up run of each. Prints the medians and the median of the
# ratios teacher's window / game within each round.
#
#   bench/demarrage_classe.sh [-n RUNS] [-p GAMES] [BUILD_DIR]
#
# BUILD_DIR (default build/bench) holds a Release build with the targets complements,
# complements-classe and chrono-fenetre.
set -euo pipefail

RACINE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
RUNS=15
PARTIES=200
while getopts "n:p:" opt; do
    case "$opt" in
    n) RUNS="$OPTARG" ;;
    p) PARTIES="$OPTARG" ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
BUILD="$(cd "${1:-$RACINE/build/bench}" && pwd)"

JEU="$BUILD/app/complements"
CLASSE="$BUILD/classe/complements-classe"
CHRONO="$BUILD/bench/chrono-fenetre"
source "$RACINE/bench/xvfb.sh" "$JEU" "$CLASSE" "$CHRONO"

# A class as the teacher's window meets it: 40 records of PARTIES games each.
DOSSIER="$TRAVAIL/Eleve/KAVRO"
mkdir -p "$DOSSIER"
python3 - "$DOSSIER" "$PARTIES" <<'EOF'
import sys
dossier, parties = sys.argv[1], int(sys.argv[2])
for n in range(40):
    lignes = ["*_*", str(1 + n % 8), "Tes résultats :"]
    lignes += ["%02d/12/2026 -> Niveau %d. Nombres 20 à 59 : %d point(s)." % (1 + p % 28, 1 + n % 8, p % 12)
               for p in range(parties)]
    with open("%s/Eleve%02d" % (dossier, n), "wb") as f:
        f.write(("\r\n".join(lignes) + "\r\n").encode("utf-8"))
EOF

# lancer NOM: one run in a fresh working directory, on the class folder above.
lancer() {
    local nom="$1" dossier
    dossier="$(mktemp -d "$TRAVAIL/run.XXXXXX")"
    case "$nom" in
    jeu) (cd "$dossier" && LC_ALL="$LANGUE" LANG="$LANGUE" "$CHRONO" -- "$JEU" --dossier "$DOSSIER") ;;
    classe) (cd "$dossier" && LC_ALL="$LANGUE" LANG="$LANGUE" "$CHRONO" --taille 1000x540 \
        --point 500,300 -- "$CLASSE" --dossier "$DOSSIER") ;;
    esac | sed "s/^/$nom /"
    rm -rf "$dossier"
}

echo "Machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Start-up on a class of 40 pupils with $PARTIES games each: $RUNS runs of each, in turns"
lancer jeu >/dev/null
lancer classe >/dev/null
RESULTATS="$TRAVAIL/resultats"
for i in $(seq "$RUNS"); do
    if [ $((i % 2)) -eq 1 ]; then lancer jeu; lancer classe; else lancer classe; lancer jeu; fi
done >"$RESULTATS"

# The median over rounds of classe/jeu for field CLE: the two runs of a round share the load.
ratio() {
    awk -v cle="$1" '
        { for (i = 2; i <= NF; ++i) if (index($i, cle "=") == 1) v[$1] = substr($i, length(cle) + 2) }
        NR % 2 == 0 { r[++n] = v["classe"] / v["jeu"] }
        END {
            for (i = 2; i <= n; ++i)
                for (k = i; k > 1 && r[k - 1] > r[k]; --k) { t = r[k]; r[k] = r[k - 1]; r[k - 1] = t }
            printf "%.3f", (n % 2) ? r[(n + 1) / 2] : (r[n / 2] + r[n / 2 + 1]) / 2
        }' "$RESULTATS"
}
printf '\n%-34s %8s %8s %8s\n' "median of $RUNS runs" game window window/game
for cle in carte_ms image_ms cpu_image_ms rss_ko; do
    case "$cle" in
    carte_ms) libelle="exec to window mapped (ms)" ;;
    image_ms) libelle="exec to first frame shown (ms)" ;;
    cpu_image_ms) libelle="CPU time to first frame (ms)" ;;
    rss_ko) libelle="peak resident memory (kB)" ;;
    esac
    printf '%-34s %8s %8s %8s\n' "$libelle" "$(mediane "$cle" jeu)" "$(mediane "$cle" classe)" \
        "$(ratio "$cle")"
done
