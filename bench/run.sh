#!/usr/bin/env bash
# Installs what the benchmarks need, builds them in Release and runs them all: the rules, the
# window offscreen, then start-up, memory and idle cost against the floor under Xvfb.
#
#   bench/run.sh [-n RUNS] [-r IDLE_SECONDS]      (both passed on to bench/startup.sh)
#
# Long: about five minutes on two cores, most of it the 60 s idle periods and the 100,000-line
# records. Run it on a machine left alone; figures move with whatever else runs.
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"

installer_bench
BUILD="$RACINE/build/bench"
configurer "$BUILD" -DCMAKE_BUILD_TYPE=Release -DCOMPLEMENTS_TESTS=OFF
cmake --build "$BUILD" -j 2 --target complements floor chrono-fenetre bench_regles bench_fenetre

export LC_ALL=fr_FR.UTF-8 LANG=fr_FR.UTF-8
echo "== The rules"
"$BUILD/bench/bench_regles"
echo "== The window, offscreen"
# A screen that holds the window at 100 %: on the offscreen platform's own 800 × 600 the window
# would be zoomed to fit at every build.
QT_QPA_PLATFORM="offscreen:configfile=$RACINE/tests/offscreen/ecran-1280x1024.json" \
    "$BUILD/bench/bench_fenetre"
echo "== Start-up, memory and idle cost, against the floor"
"$RACINE/bench/startup.sh" "$@" "$BUILD"
