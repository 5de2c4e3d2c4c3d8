#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test headless; then
# the same again under AddressSanitizer and UndefinedBehaviorSanitizer.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

installer_paquets "${PAQUETS[@]}" "${PAQUETS_RESEAU[@]}" "${PAQUETS_BUREAU[@]}"
installer_locale_fr
installer_chromium

export QT_QPA_PLATFORM=offscreen
JOBS="$(nproc)"

echo "== Build with warnings as errors, and tests"
configurer "$RACINE/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOMPLEMENTS_WERROR=ON
cmake --build "$RACINE/build/test" -j "$JOBS"
ctest --test-dir "$RACINE/build/test" --output-on-failure -j "$JOBS"
bash "$RACINE/scripts/paquet.sh" "$RACINE/build/test"

echo "== Build with AddressSanitizer and UndefinedBehaviorSanitizer, and tests"
configurer "$RACINE/build/asan" -DCMAKE_BUILD_TYPE=Debug -DCOMPLEMENTS_WERROR=ON \
    -DCOMPLEMENTS_SANITIZE=ON
cmake --build "$RACINE/build/asan" -j "$JOBS"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$RACINE/build/asan" --output-on-failure -j "$JOBS"

# ---- Fuzzing: each target for a bounded time under AddressSanitizer and UBSan (fuzz/run.sh) ----
echo "== Fuzzing, ${FUZZ_DUREE:-30} s per target"
FUZZ_DUREE="${FUZZ_DUREE:-30}" "$RACINE/fuzz/run.sh"
# ---- end of fuzzing ----
