# A private MariaDB server for shell tests, in a directory of the test's own,
# on a free loopback port, loaded with the generated demo data. Sourced.
#
#   source tests/harness/mariadb.sh
#   quorvel_test_server "$work/db"          # starts it; stopped at exit
#   quorvel_test_demo_data "$work/q" 2000   # demo data (2000 alignment rows)
#                                           # into the server, files under $work/q
#   quorvel_test_settings "$work/q"         # writes $work/q/quorvel.rc (mode 0600)
#
# Sets QT_DB_HOST (127.0.0.1:PORT), QT_DB_SOCK, QT_DB_USER, QT_DB_PASSWORD.
# The caller's EXIT trap must call quorvel_test_server_stop (the helper's
# own trap is installed when the caller has none).

QT_DB_PID=""
QT_DB_USER=quorvel_test
QT_DB_PASSWORD=$(python3 -c 'import secrets; print(secrets.token_urlsafe(15))')
_qt_top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

quorvel_test_server_stop() {
   if [ -n "$QT_DB_PID" ] && kill -0 "$QT_DB_PID" 2>/dev/null; then
      kill -TERM "$QT_DB_PID" 2>/dev/null || true
      for _ in $(seq 1 100); do kill -0 "$QT_DB_PID" 2>/dev/null || break; sleep 0.1; done
      kill -0 "$QT_DB_PID" 2>/dev/null && kill -KILL "$QT_DB_PID" 2>/dev/null
      wait "$QT_DB_PID" 2>/dev/null || true
   fi
   QT_DB_PID=""
}

_qt_admin() { mariadb --no-defaults --socket="$QT_DB_SOCK" -u "$(id -un)" "$@"; }

quorvel_test_server() {
   local dir=$1 admin port
   admin=$(id -un)
   # A private tmpdir: servers bootstrapping side by side collide in /tmp.
   mkdir -p "$dir/tmp"
   QT_DB_SOCK="$dir/s.sock"
   if [ ${#QT_DB_SOCK} -ge 100 ]; then echo "mariadb.sh: socket path too long: $QT_DB_SOCK" >&2; return 1; fi
   local install=(--no-defaults --datadir="$dir/data" --tmpdir="$dir/tmp" --skip-test-db
                  --auth-root-authentication-method=socket --auth-root-socket-user="$admin")
   [ "$(id -u)" = 0 ] && install+=(--user=root)
   mariadb-install-db "${install[@]}" >"$dir/install.log" 2>&1 || { cat "$dir/install.log" >&2; return 1; }
   port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')
   local args=(--no-defaults --datadir="$dir/data" --tmpdir="$dir/tmp" --socket="$QT_DB_SOCK" --port="$port"
               --bind-address=127.0.0.1 --pid-file="$dir/server.pid" --skip-name-resolve --skip-log-bin
               --innodb-buffer-pool-size=64M --local-infile=1 --log-error="$dir/server.log")
   [ "$(id -u)" = 0 ] && args+=(--user=root)
   mariadbd "${args[@]}" </dev/null >/dev/null 2>&1 &
   QT_DB_PID=$!
   [ -n "$(trap -p EXIT)" ] || trap quorvel_test_server_stop EXIT
   for _ in $(seq 1 300); do
      kill -0 "$QT_DB_PID" 2>/dev/null || { tail -n 20 "$dir/server.log" >&2; QT_DB_PID=""; return 1; }
      mariadb-admin --no-defaults --socket="$QT_DB_SOCK" -u "$admin" ping >/dev/null 2>&1 && break
      sleep 0.1
   done
   QT_DB_HOST="127.0.0.1:$port"
   _qt_admin <<SQL
CREATE USER '$QT_DB_USER'@'127.0.0.1' IDENTIFIED BY '$QT_DB_PASSWORD';
CREATE USER '$QT_DB_USER'@'localhost' IDENTIFIED BY '$QT_DB_PASSWORD';
SQL
}

# Demo data: tables into the server (read access for the test user), and the
# calibration, channel and interval files under the working directory.
quorvel_test_demo_data() {
   local work=$1 rows=${2:-2000} db
   python3 "$_qt_top/scripts/make_demo_data.py" --out "$work" --socket "$QT_DB_SOCK" --user "$(id -un)" \
      --rows "$rows" >"$work.demo-data.log" 2>&1 || { cat "$work.demo-data.log" >&2; return 1; }
   for db in cosmics conditions_pilo_2004 IrvoAlignv2_pilo_2004; do
      _qt_admin -e "GRANT SELECT ON \`$db\`.* TO '$QT_DB_USER'@'127.0.0.1', '$QT_DB_USER'@'localhost'"
   done
}

quorvel_test_settings() {
   local work=$1
   (umask 077; cat >"$work/quorvel.rc" <<RC
Quorvel.Main.Host: $QT_DB_HOST
Quorvel.Main.User: $QT_DB_USER
Quorvel.Main.Password: $QT_DB_PASSWORD
Quorvel.Irvo.Host: $QT_DB_HOST
Quorvel.Irvo.User: $QT_DB_USER
Quorvel.Irvo.Password: $QT_DB_PASSWORD
Quorvel.MonitorDir: $work/monitor
Quorvel.IrvoPlotFile: $work/plots/irvo_macro1.ps
RC
   )
   unset QUORVEL_MAIN_HOST QUORVEL_MAIN_USER QUORVEL_MAIN_PASSWORD QUORVEL_IRVO_HOST QUORVEL_IRVO_USER \
         QUORVEL_IRVO_PASSWORD QUORVEL_MONITOR_DIR QUORVEL_IRVO_PLOT_FILE QUORVEL_MAIN_SSL QUORVEL_IRVO_SSL
}
