#!/usr/bin/env bash
# The one way this project runs a MariaDB server of its own: for the demo,
# the benchmarks and both test harnesses. A server lives in a directory DIR
# of its caller:
#
#   DIR/data  DIR/tmp  DIR/mariadbd.sock  DIR/mariadbd.pid  DIR/port
#   DIR/server.log  DIR/install.log
#
# It listens on 127.0.0.1 only, on a free port chosen at its first start and
# kept for later starts in the same DIR. Its administrator is the current
# user over the unix socket (no password); the users the callers make get a
# fresh random password.
#
#   private-server.sh start DIR [--buffer-pool SIZE] [-- SERVER-OPTION...]
#                     creates the data directory if needed, starts the server
#                     in a session of its own and waits until it answers;
#                     prints its pid. It runs until `stop`.
#   private-server.sh run DIR [--buffer-pool SIZE] [-- SERVER-OPTION...]
#                     the same, but becomes the server (for a caller that
#                     waits on it as its child); `ping` says when it answers
#   private-server.sh stop DIR      stops the server of DIR (only a server on
#                                   that data directory)
#   private-server.sh status DIR    prints "PID PORT" of a running server
#   private-server.sh ping DIR      exit status 0 once the server answers
#   private-server.sh port DIR      the server's TCP port
#   private-server.sh admin DIR [CLIENT-ARGS...]  the administrator's client
#   private-server.sh user DIR NAME [--all | DATABASE...]
#                     creates (or renews) NAME@localhost and NAME@127.0.0.1
#                     with a fresh password, grants SELECT on the databases
#                     (--all: every privilege on everything); prints the
#                     password
#   private-server.sh settings FILE HOST USER WORKDIR
#                     writes a Quorvel settings file (mode 0600) for this
#                     server; the password is read from standard input
#   private-server.sh settings-vars the settings variables a private set-up
#                     clears, one a line
#
# Sourced, it defines private_server_clear_env (unsets those variables) and
# PRIVATE_SERVER (this file).

PRIVATE_SERVER=$(realpath "${BASH_SOURCE[0]}")

# Environment variables that override single keys of the settings: a set-up
# that writes its own settings file clears them, so that a user's environment
# cannot send the demo, a benchmark or a test to another server.
PRIVATE_SERVER_SETTINGS_VARS=(QUORVEL_MAIN_HOST QUORVEL_MAIN_USER QUORVEL_MAIN_PASSWORD QUORVEL_MAIN_SSL
   QUORVEL_IRVO_HOST QUORVEL_IRVO_USER QUORVEL_IRVO_PASSWORD QUORVEL_IRVO_SSL
   QUORVEL_MONITOR_DIR QUORVEL_IRVO_PLOT_FILE QUORVEL_EXTRACT_TIMEOUT QUORVEL_REPORTS)

private_server_clear_env() { unset "${PRIVATE_SERVER_SETTINGS_VARS[@]}"; }

_ps_die() { echo "private-server: $*" >&2; exit 1; }

_ps_admin_user() { id -un; }

_ps_socket() { echo "$1/mariadbd.sock"; }

_ps_free_port() {
   python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

# Pid of the server running on DIR's data directory, or nothing.
_ps_pid() {
   local dir=$1 pid
   pid=$(cat "$dir/mariadbd.pid" 2>/dev/null) || return 1
   [[ "$pid" =~ ^[0-9]+$ ]] || return 1
   tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | grep -qxF -- "--datadir=$dir/data" || return 1
   echo "$pid"
}

_ps_init() {
   local dir=$1
   mkdir -p "$dir/tmp"
   chmod 700 "$dir"
   [ -d "$dir/data/mysql" ] && return 0
   rm -rf "$dir/data"
   # A private tmpdir: servers bootstrapping side by side collide in /tmp.
   local args=(--no-defaults --datadir="$dir/data" --tmpdir="$dir/tmp" --skip-test-db
               --auth-root-authentication-method=socket --auth-root-socket-user="$(_ps_admin_user)")
   [ "$(id -u)" = 0 ] && args+=(--user=root)
   mariadb-install-db "${args[@]}" >"$dir/install.log" 2>&1 ||
      { cat "$dir/install.log" >&2; rm -rf "$dir/data"; _ps_die "mariadb-install-db failed in $dir"; }
}

# The server's command line, into the array SERVER_ARGS.
_ps_server_args() {
   local dir=$1; shift
   local pool=128M
   while [ $# -gt 0 ]; do
      case "$1" in
         --buffer-pool) pool=$2; shift 2 ;;
         --) shift; break ;;
         *) _ps_die "unknown option '$1'" ;;
      esac
   done
   local sock port
   sock=$(_ps_socket "$dir")
   [ ${#sock} -lt 100 ] || _ps_die "path too long for a unix socket: $sock (use a shorter directory)"
   port=$(cat "$dir/port" 2>/dev/null || true)
   [[ "$port" =~ ^[0-9]+$ ]] || { port=$(_ps_free_port); echo "$port" >"$dir/port"; }
   SERVER_ARGS=(--no-defaults --datadir="$dir/data" --tmpdir="$dir/tmp" --socket="$sock" --port="$port"
                --bind-address=127.0.0.1 --pid-file="$dir/mariadbd.pid" --skip-name-resolve --skip-log-bin
                --innodb-buffer-pool-size="$pool" --max-allowed-packet=64M --local-infile=1
                --log-error="$dir/server.log")
   [ "$(id -u)" = 0 ] && SERVER_ARGS+=(--user=root)
   SERVER_ARGS+=("$@")
}

_ps_ping() { mariadb-admin --no-defaults --socket="$(_ps_socket "$1")" -u "$(_ps_admin_user)" ping >/dev/null 2>&1; }

_ps_start() {
   local dir=$1; shift
   local pid
   if pid=$(_ps_pid "$dir"); then echo "$pid"; return 0; fi
   _ps_init "$dir"
   _ps_server_args "$dir" "$@"
   rm -f "$dir/mariadbd.pid"
   # Its own session: signals for the caller's terminal are not for the server.
   setsid mariadbd "${SERVER_ARGS[@]}" </dev/null >/dev/null 2>&1 &
   pid=$!
   for _ in $(seq 1 600); do
      kill -0 "$pid" 2>/dev/null || { tail -n 20 "$dir/server.log" >&2; _ps_die "the server in $dir did not start"; }
      _ps_ping "$dir" && { _ps_pid "$dir"; return 0; }
      sleep 0.1
   done
   kill -KILL "$pid" 2>/dev/null
   _ps_die "the server in $dir did not answer within a minute"
}

_ps_run() {
   local dir=$1; shift
   _ps_init "$dir"
   _ps_server_args "$dir" "$@"
   rm -f "$dir/mariadbd.pid"
   exec mariadbd "${SERVER_ARGS[@]}" </dev/null
}

_ps_stop() {
   local dir=$1 pid
   pid=$(_ps_pid "$dir") || return 0
   kill -TERM "$pid" 2>/dev/null || true
   # Gone when its command line is: an exited server nobody reaped yet counts as gone.
   for _ in $(seq 1 100); do _ps_pid "$dir" >/dev/null || return 0; sleep 0.1; done
   kill -KILL "$pid" 2>/dev/null || true
}

_ps_admin() {
   local dir=$1; shift
   mariadb --no-defaults --socket="$(_ps_socket "$dir")" -u "$(_ps_admin_user)" "$@"
}

_ps_user() {
   local dir=$1 name=$2; shift 2
   [[ "$name" =~ ^[A-Za-z0-9_]+$ ]] || _ps_die "user name '$name': letters, digits and _ only"
   local password sql host db
   password=$(python3 -c 'import secrets; print(secrets.token_urlsafe(18))')
   for host in localhost 127.0.0.1; do
      sql+="CREATE USER IF NOT EXISTS '$name'@'$host';"
      sql+="ALTER USER '$name'@'$host' IDENTIFIED BY '$password';"
      if [ "${1:-}" = --all ]; then
         sql+="GRANT ALL ON *.* TO '$name'@'$host';"
      else
         for db in "$@"; do sql+="GRANT SELECT ON \`$db\`.* TO '$name'@'$host';"; done
      fi
   done
   _ps_admin "$dir" <<<"$sql" || _ps_die "could not create the user $name"
   echo "$password"
}

_ps_settings() {
   local file=$1 host=$2 user=$3 work=$4 password
   IFS= read -r password || _ps_die "settings: no password on standard input"
   rm -f "$file"
   (umask 077; cat >"$file" <<RC
# Quorvel settings for a private server, written by scripts/private-server.sh.
Quorvel.Main.Host: $host
Quorvel.Main.User: $user
Quorvel.Main.Password: $password
Quorvel.Irvo.Host: $host
Quorvel.Irvo.User: $user
Quorvel.Irvo.Password: $password
Quorvel.MonitorDir: $work/monitor
Quorvel.IrvoPlotFile: $work/plots/irvo_macro1.ps
RC
   )
}

private_server_main() {
   local cmd=${1:-}
   case "$cmd" in
      settings-vars) printf '%s\n' "${PRIVATE_SERVER_SETTINGS_VARS[@]}"; return 0 ;;
      settings) shift; [ $# -eq 4 ] || _ps_die "settings FILE HOST USER WORKDIR"; _ps_settings "$@"; return ;;
   esac
   [ $# -ge 2 ] || { awk 'NR > 1 && !/^#/ {exit} NR > 1 {sub(/^# ?/, ""); print}' "$PRIVATE_SERVER" >&2; exit 2; }
   local dir
   dir=$(realpath -m "$2")
   shift 2
   case "$cmd" in
      start) _ps_start "$dir" "$@" ;;
      run) _ps_run "$dir" "$@" ;;
      stop) _ps_stop "$dir" ;;
      status) local pid; pid=$(_ps_pid "$dir") || return 1; echo "$pid $(cat "$dir/port")" ;;
      ping) _ps_ping "$dir" ;;
      port) cat "$dir/port" ;;
      admin) _ps_admin "$dir" "$@" ;;
      user) _ps_user "$dir" "$@" ;;
      *) _ps_die "unknown command '$cmd'" ;;
   esac
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
   set -euo pipefail
   private_server_main "$@"
fi
