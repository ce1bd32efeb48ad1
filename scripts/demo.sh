#!/usr/bin/env bash
# The demo: a private MariaDB server in .demo/ loaded with generated
# conditions data, a settings file pointing at it, and ROOT with the panel
# opened on a time window that holds data.
#
#   ./quorvel demo [--rows N] [--seed S] [--reload] [--no-panel [--macro FILE]]
#   ./quorvel demo --server [--rows N] [--seed S] [--reload]
#   ./quorvel demo --stop
#
#   --rows N      alignment rows of the demo data (default: three days)
#   --seed S      seed of the generator
#   --reload      generate and load the data again
#   --no-panel    set everything up, run FILE (a ROOT macro) in batch if given,
#                 then stop the server: for scripted use
#   --server      start the server (or keep the running one) and leave it
#                 running for batch jobs and scripts, with no panel
#   --stop        stop the demo server
#
# A demo that finds the demo server running joins it: the server stops when
# the last demo using it ends (or its terminal closes), unless --server keeps
# it. Everything lives under .demo/ of the project (QUORVEL_DEMO_DIR elsewhere):
# the server's data directory, its socket and log, and the working directory
# .demo/work (QUORVELPATH). The server listens on 127.0.0.1 only.
set -euo pipefail

TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$TOP/scripts/env.sh"
source "$TOP/scripts/private-server.sh"

ROWS=""
SEED=""
RELOAD=0
PANEL=1
MACRO=""
MODE=session
while [ $# -gt 0 ]; do
   case "$1" in
      --rows) ROWS=$2; shift 2 ;;
      --seed) SEED=$2; shift 2 ;;
      --reload) RELOAD=1; shift ;;
      --no-panel) PANEL=0; shift ;;
      --macro) MACRO=$2; shift 2 ;;
      --server) MODE=server; PANEL=0; shift ;;
      --stop) MODE=stop; PANEL=0; shift ;;
      -h|--help) awk 'NR > 1 && !/^#/ {exit} NR > 1 {sub(/^# ?/, ""); print}' "${BASH_SOURCE[0]}"; exit 0 ;;
      *) echo "demo: unknown option '$1'" >&2; exit 2 ;;
   esac
done
[ -z "$ROWS" ] || [[ "$ROWS" =~ ^[0-9]+$ ]] || { echo "demo: --rows needs a number" >&2; exit 2; }
[ -z "$SEED" ] || [[ "$SEED" =~ ^[0-9]+$ ]] || { echo "demo: --seed needs a number" >&2; exit 2; }
[ -z "$MACRO" ] || [ "$MODE" = session ] || { echo "demo: --macro goes with --no-panel" >&2; exit 2; }
[ -z "$MACRO" ] || MACRO=$(realpath "$MACRO")

# A closed terminal fails the write; the demo still has to clean up after it.
demo_log() { echo "demo: $*" >&2 2>/dev/null || true; }

if [ "$PANEL" = 1 ] && [ -z "${DISPLAY:-}" ]; then
   demo_log "the panel needs an X display, and DISPLAY is not set."
   demo_log "Without a display, keep the demo server running and run batch jobs against it:"
   demo_log "  ./quorvel demo --server"
   demo_log "  cd .demo/work && QUORVELPATH=\$PWD ../../quorvel batch ../../examples/extract_and_plot.C"
   demo_log "  ./quorvel demo --stop"
   demo_log "(or ./quorvel demo --no-panel --macro FILE for one macro)"
   exit 1
fi

DEMO=$(realpath -m "${QUORVEL_DEMO_DIR:-$TOP/.demo}")
DBDIR="$DEMO/mariadb"
WORK="$DEMO/work"
RC="$WORK/quorvel.rc"
SESSIONS="$DEMO/sessions"
APP_USER=quorvel_demo
DATABASES=(cosmics conditions_pilo_2004 IrvoAlignv2_pilo_2004)

if [ "$MODE" = stop ] && [ ! -d "$DBDIR" ]; then
   demo_log "no demo server in $DEMO"
   exit 0
fi
umask 077
mkdir -p "$DEMO" "$WORK"/{data,plots,monitor} "$SESSIONS"
chmod 700 "$DEMO"

# One demo at a time decides about the server: starting, joining, stopping.
exec 9>"$DEMO/lock"
lock() {
   flock -n 9 && return 0
   demo_log "waiting for another demo that is starting or stopping the server"
   flock 9
}
unlock() { flock -u 9; }

# Demo sessions still running on the server, other than this one.
other_sessions() {
   local f pid
   for f in "$SESSIONS"/*; do
      [ -e "$f" ] || continue
      pid=${f##*/}
      if [ "$pid" != $$ ] && [ -d "/proc/$pid" ] && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q demo.sh; then
         echo "$pid"
      else
         [ "$pid" = $$ ] || rm -f "$f"
      fi
   done
}

stop_server() {
   bash "$PRIVATE_SERVER" status "$DBDIR" >/dev/null 2>&1 || return 0
   demo_log "stopping the demo server"
   bash "$PRIVATE_SERVER" stop "$DBDIR" 9>&-
}

if [ "$MODE" = stop ]; then
   lock
   rm -f "$DEMO/keep-server"
   others=$(other_sessions | tr '\n' ' ')
   [ -z "$others" ] || demo_log "demo sessions still running (pid ${others% }) lose their server"
   stop_server
   exit 0
fi

# The last demo session out stops the server, unless --server keeps it.
ROOT_PID=""
end_session() {
   trap - EXIT HUP INT TERM
   set +e
   if [ -n "$ROOT_PID" ] && kill -0 "$ROOT_PID" 2>/dev/null; then
      kill -HUP "$ROOT_PID" 2>/dev/null || true
      for _ in $(seq 1 30); do kill -0 "$ROOT_PID" 2>/dev/null || break; sleep 0.1; done
      kill -KILL "$ROOT_PID" 2>/dev/null || true
   fi
   lock
   rm -f "$SESSIONS/$$"
   if [ ! -f "$DEMO/keep-server" ] && [ -z "$(other_sessions)" ]; then
      stop_server
   fi
}

quorvel_setup
# The session and the generator of the demo data need the library (the data
# are made of its naming tables, schedule and layouts); the tests and
# benchmarks wait for ./quorvel build.
quorvel_build_library

# Until --server has handed the server over, it is a session like any other:
# interrupted while setting up, it leaves no server behind.
lock
echo $$ >"$SESSIONS/$$"
trap end_session EXIT
trap 'exit 129' HUP
trap 'exit 130' INT TERM

# The data loaded are those of this setting, this generator, and what it
# reads from this library.
generate() { TZ=UTC QUORVEL_BUILD_DIR="$BUILD_DIR" "$VENV/bin/python" "$TOP/scripts/make_demo_data.py" "$@"; }
inputs=$(generate --print-inputs 9>&- | cksum | cut -d' ' -f1)
want="rows=${ROWS:-default} seed=${SEED:-default} zone=UTC gen=$(cksum <"$TOP/scripts/make_demo_data.py" | cut -d' ' -f1) lib=$inputs"
if status=$(bash "$PRIVATE_SERVER" status "$DBDIR" 2>/dev/null); then
   read -r server_pid port <<<"$status"
   if [ "$RELOAD" = 1 ] || [ "$(cat "$DEMO/loaded" 2>/dev/null)" != "$want" ]; then
      demo_log "a demo server is already running (pid $server_pid) with other data; stop it first: ./quorvel demo --stop"
      exit 1
   fi
   others=$(other_sessions | tr '\n' ' ')
   demo_log "a demo is already running: joining its server (pid $server_pid) on 127.0.0.1:$port${others:+; demo sessions: pid ${others% }}"
else
   bash "$PRIVATE_SERVER" start "$DBDIR" 9>&- >/dev/null
   port=$(bash "$PRIVATE_SERVER" port "$DBDIR")
   demo_log "demo server on 127.0.0.1:$port (socket $DBDIR/mariadbd.sock)"
   # Demo data, generated and loaded once per generator setting, at fixed
   # instants (from 1 July 2004 00:00 UTC) whatever the zone of the user.
   if [ "$RELOAD" = 1 ] || [ "$(cat "$DEMO/loaded" 2>/dev/null)" != "$want" ] || [ ! -f "$WORK/sql/summary.txt" ]; then
      demo_log "generating and loading the demo data ($want)"
      rm -f "$DEMO/loaded"
      gen_args=(--out "$WORK" --socket "$DBDIR/mariadbd.sock" --user "$(id -un)")
      [ -n "$ROWS" ] && gen_args+=(--rows "$ROWS")
      [ -n "$SEED" ] && gen_args+=(--seed "$SEED")
      generate "${gen_args[@]}" 9>&-
      # The barrel table of the Irvo plot macro, as a tree file to load in the panel.
      "$ROOT_PREFIX/bin/root.exe" -l -b -q -e "
         TFile f(\"$WORK/data/irvo_barrel.root\", \"recreate\");
         TTree t(\"tree\", \"Irvo barrel chambers\");
         t.ReadFile(\"$WORK/data/irvo_barrel.txt\");
         t.Write(); f.Close();
         gApplication->Terminate(t.GetEntries() > 0 ? 0 : 1);" </dev/null >/dev/null 9>&-
      echo "$want" >"$DEMO/loaded"
   fi
   # A fresh password at every start: it lives only in the settings file.
   password=$(bash "$PRIVATE_SERVER" user "$DBDIR" "$APP_USER" "${DATABASES[@]}")
   bash "$PRIVATE_SERVER" settings "$RC" "127.0.0.1:$port" "$APP_USER" "$WORK" <<<"$password"
fi
if [ "$MODE" = server ]; then
   touch "$DEMO/keep-server"
   rm -f "$SESSIONS/$$"
   trap - EXIT HUP INT TERM
fi
unlock

export QUORVELPATH="$WORK"
# The demo's own settings, not a user's environment, decide where it connects.
private_server_clear_env

if [ "$MODE" = server ]; then
   demo_log "the demo server keeps running on 127.0.0.1:$port; stop it with: ./quorvel demo --stop"
   demo_log "settings in $RC; for batch jobs: cd $WORK && QUORVELPATH=\$PWD $TOP/quorvel batch JOB"
   exit 0
fi

# The panel's window: the first day of data, in the local time of the panel.
first=$(sed -n 's/^first //p' "$WORK/sql/summary.txt")
last=$(sed -n 's/^last //p' "$WORK/sql/summary.txt")
from=$((first + 60))
to=$((first + 86400))
[ "$to" -le "$last" ] || to=$last
[ "$to" -gt "$from" ] || to=$((from + 3600))
read -r y1 mo1 d1 h1 mi1 s1 < <(date -d "@$from" '+%Y %-m %-d %-H %-M %-S')
read -r y2 mo2 d2 h2 mi2 s2 < <(date -d "@$to" '+%Y %-m %-d %-H %-M %-S')
demo_log "data from $(date -d "@$first" '+%F %T %Z') to $(date -d "@$last" '+%F %T %Z'); window $(date -d "@$from" '+%F %T') .. $(date -d "@$to" '+%F %T')"

cd "$WORK"
if [ "$PANEL" = 1 ]; then
   # ROOT runs as a child this script waits for, so that a closed terminal
   # (SIGHUP) reaches the script at once and ends ROOT and the server; a
   # Ctrl-C is ROOT's alone.
   trap : INT
   "$ROOT_PREFIX/bin/root.exe" -l -e "
      auto *quorvelPanel = new PannelQuorvel(gClient->GetRoot(), 400, 300);
      quorvelPanel->fEntry21->SetTime($h1, $mi1, $s1);
      quorvelPanel->fEntry22->SetDate($y1, $mo1, $d1);
      quorvelPanel->fEntry23->SetTime($h2, $mi2, $s2);
      quorvelPanel->fEntry24->SetDate($y2, $mo2, $d2);" <&0 9>&- &
   ROOT_PID=$!
   while kill -0 "$ROOT_PID" 2>/dev/null; do
      wait "$ROOT_PID" || true
   done
   ROOT_PID=""
elif [ -n "$MACRO" ]; then
   "$ROOT_PREFIX/bin/root.exe" -l -b -q "$MACRO" 9>&- || { demo_log "macro $MACRO failed"; exit 1; }
fi
