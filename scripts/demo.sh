#!/usr/bin/env bash
# The demo: a private MariaDB server in .demo/ loaded with generated
# conditions data, a settings file pointing at it, and ROOT with the panel
# opened on a time window that holds data. The server stops when ROOT exits.
#
#   ./quorvel demo [--rows N] [--seed S] [--reload] [--no-panel [--macro FILE]]
#
#   --rows N      alignment rows of the demo data (default: three days)
#   --seed S      seed of the generator
#   --reload      generate and load the data again
#   --no-panel    set everything up, run FILE (a ROOT macro) in batch if given,
#                 then stop the server: for scripted use
#
# Everything lives under .demo/ of the project: the server's data directory,
# its socket and log, and the working directory .demo/work (QUORVELPATH).
# Nothing outside the project is touched; the server listens on 127.0.0.1
# only, on a free port chosen at every start.
set -euo pipefail

TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$TOP/scripts/env.sh"

ROWS=""
SEED=""
RELOAD=0
PANEL=1
MACRO=""
while [ $# -gt 0 ]; do
   case "$1" in
      --rows) ROWS=$2; shift 2 ;;
      --seed) SEED=$2; shift 2 ;;
      --reload) RELOAD=1; shift ;;
      --no-panel) PANEL=0; shift ;;
      --macro) MACRO=$2; shift 2 ;;
      -h|--help) sed -n '2,17p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
      *) echo "demo: unknown option '$1'" >&2; exit 2 ;;
   esac
done
[ -z "$ROWS" ] || [[ "$ROWS" =~ ^[0-9]+$ ]] || { echo "demo: --rows needs a number" >&2; exit 2; }
[ -z "$SEED" ] || [[ "$SEED" =~ ^[0-9]+$ ]] || { echo "demo: --seed needs a number" >&2; exit 2; }

[ -n "${ROOT_PREFIX:-}" ] || quorvel_venv
[ -z "$MACRO" ] || MACRO=$(realpath "$MACRO")

DEMO="$TOP/.demo"
DBDIR="$DEMO/mariadb"
WORK="$DEMO/work"
SOCK="$DBDIR/mariadbd.sock"
ADMIN_USER=$(id -un)
APP_USER=quorvel_demo

umask 077
mkdir -p "$DEMO" "$WORK"/{data,plots,monitor}
chmod 700 "$DEMO"

if [ ${#SOCK} -ge 100 ]; then
   echo "demo: the project path is too long for a unix socket ($SOCK); move the project to a shorter path" >&2
   exit 1
fi

demo_log() { echo "demo: $*" >&2; }

admin() { mariadb --no-defaults --socket="$SOCK" -u "$ADMIN_USER" "$@"; }

free_port() {
   python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

SERVER_PID=""
stop_server() {
   if [ -n "$SERVER_PID" ] && kill -0 "$SERVER_PID" 2>/dev/null; then
      demo_log "stopping the demo server"
      kill -TERM "$SERVER_PID" 2>/dev/null || true
      for _ in $(seq 1 100); do
         kill -0 "$SERVER_PID" 2>/dev/null || break
         sleep 0.1
      done
      kill -0 "$SERVER_PID" 2>/dev/null && kill -KILL "$SERVER_PID" 2>/dev/null || true
      wait "$SERVER_PID" 2>/dev/null || true
   fi
   SERVER_PID=""
}
trap stop_server EXIT
trap 'exit 130' INT TERM

# A server of an earlier demo that was not stopped (the pid file names it, and
# it must be a server on our own data directory) is stopped first.
if [ -f "$DBDIR/mariadbd.pid" ]; then
   old=$(cat "$DBDIR/mariadbd.pid" 2>/dev/null || true)
   if [[ "$old" =~ ^[0-9]+$ ]] && tr '\0' ' ' <"/proc/$old/cmdline" 2>/dev/null | grep -q -- "--datadir=$DBDIR/data"; then
      demo_log "stopping the demo server left running (pid $old)"
      kill -TERM "$old" 2>/dev/null || true
      for _ in $(seq 1 100); do kill -0 "$old" 2>/dev/null || break; sleep 0.1; done
   fi
fi

if [ ! -d "$DBDIR/data/mysql" ]; then
   demo_log "creating the demo server's data directory in $DBDIR"
   rm -rf "$DBDIR"
   mkdir -p "$DBDIR/tmp"
   # A private tmpdir: servers bootstrapping side by side collide in /tmp.
   install_args=(--no-defaults --datadir="$DBDIR/data" --tmpdir="$DBDIR/tmp" --skip-test-db
                 --auth-root-authentication-method=socket --auth-root-socket-user="$ADMIN_USER")
   [ "$(id -u)" = 0 ] && install_args+=(--user=root)
   mariadb-install-db "${install_args[@]}" >"$DBDIR/install.log" 2>&1 || {
      cat "$DBDIR/install.log" >&2; demo_log "mariadb-install-db failed"; exit 1; }
   rm -f "$DEMO/loaded"
fi

PORT=$(free_port)
mkdir -p "$DBDIR/tmp"
server_args=(--no-defaults --datadir="$DBDIR/data" --tmpdir="$DBDIR/tmp" --socket="$SOCK" --port="$PORT"
             --bind-address=127.0.0.1 --pid-file="$DBDIR/mariadbd.pid" --skip-name-resolve
             --skip-log-bin --innodb-buffer-pool-size=256M --max-allowed-packet=64M
             --local-infile=1 --log-error="$DBDIR/server.log")
[ "$(id -u)" = 0 ] && server_args+=(--user=root)
# Its own session: a Ctrl-C typed at the ROOT prompt is not for the server.
setsid mariadbd "${server_args[@]}" </dev/null >/dev/null 2>&1 &
SERVER_PID=$!
for i in $(seq 1 300); do
   if ! kill -0 "$SERVER_PID" 2>/dev/null; then
      tail -n 20 "$DBDIR/server.log" >&2; demo_log "the demo server did not start"; SERVER_PID=""; exit 1
   fi
   mariadb-admin --no-defaults --socket="$SOCK" -u "$ADMIN_USER" ping >/dev/null 2>&1 && break
   sleep 0.1
done
demo_log "demo server on 127.0.0.1:$PORT (socket $SOCK)"

# A fresh password at every start: it lives only in the settings file.
PASSWORD=$(python3 -c 'import secrets; print(secrets.token_urlsafe(18))')
admin <<SQL
CREATE USER IF NOT EXISTS '$APP_USER'@'localhost';
CREATE USER IF NOT EXISTS '$APP_USER'@'127.0.0.1';
ALTER USER '$APP_USER'@'localhost' IDENTIFIED BY '$PASSWORD';
ALTER USER '$APP_USER'@'127.0.0.1' IDENTIFIED BY '$PASSWORD';
SQL

# Demo data, generated and loaded once per generator setting.
want="rows=${ROWS:-default} seed=${SEED:-default} gen=$(cksum <"$TOP/scripts/make_demo_data.py" | cut -d' ' -f1)"
if [ "$RELOAD" = 1 ] || [ ! -f "$DEMO/loaded" ] || [ "$(cat "$DEMO/loaded")" != "$want" ] \
   || [ ! -f "$WORK/sql/summary.txt" ]; then
   demo_log "generating and loading the demo data ($want)"
   rm -f "$DEMO/loaded"
   gen_args=(--out "$WORK" --socket "$SOCK" --user "$ADMIN_USER")
   [ -n "$ROWS" ] && gen_args+=(--rows "$ROWS")
   [ -n "$SEED" ] && gen_args+=(--seed "$SEED")
   python3 "$TOP/scripts/make_demo_data.py" "${gen_args[@]}"
   # The barrel table of the Irvo plot macro, as a tree file to load in the panel.
   "$ROOT_PREFIX/bin/root.exe" -l -b -q -e "
      TFile f(\"$WORK/data/irvo_barrel.root\", \"recreate\");
      TTree t(\"tree\", \"Irvo barrel chambers\");
      t.ReadFile(\"$WORK/data/irvo_barrel.txt\");
      t.Write(); f.Close();
      gApplication->Terminate(t.GetEntries() > 0 ? 0 : 1);" >/dev/null
   echo "$want" >"$DEMO/loaded"
fi
admin <<SQL
GRANT SELECT ON \`cosmics\`.* TO '$APP_USER'@'localhost', '$APP_USER'@'127.0.0.1';
GRANT SELECT ON \`conditions_pilo_2004\`.* TO '$APP_USER'@'localhost', '$APP_USER'@'127.0.0.1';
GRANT SELECT ON \`IrvoAlignv2_pilo_2004\`.* TO '$APP_USER'@'localhost', '$APP_USER'@'127.0.0.1';
SQL

# Settings: readable by the owner only, since they hold the password.
RC="$WORK/quorvel.rc"
rm -f "$RC"
(umask 077; cat >"$RC" <<RC
# Quorvel demo settings, written by scripts/demo.sh at every start.
Quorvel.Main.Host: 127.0.0.1:$PORT
Quorvel.Main.User: $APP_USER
Quorvel.Main.Password: $PASSWORD
Quorvel.Irvo.Host: 127.0.0.1:$PORT
Quorvel.Irvo.User: $APP_USER
Quorvel.Irvo.Password: $PASSWORD
Quorvel.MonitorDir: $WORK/monitor
Quorvel.IrvoPlotFile: $WORK/plots/irvo_macro1.ps
RC
)
chmod 600 "$RC"
export QUORVELPATH="$WORK"
# The demo's own settings, not a user's environment, decide where it connects.
unset QUORVEL_MAIN_HOST QUORVEL_MAIN_USER QUORVEL_MAIN_PASSWORD QUORVEL_IRVO_HOST QUORVEL_IRVO_USER \
      QUORVEL_IRVO_PASSWORD QUORVEL_MONITOR_DIR QUORVEL_IRVO_PLOT_FILE QUORVEL_MAIN_SSL QUORVEL_IRVO_SSL

# The panel's window: the first day of data (local time, like the panel).
first=$(sed -n 's/^first //p' "$WORK/sql/summary.txt")
last=$(sed -n 's/^last //p' "$WORK/sql/summary.txt")
from=$((first + 60))
to=$((first + 86400))
[ "$to" -le "$last" ] || to=$last
[ "$to" -gt "$from" ] || to=$((from + 3600))
read -r y1 mo1 d1 h1 mi1 s1 < <(date -d "@$from" '+%Y %-m %-d %-H %-M %-S')
read -r y2 mo2 d2 h2 mi2 s2 < <(date -d "@$to" '+%Y %-m %-d %-H %-M %-S')
demo_log "data from $(date -d "@$first" '+%F %T') to $(date -d "@$last" '+%F %T'); window $(date -d "@$from" '+%F %T') .. $(date -d "@$to" '+%F %T')"

cd "$WORK"
if [ "$PANEL" = 1 ]; then
   "$ROOT_PREFIX/bin/root.exe" -l -e "
      auto *quorvelPanel = new PannelQuorvel(gClient->GetRoot(), 400, 300);
      quorvelPanel->fEntry21->SetTime($h1, $mi1, $s1);
      quorvelPanel->fEntry22->SetDate($y1, $mo1, $d1);
      quorvelPanel->fEntry23->SetTime($h2, $mi2, $s2);
      quorvelPanel->fEntry24->SetDate($y2, $mo2, $d2);" || true
else
   if [ -n "$MACRO" ]; then
      "$ROOT_PREFIX/bin/root.exe" -l -b -q "$MACRO" || { demo_log "macro $MACRO failed"; exit 1; }
   fi
fi
