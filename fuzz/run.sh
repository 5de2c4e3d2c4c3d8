#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer, then runs
# each one for a bounded time. Fails if a target crashes, hangs, leaks or breaks a property.
#
#   fuzz/run.sh                 # 30 s per target, as the test command does
#   FUZZ_DUREE=14400 fuzz/run.sh fuzz_fiche   # four hours on one target
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
installer_paquets "${PAQUETS[@]}" "${PAQUETS_FUZZ[@]}"

CONSTRUCTION="${FUZZ_CONSTRUCTION:-$RACINE/build/fuzz}"
DUREE="${FUZZ_DUREE:-30}"
CIBLES=("$@")
[ ${#CIBLES[@]} -gt 0 ] || CIBLES=(fuzz_fiche fuzz_noms fuzz_ligne)

if [ ! -f "$CONSTRUCTION/build.ninja" ]; then
    CC=clang-14 CXX=clang++-14 cmake -S "$RACINE" -B "$CONSTRUCTION" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOMPLEMENTS_TESTS=OFF -DCOMPLEMENTS_FUZZ=ON \
        -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
        -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
fi
cmake --build "$CONSTRUCTION" -j "${FUZZ_JOBS:-$(nproc)}" --target "${CIBLES[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
echo "Cible        Exécutions   Durée (s)"
echec=0
for cible in "${CIBLES[@]}"; do
    # Inputs found on the way go to a work corpus in the build folder, never into the sources.
    travail="$CONSTRUCTION/corpus/$cible"
    artefacts="$CONSTRUCTION/artefacts/$cible"
    journal="$CONSTRUCTION/$cible.log"
    mkdir -p "$travail" "$artefacts"
    statut=0
    "$CONSTRUCTION/fuzz/$cible" -max_total_time="$DUREE" -timeout=10 -rss_limit_mb=2048 \
        -max_len=4096 -print_final_stats=1 -artifact_prefix="$artefacts/" \
        "$travail" "$RACINE/fuzz/corpus/${cible#fuzz_}" >"$journal" 2>&1 || statut=$?
    executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$journal" | tail -n 1)"
    printf '%-12s %10s   %s\n' "$cible" "${executions:-?}" "$DUREE"
    if [ "$statut" -ne 0 ]; then
        echo "ÉCHEC de $cible (code $statut) ; fin du journal $journal :"
        tail -n 40 "$journal"
        ls "$artefacts"
        echec=1
    fi
done
exit "$echec"
