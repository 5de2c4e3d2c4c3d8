#!/usr/bin/env bash
# Installs what is missing, builds the game in Release and starts it in the current directory,
# where it keeps its records (./Eleve/KAVRO/).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

installer_paquets "${PAQUETS[@]}"
configurer "$RACINE/build/release" -DCMAKE_BUILD_TYPE=Release -DCOMPLEMENTS_TESTS=OFF
cmake --build "$RACINE/build/release" --target complements
exec "$RACINE/build/release/app/complements"
