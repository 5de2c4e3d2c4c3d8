#!/usr/bin/env bash
# Checks the game as the desktop and a school's package manager see it: the menu entry and the
# software-centre description, then the Debian package made from a build folder (build/test by
# default), unpacked into a throw-away root, and the program it installs started in a fresh folder.
#   bash scripts/paquet.sh [BUILD_FOLDER]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

installer_paquets "${PAQUETS_PAQUET[@]}"

CONSTRUCTION="$(cd "${1:-$RACINE/build/test}" && pwd)"
ID=fr.complements.Complements
TAILLES_ICONE=(16 22 24 32 48 64 128 256)

echec() {
    echo "ÉCHEC : $*" >&2
    exit 1
}

# valider DOSSIER: the menu entry and the description under DOSSIER (share/ layout or data/).
valider() {
    desktop-file-validate "$1/$2"
    appstreamcli validate --no-net --strict "$1/$3"
}

echo "== Menu entry and software-centre description"
valider "$RACINE/data" "$ID.desktop" "$ID.metainfo.xml"

echo "== Debian package"
cmake --build "$CONSTRUCTION" -j "$(nproc)" # the package is made from what is built there: bring it up to date
rm -rf "$CONSTRUCTION/paquets"
journal_cpack="$CONSTRUCTION/cpack.log"
(cd "$CONSTRUCTION" && cpack -G DEB) >"$journal_cpack" 2>&1 ||
    { cat "$journal_cpack" >&2; echec "cpack n'a pas construit le paquet"; }
paquets=("$CONSTRUCTION"/paquets/complements_*.deb)
[ ${#paquets[@]} -eq 1 ] && [ -f "${paquets[0]}" ] || echec "aucun paquet .deb unique dans $CONSTRUCTION/paquets"
deb="${paquets[0]}"
echo "$(basename "$deb"): $(du -k "$deb" | cut -f1) Kio"

# The libraries found by dpkg-shlibdeps, and what the program needs beyond them.
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
noms="$(tr ',|' '\n\n' <<<"$depends" | sed -E 's/^ *([^ (]+).*/\1/')"
for nom in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins fonts-liberation; do
    grep -qxF "$nom" <<<"$noms" || echec "le paquet ne dépend pas de $nom"
done
# Every dependency is met on this machine, where the game was just built and tested.
while IFS= read -r groupe; do
    satisfait=0
    IFS='|' read -ra choix <<<"$groupe"
    for c in "${choix[@]}"; do
        nom="$(sed -E 's/^ *([^ (]+).*/\1/' <<<"$c")"
        contrainte="$(sed -nE 's/.*\(([<>=]+) *([^ )]+)\).*/\1 \2/p' <<<"$c")"
        version="$(dpkg-query -W -f='${db:Status-Status} ${Version}\n' "$nom" 2>/dev/null |
            awk '$1 == "installed" { print $2; exit }')"
        [ -n "$version" ] || continue
        if [ -z "$contrainte" ] || dpkg --compare-versions "$version" $contrainte; then
            satisfait=1
        fi
    done
    [ $satisfait -eq 1 ] || echec "dépendance non satisfaite ici : $groupe"
done < <(tr ',' '\n' <<<"$depends")

racine="$(mktemp -d)"
travail="$(mktemp -d)"
trap 'rm -rf "$racine" "$travail"' EXIT
dpkg -x "$deb" "$racine"
programme="$racine/usr/bin/complements"
[ -x "$programme" ] || echec "usr/bin/complements manque dans le paquet"
! readelf -d "$programme" | grep -Eq 'RPATH|RUNPATH' || echec "le programme installé garde un chemin de construction"
valider "$racine/usr/share" "applications/$ID.desktop" "metainfo/$ID.metainfo.xml"
for taille in "${TAILLES_ICONE[@]}"; do
    icone="$racine/usr/share/icons/hicolor/${taille}x${taille}/apps/$ID.png"
    file -b "$icone" | grep -q "^PNG image data, $taille x $taille, 8-bit/color RGBA" ||
        echec "icône ${taille}x${taille} absente ou mal formée : $(file -b "$icone" 2>&1)"
done

echo "== The installed program, started in an empty folder"
# The game has no option to stop by itself: it must still be running when timeout stops it.
statut=0
(cd "$travail" && QT_QPA_PLATFORM=offscreen timeout -s TERM 3 "$programme") \
    >"$travail/journal" 2>&1 || statut=$?
[ $statut -eq 124 ] || { cat "$travail/journal" >&2; echec "le programme s'est arrêté de lui-même (code $statut)"; }
[ -d "$travail/Eleve/KAVRO" ] || echec "le dossier Eleve/KAVRO n'a pas été créé"
echo "Paquet vérifié : $(basename "$deb")"
