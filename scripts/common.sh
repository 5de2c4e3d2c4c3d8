# Shared by the two commands of the README: what the project needs from Debian, installed only
# when missing, so a second run costs nothing.
set -euo pipefail

RACINE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# libxcb1-dev and pkgconf: the window tells X11 window managers what Qt has no words for.
PAQUETS=(cmake ninja-build g++ qt6-base-dev fonts-liberation locales libbenchmark-dev man-db
    libxcb1-dev pkgconf python3)
# What checking the menu entry, the software-centre description and the Debian package needs
# (scripts/paquet.sh).
PAQUETS_PAQUET=(desktop-file-utils appstream dpkg-dev file lintian binutils python3)
# The fuzz targets (fuzz/run.sh): clang and its libFuzzer and sanitizer runtimes.
PAQUETS_FUZZ=(clang-14 libclang-rt-14-dev)
# The class road on a real SMB share (tests/smb.sh): a Samba server and the FUSE client that
# mounts its share, and ss to see the server listening.
PAQUETS_RESEAU=(samba smbnetfs fuse3 iproute2)
# The benchmarks (bench/run.sh): a private X server for the start-up timing, and the X libraries
# that the timers of the window's appearance and of the keys are built with; strace counts a
# seat's calls on the class folder (bench/allers_retours.sh).
PAQUETS_BENCH=(xvfb libxcb1-dev libxcb-xtest0-dev pkgconf valgrind strace)

# The desktop tests (tests/bureau): a private X server, two real window managers (openbox with
# the tint2 taskbar, and xfwm4), the X tools that drive and inspect them, and the accessibility
# bus read from Python through GObject introspection.
PAQUETS_BUREAU=(xvfb openbox tint2 xfwm4 xdotool x11-utils dbus at-spi2-core python3-gi
    gir1.2-atspi-2.0)

sudo_si_besoin() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

installer_paquets() {
    local manquants=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
            manquants+=("$p")
    done
    if [ ${#manquants[@]} -gt 0 ]; then
        echo "Installation de : ${manquants[*]}"
        sudo_si_besoin apt-get update -q
        sudo_si_besoin env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${manquants[@]}"
    fi
}

# The result lines carry the date in the locale's short format; tests read it in French.
installer_locale_fr() {
    if ! locale -a 2>/dev/null | grep -qi '^fr_FR\.utf-\?8$'; then
        sudo_si_besoin sed -i 's/^# *\(fr_FR\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
        grep -q '^fr_FR.UTF-8 UTF-8' /etc/locale.gen ||
            echo 'fr_FR.UTF-8 UTF-8' | sudo_si_besoin tee -a /etc/locale.gen >/dev/null
        sudo_si_besoin locale-gen >/dev/null
    fi
}

# The class report's page is checked in a headless browser (tests/bilan_chromium.sh), its
# printout through pdftoppm and pdfinfo, its phone-sized picture read with python3.
installer_chromium() {
    if ! command -v chromium >/dev/null 2>&1; then
        installer_paquets chromium
    fi
    installer_paquets poppler-utils python3
}

installer_bench() {
    installer_paquets "${PAQUETS[@]}" "${PAQUETS_BENCH[@]}"
    installer_locale_fr
}

# configurer DOSSIER [options cmake...]
# Configures once, and again whenever the options (or the sources, SOURCES_CMAKE, the tree by
# default) differ from those of the last configuration.
configurer() {
    local dossier="$1"
    shift
    local sources="${SOURCES_CMAKE:-$RACINE}"
    local options="$*"
    [ -z "${SOURCES_CMAKE:-}" ] || options="$SOURCES_CMAKE $options"
    local trace="$dossier/.options-configurer"
    if [ ! -f "$dossier/build.ninja" ] || [ ! -f "$trace" ] || [ "$(cat "$trace")" != "$options" ]; then
        # An option dropped since the last run would otherwise stay in the cache.
        if [ -f "$trace" ]; then rm -f "$dossier/CMakeCache.txt"; fi
        cmake -S "$sources" -B "$dossier" -G Ninja "$@"
        printf '%s' "$options" >"$trace"
    fi
}
