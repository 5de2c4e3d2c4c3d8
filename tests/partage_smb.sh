# A real SMB share for the tests, sourced by tests/smb.sh and tests/classe/charge.sh: Samba's
# smbd on the loopback address only, on a port of its own, the share mounted through FUSE with
# smbnetfs. Everything lives in a temporary folder ($T) and goes away with nettoyer_partage.
#   source tests/partage_smb.sh
#   verifier_outils_smb || exit 77
#   monter_partage || exit 1      # sets $partage, the mounted share's path
#   arreter_serveur; relancer_serveur   # a file server that goes away, and comes back

ignorer() {
    echo "IGNORÉ : $*"
    exit 77
}

verifier_outils_smb() {
    [ -c /dev/fuse ] || ignorer "/dev/fuse absent : pas de FUSE ici, le partage SMB n'est pas éprouvé"
    for outil in smbd smbnetfs; do
        command -v "$outil" >/dev/null 2>&1 ||
            ignorer "$outil manque (paquets samba et smbnetfs) : le partage SMB n'est pas éprouvé"
    done
    [ "$(id -u)" -eq 0 ] || ignorer "smbd doit être lancé par root : le partage SMB n'est pas éprouvé"
}

T=""
smbd_pid=""
fuse_pid=""
port=""
partage=""
nettoyer_partage() {
    [ -n "$T" ] || return 0
    if [ -n "$fuse_pid" ]; then
        fusermount3 -u "$T/montage" 2>/dev/null || fusermount -u "$T/montage" 2>/dev/null ||
            umount -l "$T/montage" 2>/dev/null
        kill "$fuse_pid" 2>/dev/null
        wait "$fuse_pid" 2>/dev/null
    fi
    arreter_serveur
    mountpoint -q "$T/montage" 2>/dev/null || rm -rf "$T"
}

# smbd on `port`; its own failure to listen is reported, so that another port can be tried.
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
        >>"$T/journal/smbd.out" 2>&1 &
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

# The file server stops, as a server of the school that is switched off: its children (one per
# client connection) go with it, and so does one started again from another shell.
arreter_serveur() {
    [ -n "$T" ] && pkill -KILL -f "[s]mbd --foreground.*$T/smb.conf" 2>/dev/null
    [ -n "$smbd_pid" ] && wait "$smbd_pid" 2>/dev/null
    smbd_pid=""
    return 0
}

relancer_serveur() {
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        demarrer_smbd "$port" && return 0
        sleep 1
    done
    return 1
}

monter_partage() {
    T="$(mktemp -d /tmp/complements-smb.XXXXXX)"
    mkdir -p "$T"/{partage,montage,journal,maison/.smb} "$T"/samba/{private,lock,state,cache,pid,ncalrpc}
    chmod 0777 "$T/partage"
    for _ in 1 2 3 4 5; do
        local candidat=$((42000 + RANDOM % 20000))
        if demarrer_smbd "$candidat"; then
            port="$candidat"
            break
        fi
    done
    if [ -z "$port" ]; then
        cat "$T/journal/smbd.out" >&2
        echo "smbd n'a pas pu démarrer" >&2
        return 1
    fi
    # smbnetfs reads its settings and the client's smb.conf from ~/.smb; a guest login.
    export HOME="$T/maison"
    printf '[global]\n  client min protocol = SMB2\n' >"$HOME/.smb/smb.conf"
    printf 'smb_query_browsers false\nauth "127.0.0.1" "invite" ""\n' >"$HOME/.smb/smbnetfs.conf"
    chmod 600 "$HOME/.smb/smbnetfs.conf"
    smbnetfs "$T/montage" -f -o "config=$HOME/.smb/smbnetfs.conf${OPTIONS_SMBNETFS:+,$OPTIONS_SMBNETFS}" \
        >"$T/journal/smbnetfs.out" 2>&1 &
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
}
