#!/usr/bin/env bash
# Runs the class road (tst_reseau) on a real SMB share: Samba's smbd on the loopback address
# only, on a port of its own, the share mounted through FUSE with smbnetfs. Everything lives in
# a temporary folder and goes away at the end, server and mount included.
#   bash tests/smb.sh /path/to/tst_reseau
# Exit code 77 (skipped) where FUSE, Samba or root is missing.
set -uo pipefail

programme="$1"
ignorer() {
    echo "IGNORÉ : $*"
    exit 77
}
[ -c /dev/fuse ] || ignorer "/dev/fuse absent : pas de FUSE ici, le partage SMB n'est pas éprouvé"
for outil in smbd smbnetfs; do
    command -v "$outil" >/dev/null 2>&1 ||
        ignorer "$outil manque (paquets samba et smbnetfs) : le partage SMB n'est pas éprouvé"
done
[ "$(id -u)" -eq 0 ] || ignorer "smbd doit être lancé par root : le partage SMB n'est pas éprouvé"

T="$(mktemp -d /tmp/complements-smb.XXXXXX)"
smbd_pid=""
fuse_pid=""
nettoyer() {
    if [ -n "$fuse_pid" ]; then
        fusermount3 -u "$T/montage" 2>/dev/null || fusermount -u "$T/montage" 2>/dev/null ||
            umount -l "$T/montage" 2>/dev/null
        kill "$fuse_pid" 2>/dev/null
        wait "$fuse_pid" 2>/dev/null
    fi
    if [ -n "$smbd_pid" ]; then
        kill "$smbd_pid" 2>/dev/null
        wait "$smbd_pid" 2>/dev/null
    fi
    mountpoint -q "$T/montage" 2>/dev/null || rm -rf "$T"
}
trap nettoyer EXIT
trap 'exit 1' INT TERM HUP

mkdir -p "$T"/{partage,montage,journal,maison/.smb} "$T"/samba/{private,lock,state,cache,pid,ncalrpc}
chmod 0777 "$T/partage"

# A free port, from a range that nothing standard uses; smbd's own failure to listen retries.
demarrer_smbd() {
    local port="$1"
    cat >"$T/smb.conf" <<FIN
[global]
  netbios name = COMPLEMENTS
  workgroup = ECOLE
  server role = standalone server
  interfaces = 127.0.0.1
  bind interfaces only = yes
  smb ports = $port
  disable netbios = yes
  server min protocol = SMB2
  private dir = $T/samba/private
  lock directory = $T/samba/lock
  state directory = $T/samba/state
  cache directory = $T/samba/cache
  pid directory = $T/samba/pid
  ncalrpc dir = $T/samba/ncalrpc
  log file = $T/journal/smbd.log
  passdb backend = tdbsam:$T/samba/private/passdb.tdb
  map to guest = Bad User
  load printers = no
  printcap name = /dev/null
  disable spoolss = yes
[classe]
  path = $T/partage
  read only = no
  guest ok = yes
  force user = root
FIN
    # Without --no-process-group smbd makes its own session: it signals its whole process
    # group when it stops, which must not be ours.
    smbd --foreground --debug-stdout -s "$T/smb.conf" \
        >"$T/journal/smbd.out" 2>&1 &
    smbd_pid=$!
    for _ in $(seq 50); do
        if ss -ltn "sport = :$port" 2>/dev/null | grep -q "127.0.0.1:$port"; then
            return 0
        fi
        kill -0 "$smbd_pid" 2>/dev/null || break
        sleep 0.2
    done
    kill "$smbd_pid" 2>/dev/null
    wait "$smbd_pid" 2>/dev/null
    smbd_pid=""
    return 1
}
port=""
for _ in 1 2 3 4 5; do
    candidat=$((42000 + RANDOM % 20000))
    if demarrer_smbd "$candidat"; then
        port="$candidat"
        break
    fi
done
if [ -z "$port" ]; then
    cat "$T/journal/smbd.out" >&2
    echo "smbd n'a pas pu démarrer" >&2
    exit 1
fi

# smbnetfs reads its settings and the client's smb.conf from ~/.smb; a guest login.
export HOME="$T/maison"
printf '[global]\n  client min protocol = SMB2\n' >"$HOME/.smb/smb.conf"
printf 'smb_query_browsers false\nauth "127.0.0.1" "invite" ""\n' >"$HOME/.smb/smbnetfs.conf"
chmod 600 "$HOME/.smb/smbnetfs.conf"
smbnetfs "$T/montage" -f -o "config=$HOME/.smb/smbnetfs.conf" >"$T/journal/smbnetfs.out" 2>&1 &
fuse_pid=$!
partage="$T/montage/127.0.0.1:$port/classe"
for _ in $(seq 50); do
    [ -d "$partage" ] && ls "$partage" >/dev/null 2>&1 && break
    sleep 0.2
done
if ! ls "$partage" >/dev/null 2>&1; then
    cat "$T/journal/smbnetfs.out" >&2
    ignorer "le montage FUSE de smbnetfs a échoué ici : le partage SMB n'est pas éprouvé"
fi
echo "Partage //127.0.0.1:$port/classe monté sur $partage"

# Bounded below CTest's own limit, so that the server and the mount always go away here.
COMPLEMENTS_DOSSIER_RESEAU="$partage" timeout 480 "$programme"
code=$?
# What the server saw: every file went through it.
if [ -z "$(ls -A "$T/partage")" ]; then
    echo "le partage est vide côté serveur : le test n'est pas passé par SMB" >&2
    code=1
fi
exit "$code"
