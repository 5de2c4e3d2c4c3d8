#!/usr/bin/env bash
# A long fuzzing run that keeps what it finds. Each target runs in turn, on one core and at low
# priority, until it has executed FUZZ_EXECUTIONS inputs (10 million by default) or run for
# FUZZ_DUREE seconds (no limit by default); its corpus, kept outside the sources, is then
# minimised (libFuzzer's merge) so that the next campaign starts from it. Ends with a table:
# executions, time, executions per second, corpus size and coverage for each target.
#
#   fuzz/campaign.sh                              # every target, corpus in build/fuzz/corpus
#   fuzz/campaign.sh -c ~/corpus-complements fuzz_noms fuzz_disque
#   FUZZ_EXECUTIONS=100000000 FUZZ_DUREE=28800 fuzz/campaign.sh fuzz_fiche
#
# Fails if a target crashes, hangs, leaks or breaks a property; the input is then left in
# build/fuzz/artefacts/<target>/.
source "$(dirname "${BASH_SOURCE[0]}")/commun.sh"

CORPUS="${FUZZ_CORPUS:-$CONSTRUCTION/corpus}"
EXECUTIONS="${FUZZ_EXECUTIONS:-10000000}"
DUREE="${FUZZ_DUREE:-0}" # 0: no time limit
PRIORITE="${FUZZ_NICE:-10}"
# A third faster for hours of running: no allocation stacks in reports (replaying the saved
# input with fuzz/run.sh's defaults gives them) and a smaller quarantine for freed memory.
export ASAN_OPTIONS="$ASAN_OPTIONS:malloc_context_size=0:quarantine_size_mb=16"
while getopts "c:" option; do
    case "$option" in
    c) CORPUS="$OPTARG" ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
CIBLES=("$@")
[ ${#CIBLES[@]} -gt 0 ] || CIBLES=("${CIBLES_FUZZ[@]}")
construire_cibles "${CIBLES[@]}"
mkdir -p "$CORPUS"
CORPUS="$(cd "$CORPUS" && pwd)"

# nombre_fichiers DOSSIER / taille_ko DOSSIER
nombre_fichiers() { find "$1" -type f | wc -l; }
taille_ko() { find "$1" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%d", (s + 1023) / 1024 }'; }

bilan=()
echec=0
for cible in "${CIBLES[@]}"; do
    programme="$CONSTRUCTION/fuzz/$cible"
    travail="$CORPUS/$cible"
    artefacts="$CONSTRUCTION/artefacts/$cible"
    # Beside its corpus: two campaigns of one target on two corpora keep their own logs.
    journal="$CORPUS/campagne-$cible.log"
    mkdir -p "$travail" "$artefacts"
    echo "== $cible : $EXECUTIONS exécutions au plus$([ "$DUREE" -gt 0 ] && echo ", $DUREE s au plus"), corpus $travail"

    debut="$(date +%s)"
    statut=0
    nice -n "$PRIORITE" "$programme" -runs="$EXECUTIONS" -max_total_time="$DUREE" \
        "${OPTIONS_FUZZ[@]}" -artifact_prefix="$artefacts/" "$travail" "$(graines "$cible")" \
        >"$journal" 2>&1 || statut=$?
    duree=$(($(date +%s) - debut))
    executions="$(valeur_stat "$journal" number_of_executed_units)"
    parSeconde="$(valeur_stat "$journal" average_exec_per_sec)"
    # 72: interrupted by Ctrl-C; what was found so far is kept and minimised all the same.
    if [ "$statut" -ne 0 ] && [ "$statut" -ne 72 ]; then
        echo "ÉCHEC de $cible (code $statut) ; fin du journal $journal :"
        tail -n 40 "$journal"
        ls "$artefacts"
        echec=1
    fi

    # Minimise: keep only the inputs that add coverage, in a fresh folder that then replaces the
    # work corpus.
    avant="$(nombre_fichiers "$travail")"
    minimal="$CORPUS/.$cible.minimal"
    rm -rf "$minimal"
    mkdir -p "$minimal"
    if nice -n "$PRIORITE" "$programme" -merge=1 "${OPTIONS_FUZZ[@]}" \
        -artifact_prefix="$artefacts/" "$minimal" "$travail" >"$journal.fusion" 2>&1; then
        rm -rf "$travail"
        mv "$minimal" "$travail"
    else
        echo "La minimisation de $cible a échoué (journal $journal.fusion) ; corpus gardé tel quel."
        rm -rf "$minimal"
        echec=1
    fi
    # Coverage of the kept corpus: edges and features once it has all been run.
    couverture="$("$programme" -runs=0 "${OPTIONS_FUZZ[@]}" "$travail" 2>&1 |
        sed -n 's/^#[0-9]*[[:space:]]*INITED cov: \([0-9]*\) ft: \([0-9]*\).*/\1 arêtes, \2 traits/p' | tail -n 1)"
    bilan+=("$(printf '%-12s %11s %8s %8s %6s -> %-6s %7s  %s' "$cible" "${executions:-?}" \
        "$duree" "${parSeconde:-?}" "$avant" "$(nombre_fichiers "$travail")" \
        "$(taille_ko "$travail")" "${couverture:-?}")")
    [ "$statut" -ne 72 ] || break
done

echo
echo "Cible         Exécutions  Durée(s)  Exéc/s   Corpus (fichiers)  Ko  Couverture"
printf '%s\n' "${bilan[@]}"
exit "$echec"
