#!/usr/bin/env bash
# Runs the class road (tst_reseau), or another test program, on a real SMB share
# (tests/partage_smb.sh); what follows the program is handed to it (test functions).
#   bash tests/smb.sh /path/to/tst_reseau [ARGUMENTS]
# Exit code 77 (skipped) where FUSE, Samba or root is missing.
set -uo pipefail

programme="$1"
source "$(dirname "${BASH_SOURCE[0]}")/partage_smb.sh"
verifier_outils_smb
trap nettoyer_partage EXIT
trap 'exit 1' INT TERM HUP
monter_partage || exit 1

# Bounded below CTest's own limit, so that the server and the mount always go away here.
COMPLEMENTS_DOSSIER_RESEAU="$partage" timeout 480 "$programme" "${@:2}"
code=$?
# What the server saw: every file went through it.
if [ -z "$(ls -A "$T/partage")" ]; then
    echo "le partage est vide côté serveur : le test n'est pas passé par SMB" >&2
    code=1
fi
exit "$code"
