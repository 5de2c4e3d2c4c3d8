#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer, then runs
# each one for a bounded time. Fails if a target crashes, hangs, leaks or breaks a property.
# For long runs with a kept, minimised corpus, see fuzz/campaign.sh.
#
#   fuzz/run.sh                 # 30 s per target, as the test command does
#   FUZZ_DUREE=600 fuzz/run.sh fuzz_fiche   # ten minutes on one target
source "$(dirname "${BASH_SOURCE[0]}")/commun.sh"

DUREE="${FUZZ_DUREE:-30}"
CIBLES=("$@")
[ ${#CIBLES[@]} -gt 0 ] || CIBLES=("${CIBLES_FUZZ[@]}")
construire_cibles "${CIBLES[@]}"

echo "Cible        Exécutions   Durée (s)"
echec=0
for cible in "${CIBLES[@]}"; do
    # Inputs found on the way go to a work corpus in the build folder, never into the sources.
    travail="$CONSTRUCTION/corpus/$cible"
    artefacts="$CONSTRUCTION/artefacts/$cible"
    journal="$CONSTRUCTION/$cible.log"
    mkdir -p "$travail" "$artefacts"
    statut=0
    "$CONSTRUCTION/fuzz/$cible" -max_total_time="$DUREE" "${OPTIONS_FUZZ[@]}" \
        -artifact_prefix="$artefacts/" "$travail" "$(graines "$cible")" >"$journal" 2>&1 ||
        statut=$?
    executions="$(valeur_stat "$journal" number_of_executed_units)"
    printf '%-12s %10s   %s\n' "$cible" "${executions:-?}" "$DUREE"
    if [ "$statut" -ne 0 ]; then
        echo "ÉCHEC de $cible (code $statut) ; fin du journal $journal :"
        tail -n 40 "$journal"
        ls "$artefacts"
        echec=1
    fi
done
exit "$echec"
