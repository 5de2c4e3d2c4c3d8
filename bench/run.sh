#!/usr/bin/env bash
# Installs what the benchmarks need, builds them in Release and runs them all: the rules, the
# window offscreen, start-up, memory and idle cost against the fair floor and the minimal Qt
# program under Xvfb, then two keys timed from outside against the floor.
#
#   bench/run.sh [-n RUNS] [-r IDLE_SECONDS]      (both passed on to bench/startup.sh)
#
# Long: about eight minutes on two cores, most of it the 60 s idle periods, the 100,000-line
# records and the keys. Run it on a machine left alone; figures move with whatever else runs.
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"

installer_bench
BUILD="$RACINE/build/bench"
configurer "$BUILD" -DCMAKE_BUILD_TYPE=Release -DCOMPLEMENTS_TESTS=OFF
cmake --build "$BUILD" -j 2 --target complements floor minimal chrono-fenetre \
    chrono-touches bench_regles bench_fenetre bench_fiches

export LC_ALL=fr_FR.UTF-8 LANG=fr_FR.UTF-8
echo "== The rules"
"$BUILD/bench/bench_regles"
echo "== The window, offscreen"
# A screen that holds the window at 100 %: on the offscreen platform's own 800 × 600 the window
# would be zoomed to fit at every build.
QT_QPA_PLATFORM="offscreen:configfile=$RACINE/tests/offscreen/ecran-1280x1024.json" \
    "$BUILD/bench/bench_fenetre"
echo "== Files that must not freeze a seat"
QT_QPA_PLATFORM="offscreen:configfile=$RACINE/tests/offscreen/ecran-1280x1024.json" \
    "$BUILD/bench/bench_fiches"
echo "== Start-up, memory and idle cost, against the floor and the minimal program"
"$RACINE/bench/startup.sh" "$@" "$BUILD"
echo "== Keys timed from outside, against the floor"
"$RACINE/bench/touches.sh" "$BUILD"
