#!/usr/bin/env bash
# The system calls of one refresh of the teacher's window (bench_classe --appels: 40 pupils with
# 2,000 games each, a dozen seats playing, a few games waiting), counted with strace between the
# program's marks: the first reading, a refresh with nothing changed, one after a record changed;
# on a local folder, then on the Samba share of the tests where it can be mounted (root,
# /dev/fuse, samba and smbnetfs), where each of these calls is a round trip to the server.
#
#   bench/classe_appels.sh [BUILD_DIR]      (default build/test, where bench_classe is built)
set -euo pipefail

RACINE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(cd "${1:-$RACINE/build/test}" && pwd)"
command -v strace >/dev/null || { echo "strace is missing" >&2; exit 77; }
trace="$(mktemp /tmp/classe-appels.XXXXXX)"
source "$RACINE/tests/partage_smb.sh"
trap 'nettoyer_partage || true; rm -f "$trace"' EXIT

# compter LIBELLE [FOLDER]: one counted run, its class made in FOLDER when given.
compter() {
    echo "== $1"
    strace -f -o "$trace" "$BUILD/bench/bench_classe" --appels ${2:+"$2"} 2>/dev/null
    # Each phase opens at the write of its mark on standard error; the calls up to the next mark
    # are its own, by name.
    awk '
        /write\(2, "== / { match($0, /"== [a-z]+/); phase = substr($0, RSTART + 4, RLENGTH - 4); next }
        phase != "" && phase != "pause" && phase != "fin" {
            if (match($0, /^[0-9]+ +[a-z0-9_]+\(/) == 0) next
            appel = $0; sub(/^[0-9]+ +/, "", appel); sub(/\(.*/, "", appel)
            total[phase]++; par[phase " " appel]++
        }
        END {
            n = split("premiere rien une", phases, " ")
            for (i = 1; i <= n; i++) {
                p = phases[i]; ligne = ""
                for (k in par) { split(k, c, " "); if (c[1] == p) ligne = ligne " " c[2] "=" par[k] }
                printf "%-9s %5d calls:%s\n", p, total[p], ligne
            }
        }' "$trace"
}

compter "local folder"
if (verifier_outils_smb) >/dev/null; then
    # A share that does not mount leaves the local figures standing alone.
    ignorer() {
        echo "$*" >&2
        return 1
    }
    if monter_partage >/dev/null; then compter "Samba share (smbnetfs)" "$partage"; fi
fi
