#!/usr/bin/env bash
# The class load test: 30 seats, each a real process of the game with a host name of its own, 40
# pupils, 10,000 games on one Samba share mounted through FUSE, with seats killed, a teacher's
# edits made with complements-classe at any moment (pupils at a seat included), the file server stopped twice for 30 seconds and a record frozen; then the same load on a
# local folder, for the figures side by side (tests/classe/charge.py).
#   bash tests/classe/charge.sh BUILD_FOLDER [--court]
# --court: the short version run by CTest (5 seats, 200 games, kills, a teacher, a frozen record,
# the server stopped once for 10 seconds), on the Samba share where Samba and smbnetfs are
# there, then on a local folder.
# Exit code 77 (skipped) where root is missing, or, for the full run, FUSE or Samba.
# COMPLEMENTS_CHARGE_GARDER=FOLDER keeps a copy of the share's folder (serveur/) and of the seats'
# logs and folders (travail/) there, to study a fault the reader found.
set -uo pipefail

ICI="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
construction="$(cd "$1" && pwd)"
poste="$construction/tests/poste_charge"
classe="$construction/classe/complements-classe"
for programme in "$poste" "$classe"; do
    [ -x "$programme" ] || { echo "$programme manque : construire d'abord" >&2; exit 1; }
done
court=false
[ "${2:-}" = "--court" ] && court=true
if $court; then
    charge=(--postes 5 --parties 200 --tueries 6 --retouches 12 --pannes 1 --duree-panne 10)
else
    charge=(--postes 30 --parties 10000 --tueries 100 --retouches 200 --pannes 2 --duree-panne 30)
fi
[ "$(id -u)" -eq 0 ] || { echo "IGNORÉ : un nom de machine par poste demande root"; exit 77; }

travail="$(mktemp -d /tmp/complements-charge.XXXXXX)"
source "$ICI/../partage_smb.sh"
garder() {
    local garde="${COMPLEMENTS_CHARGE_GARDER:-}"
    [ -n "$garde" ] || return 0
    mkdir -p "$garde"
    if [ -n "$T" ]; then cp -a "$T/partage" "$garde/serveur" 2>/dev/null; fi
    cp -a "$travail" "$garde/travail"
}
trap 'garder; nettoyer_partage; rm -rf "$travail"' EXIT
trap 'exit 1' INT TERM HUP

code=0
if (verifier_outils_smb); then
    # Every seat's account reaches the mount: they are one account here, root.
    monter_partage || exit 1
    echo "== Partage SMB"
    python3 "$ICI/charge.py" --poste "$poste" --classe "$classe" --uts "${charge[@]}" \
        --dossier "$partage/CE1" --travail "$travail/smb" --figures "$travail/smb.json" \
        --arreter "pkill -KILL -f '[s]mbd --foreground.*$T/smb.conf'" \
        --relancer "source '$ICI/../partage_smb.sh'; T='$T'; port=$port; relancer_serveur" ||
        code=1
elif ! $court; then
    exit 77
fi
echo "== Dossier local"
python3 "$ICI/charge.py" --poste "$poste" --classe "$classe" --uts "${charge[@]}" --pannes 0 \
    --dossier "$travail/local/CE1" --travail "$travail/local" --figures "$travail/local.json" ||
    code=1
exit "$code"
