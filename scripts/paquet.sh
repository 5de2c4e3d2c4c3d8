#!/usr/bin/env bash
# Checks the game as the desktop and a school's package manager see it: the menu entry and the
# software-centre description, then the Debian package made from a build folder (build/test by
# default): lintian, the hardening of its programs, then unpacked into a throw-away root, where
# the links of its pages are followed and the program it installs is started in a fresh folder.
#   bash scripts/paquet.sh [BUILD_FOLDER]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

installer_paquets "${PAQUETS_PAQUET[@]}"

CONSTRUCTION="$(cd "${1:-$RACINE/build/test}" && pwd)"
ID=fr.complements.complements
ID_CLASSE=fr.complements.classe # the teacher's window's menu entry
TAILLES_ICONE=(16 22 24 32 48 64 128 256)

echec() {
    echo "ÉCHEC : $*" >&2
    exit 1
}

# valider DOSSIER: the menu entry and the description under DOSSIER (share/ layout or data/).
# Not even a pedantic remark on the description is let through.
valider() {
    desktop-file-validate "$1/$2"
    local remarques
    remarques="$(appstreamcli validate --no-net --strict --pedantic "$1/$3")" ||
        { echo "$remarques" >&2; echec "fiche AppStream invalide : $1/$3"; }
    ! grep -E '^[EWIP]: ' <<<"$remarques" || echec "appstreamcli a des remarques sur $1/$3"
}

echo "== Menu entry and software-centre description"
valider "$RACINE/data" "$ID.desktop" "$ID.metainfo.xml"
desktop-file-validate "$RACINE/data/$ID_CLASSE.desktop"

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

echo "== lintian"
# Tags kept on purpose are listed with their reason in paquet/lintian-overrides.
journal_lintian="$CONSTRUCTION/lintian.log"
statut=0
lintian --pedantic --display-info --fail-on error,warning --tag-display-limit 0 "$deb" \
    >"$journal_lintian" 2>&1 || statut=$?
grep -v '^running with root privileges' "$journal_lintian" || true
[ $statut -eq 0 ] || echec "lintian signale des erreurs ou des avertissements (code $statut)"
! grep -Eq '^[EW]: ' "$journal_lintian" || echec "lintian signale des erreurs ou des avertissements"

racine="$(mktemp -d)"
travail="$(mktemp -d)"
trap 'rm -rf "$racine" "$travail"' EXIT
dpkg -x "$deb" "$racine"
programme="$racine/usr/bin/complements"
[ -x "$programme" ] || echec "usr/bin/complements manque dans le paquet"
! readelf -d "$programme" | grep -Eq 'RPATH|RUNPATH' || echec "le programme installé garde un chemin de construction"
# Debian's hardening, checked on the programs themselves rather than trusted to the build flags.
for nom in complements complements-bilan complements-classe; do
    binaire="$racine/usr/bin/$nom"
    readelf -h "$binaire" | grep -q 'Type: *DYN' || echec "$nom n'est pas un exécutable indépendant de la position (PIE)"
    readelf -lW "$binaire" | grep -q GNU_RELRO || echec "$nom n'a pas de relocations en lecture seule (RELRO)"
    readelf -dW "$binaire" | grep -Eq 'FLAGS.*BIND_NOW' || echec "$nom n'est pas lié dès le démarrage (BIND_NOW)"
    ! readelf -SW "$binaire" | grep -Eq ' \.(symtab|debug_info|comment) ' || echec "$nom n'est pas dépouillé (strip)"
done
for fichier in usr/share/doc/complements/copyright usr/share/doc/complements/changelog.Debian.gz \
    usr/share/man/man6/complements.6.gz usr/share/man/fr/man6/complements.6.gz \
    usr/share/man/man1/complements-bilan.1.gz usr/share/man/fr/man1/complements-bilan.1.gz \
    usr/share/man/man1/complements-classe.1.gz usr/share/man/fr/man1/complements-classe.1.gz \
    usr/share/doc/complements/enseignant.md usr/share/doc/complements/informatique.md \
    usr/share/doc/complements/en/teacher.md usr/share/doc/complements/en/it.md; do
    [ -s "$racine/$fichier" ] || echec "$fichier manque dans le paquet"
done
# The installed pages are read with no repository beside them: each link must stay among them.
python3 "$RACINE/tests/liens.py" "$racine/usr/share/doc/complements" ||
    echec "une page de /usr/share/doc/complements mène à un fichier que le paquet n'installe pas"
[ "$(zcat "$racine/usr/share/doc/complements/changelog.Debian.gz" | sed -nE '1s/^complements \(([^)]*)\).*/\1/p')" = \
    "$(dpkg-deb -f "$deb" Version)" ] || echec "la première entrée de paquet/changelog n'a pas la version du paquet"
valider "$racine/usr/share" "applications/$ID.desktop" "metainfo/$ID.metainfo.xml"
desktop-file-validate "$racine/usr/share/applications/$ID_CLASSE.desktop"
grep -qx 'Exec=complements-classe' "$racine/usr/share/applications/$ID_CLASSE.desktop" ||
    echec "l'entrée de menu de la fenêtre de l'enseignant ne lance pas complements-classe"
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
