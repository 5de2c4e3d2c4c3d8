#!/usr/bin/env bash
# The IT page's recipe for a class folder, run as written: its commands, then two pupil accounts
# of the class group that register and play on that folder, and one of them trying to put a link
# in place of a folder above the records. In a private mount namespace, with /srv on a tmpfs and
# the group `ce1` added to a copy of /etc/group, so that nothing of the machine is touched.
#   bash tests/recette_informatique.sh SOURCES POSTE
# Exit code 77 (skipped) without root or unshare.
set -uo pipefail

if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null || ! command -v setpriv >/dev/null; then
    echo "il faut root, unshare et setpriv : la recette de la page informatique n'est pas éprouvée" >&2
    exit 77
fi
if [ "${1:-}" != "--dedans" ]; then
    exec unshare --mount --propagation private bash "$0" --dedans "$@"
fi
shift
sources="$1"
poste="$2"
page="$sources/docs/informatique.md"
T="$(mktemp -d /tmp/complements-recette.XXXXXX)"
trap 'rm -rf "$T"' EXIT
chmod 755 "$T"

mount -t tmpfs -o mode=755 tmpfs /srv || { echo "pas de tmpfs sur /srv" >&2; exit 77; }
cp /etc/group "$T/group"
echo "ce1:x:61000:" >>"$T/group"
mount --bind "$T/group" /etc/group || exit 77

# The page's blocks: the setting (ini) and the commands under "Plusieurs comptes".
bloc() { # bloc TITLE LANGUAGE: the first fenced block of LANGUAGE after the heading TITLE
    awk -v titre="$1" -v langue="$2" '
        index($0, titre) == 1 { dans = 1; next }
        dans && /^## / { exit }
        dans && $0 == "```" langue { copie = 1; next }
        copie && $0 == "```" { exit }
        copie { print }' "$page"
}
commandes="$(bloc "## Plusieurs comptes d'élèves sur un même dossier" sh)"
reglage="$(bloc "## Le dossier de la classe" ini | sed -n 's/^dossier=//p')"
[ -n "$commandes" ] && [ -n "$reglage" ] || { echo "la page n'a plus la recette ou le réglage" >&2; exit 1; }
echo "$commandes"
# As written: sudo is root's own here when the machine has none.
( command -v sudo >/dev/null || sudo() { "$@"; }; export -f sudo 2>/dev/null; set -e; eval "$commandes" ) ||
    { echo "une commande de la recette a échoué" >&2; exit 1; }

echec=0
compte() { # compte UID COMMAND...: runs a command as a pupil account of the class group
    local uid="$1"; shift
    local maison="$T/maison-$uid"
    mkdir -p "$maison" && chown "$uid:$uid" "$maison"
    ( cd "$maison" && HOME="$maison" setpriv --reuid="$uid" --regid="$uid" --groups=61000 "$@" )
}
verifier() { # verifier MESSAGE COMMAND...
    local message="$1"; shift
    if ! "$@"; then echo "ÉCHEC : $message" >&2; echec=1; fi
}
verifier "le compte A inscrit Ana et joue" compte 61001 "$poste" "$reglage" Ana 1 3
verifier "le compte B joue Ana" compte 61002 "$poste" "$reglage" Ana 1 2
verifier "le compte B inscrit Bob et joue" compte 61002 "$poste" "$reglage" Bob 1 4
verifier "le compte A joue Bob" compte 61001 "$poste" "$reglage" Bob 1 1
for eleve in Ana Bob; do
    fiche="$reglage/$eleve"
    verifier "la fiche de $eleve a ses deux parties" test "$(grep -c ' -> Niveau ' "$fiche")" -eq 2
    verifier "la fiche de $eleve est au groupe de la classe, 664" \
        test "$(stat -c '%g %a' "$fiche")" = "61000 664"
done
# A pupil of the class cannot put a link in place of a folder above the records.
parent="$(dirname "$reglage")"
if compte 61002 mv "$parent" "$parent.vole" 2>/dev/null; then
    echo "ÉCHEC : un compte de la classe a pu renommer $parent" >&2
    echec=1
fi
exit "$echec"
