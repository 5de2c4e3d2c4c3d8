#!/usr/bin/env bash
# The IT page's one command for a class folder, `complements-classe preparer`, run as root: then
# two pupil accounts of the class group register and play on that folder, one of them tries to
# put a link in place of a folder above the records, and the command refuses a path that a pupil
# account could change. In a private mount namespace, with /srv on a tmpfs and the group `ce1`
# added to a copy of /etc/group, so that nothing of the machine is touched.
#   bash tests/recette_preparer.sh COMPLEMENTS_CLASSE POSTE
# Exit code 77 (skipped) without root or unshare.
set -uo pipefail

if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null || ! command -v setpriv >/dev/null; then
    echo "il faut root, unshare et setpriv : complements-classe preparer n'est pas éprouvé" >&2
    exit 77
fi
if [ "${1:-}" != "--dedans" ]; then
    exec unshare --mount --propagation private bash "$0" --dedans "$@"
fi
shift
classe="$1"
poste="$2"
T="$(mktemp -d /tmp/complements-preparer.XXXXXX)"
trap 'rm -rf "$T"' EXIT
chmod 755 "$T"

mount -t tmpfs -o mode=755 tmpfs /srv || { echo "pas de tmpfs sur /srv" >&2; exit 77; }
cp /etc/group "$T/group"
echo "ce1:x:61000:" >>"$T/group"
mount --bind "$T/group" /etc/group || exit 77

echec=0
verifier() { # verifier MESSAGE COMMAND...
    local message="$1"; shift
    if ! "$@"; then echo "ÉCHEC : $message" >&2; echec=1; fi
}
compte() { # compte UID COMMAND...: runs a command as a pupil account of the class group
    local uid="$1"; shift
    local maison="$T/maison-$uid"
    mkdir -p "$maison" && chown "$uid:$uid" "$maison"
    ( cd "$maison" && HOME="$maison" setpriv --reuid="$uid" --regid="$uid" --groups=61000 "$@" )
}

fiches=/srv/ecole/CE1/Eleve/KAVRO
( umask 077 && "$classe" preparer "$fiches" --groupe ce1 ) >"$T/sortie" 2>&1
verifier "preparer réussit" test $? -eq 0
cat "$T/sortie"
verifier "preparer dit ce qu'il a créé" grep -q "^créé $fiches : dossier des fiches, groupe ce1, droits 2775.$" "$T/sortie"
verifier "les dossiers au-dessus sont 755 à root, quel que soit le masque" \
    test "$(stat -c '%a %u' /srv/ecole /srv/ecole/CE1 /srv/ecole/CE1/Eleve | sort -u)" = "755 0"
verifier "le dossier des fiches est 2775 au groupe ce1" test "$(stat -c '%a %g' "$fiches")" = "2775 61000"
for cache in .ecriture .sauvegardes .verrous .en-attente; do
    verifier "$cache est créé au groupe ce1" test "$(stat -c '%g' "$fiches/$cache")" = 61000
done

verifier "le compte A inscrit Ana et joue" compte 61001 "$poste" "$fiches" Ana 1 3
verifier "le compte B joue Ana" compte 61002 "$poste" "$fiches" Ana 1 2
verifier "le compte B inscrit Bob et joue" compte 61002 "$poste" "$fiches" Bob 1 4
verifier "le compte A joue Bob" compte 61001 "$poste" "$fiches" Bob 1 1
for eleve in Ana Bob; do
    verifier "la fiche de $eleve a ses deux parties" test "$(grep -c ' -> Niveau ' "$fiches/$eleve")" -eq 2
    verifier "la fiche de $eleve est au groupe de la classe, 664" \
        test "$(stat -c '%g %a' "$fiches/$eleve")" = "61000 664"
done
if compte 61002 mv /srv/ecole/CE1/Eleve /srv/ecole/CE1/Eleve.vole 2>/dev/null; then
    echo "ÉCHEC : un compte de la classe a pu renommer /srv/ecole/CE1/Eleve" >&2
    echec=1
fi
# Run again, it changes nothing and says so.
verifier "preparer une seconde fois réussit" "$classe" preparer "$fiches" --groupe ce1

# A folder above that a pupil account owns: refused, nothing made below it.
mkdir -p /srv/ecole/CE2 && chown 61001:61000 /srv/ecole/CE2
"$classe" preparer /srv/ecole/CE2/Eleve/KAVRO --groupe ce1 2>"$T/refus"
verifier "un dossier au-dessus à un élève est refusé (code 1)" test $? -eq 1
verifier "le refus dit quel dossier" grep -q "« /srv/ecole/CE2 » peut être modifié par un autre compte" "$T/refus"
verifier "rien n'est créé sous un dossier refusé" test ! -e /srv/ecole/CE2/Eleve
exit "$echec"
