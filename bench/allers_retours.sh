#!/usr/bin/env bash
# The round trips of one seat to the class folder: the system calls that name the folder,
# counted with strace for the headless seat's run (tests/poste DOSSIER Ana 1 3: start, pick Ana,
# one game, record it, end), split into its phases, on a local folder and on the Samba share of
# the tests, with a record of 20 and of 2,000 games and a full backup folder; each whole run also
# timed without strace (bench/allers_retours.py does the counting and prints the tables).
#
#   bench/allers_retours.sh [-n RUNS] [-p GAMES,GAMES] [BUILD_DIR]
#
# BUILD_DIR (default build/allers-retours) is configured when it has no build yet, and the
# target poste is built there. The share needs root, /dev/fuse, samba and smbnetfs; without
# them only the local folder is measured. About a minute and a half once built.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
RUNS=5
PARTIES=20,2000
while getopts "n:p:" opt; do
    case "$opt" in
    n) RUNS="$OPTARG" ;;
    p) PARTIES="$OPTARG" ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
BUILD="${1:-$RACINE/build/allers-retours}"

installer_paquets "${PAQUETS[@]}" strace # of PAQUETS_BENCH, the one used here
[ "$(id -u)" -ne 0 ] || installer_paquets "${PAQUETS_RESEAU[@]}"
installer_locale_fr
if [ ! -f "$BUILD/build.ninja" ]; then
    lanceur=()
    if command -v ccache >/dev/null 2>&1; then lanceur=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
    cmake -S "$RACINE" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release "${lanceur[@]}"
fi
cmake --build "$BUILD" -j 2 --target poste
BUILD="$(cd "$BUILD" && pwd)"

local_="$(mktemp -d /tmp/complements-allers.XXXXXX)"
source "$RACINE/tests/partage_smb.sh"
# Its last steps may fail once the mount has gone: that is no failure of the bench.
trap 'nettoyer_partage || true; rm -rf "$local_"' EXIT
trap 'exit 1' INT TERM HUP
partage_=()
if (verifier_outils_smb) >/dev/null; then
    # Here a share that does not mount is no reason to stop: the local figures stand alone.
    ignorer() {
        echo "$*" >&2
        return 1
    }
    if monter_partage; then partage_=(--partage "$partage" --montage "$T/montage"); fi
fi
[ ${#partage_[@]} -gt 0 ] || echo "Share not measured: it needs root, /dev/fuse, samba and smbnetfs" >&2

python3 "$RACINE/bench/allers_retours.py" --poste "$BUILD/tests/poste" --local "$local_" \
    "${partage_[@]}" --parties "$PARTIES" -n "$RUNS" --traces "$BUILD/allers-retours"
