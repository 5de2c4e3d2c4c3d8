#!/usr/bin/env bash
# The system calls of one refresh of the teacher's window (bench_classe --appels: 40 pupils with
# 2,000 games each, a dozen seats playing, a few games waiting), counted with strace between the
# program's marks: the first reading, a refresh with nothing changed, one after a record changed.
#
#   bench/classe_appels.sh [BUILD_DIR]      (default build/test, where bench_classe is built)
set -euo pipefail

RACINE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$RACINE/build/test}"
command -v strace >/dev/null || { echo "strace is missing" >&2; exit 77; }
trace="$(mktemp /tmp/classe-appels.XXXXXX)"
trap 'rm -f "$trace"' EXIT
strace -f -o "$trace" "$BUILD/bench/bench_classe" --appels 2>/dev/null
# Each phase opens at the write of its mark on standard error; the calls up to the next mark are
# its own, by name.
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
