# Sourced by the benchmark scripts that time programs under X: checks that the programs given
# exist, starts a private Xvfb with a black root (-br: a window that has not painted yet reads
# black) and sets the environment the programs run in. Leaves TRAVAIL, a scratch folder removed
# at the end with the server, and LANGUE, the locale the programs run in.
#
#   source "$RACINE/bench/xvfb.sh" "$JEU" "$PLANCHER" "$CHRONO"

for f in "$@"; do
    [ -x "$f" ] || { echo "Introuvable : $f (construire d'abord en Release)" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "Xvfb manque (paquet xvfb)" >&2; exit 1; }

TRAVAIL="$(mktemp -d)"
XVFB_PID=""
finir() {
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
    rm -rf "$TRAVAIL"
}
trap finir EXIT

# The X server, like the observers, runs ahead of the timed program when allowed to, so that
# neither waits for a core while the program works on.
AVANCE=()
[ "$(id -u)" -eq 0 ] && AVANCE=(nice -n -10)
exec 3>"$TRAVAIL/display"
"${AVANCE[@]}" Xvfb -displayfd 3 -screen 0 1280x1024x24 -br -nolisten tcp >"$TRAVAIL/xvfb.log" 2>&1 &
XVFB_PID=$!
exec 3>&-
for _ in $(seq 100); do
    [ -s "$TRAVAIL/display" ] && break
    sleep 0.05
done
[ -s "$TRAVAIL/display" ] || { echo "Xvfb n'a pas démarré" >&2; exit 1; }
DISPLAY=":$(head -n1 "$TRAVAIL/display")"
export DISPLAY
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$TRAVAIL/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The programs run in French, as in a school; the figures are printed in the C locale.
LANGUE=C.UTF-8
if locale -a 2>/dev/null | grep -qi '^fr_FR\.utf-\?8$'; then
    LANGUE=fr_FR.UTF-8
fi
export LC_ALL=C

# mediane CLE NOM: the median of field CLE over the runs of program NOM, whose lines (each
# "NOM CLE=VALEUR ...") the sourcing script keeps in $RESULTATS.
mediane() {
    grep "^$2 " "$RESULTATS" | tr ' ' '\n' | sed -n "s/^$1=//p" | sort -g |
        awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
