# Shared by fuzz/run.sh and fuzz/campaign.sh: the targets, their clang build, the run options.
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"

CONSTRUCTION="${FUZZ_CONSTRUCTION:-$RACINE/build/fuzz}"
# Fast targets first: they work in memory only; fuzz_disque goes through real files.
CIBLES_FUZZ=(fuzz_fiche fuzz_noms fuzz_ligne fuzz_verrou fuzz_journal fuzz_disque)

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# construire_cibles CIBLE...
construire_cibles() {
    installer_paquets "${PAQUETS[@]}" "${PAQUETS_FUZZ[@]}"
    if [ ! -f "$CONSTRUCTION/build.ninja" ]; then
        CC=clang-14 CXX=clang++-14 cmake -S "$RACINE" -B "$CONSTRUCTION" -G Ninja \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOMPLEMENTS_TESTS=OFF -DCOMPLEMENTS_FUZZ=ON \
            -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
            -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
    fi
    cmake --build "$CONSTRUCTION" -j "${FUZZ_JOBS:-$(nproc)}" --target "$@"
}

# The seeds of a target, kept in the sources: fuzz/corpus/fiche for fuzz_fiche.
graines() {
    echo "$RACINE/fuzz/corpus/${1#fuzz_}"
}

# Options common to every run: a slow input is a hang, a big one a leak or a runaway.
OPTIONS_FUZZ=(-timeout=10 -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1)

# valeur_stat JOURNAL NOM: a figure from libFuzzer's final statistics.
valeur_stat() {
    sed -n "s/^stat::$2: *//p" "$1" | tail -n 1
}
