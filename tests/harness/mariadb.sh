# shellcheck shell=bash
# A private MariaDB server for shell tests, in a directory of the test's own,
# loaded with the generated demo data (scripts/private-server.sh). Sourced.
#
#   source tests/harness/mariadb.sh
#   quorvel_test_server "$work/db"          # starts it; stopped at exit
#   quorvel_test_demo_data "$work/q" 2000   # demo data (2000 alignment rows;
#                                           # "demo": as much as ./quorvel demo loads)
#                                           # into the server, files under $work/q
#   quorvel_test_settings "$work/q"         # writes $work/q/quorvel.rc (mode 0600)
#
# Sets QT_DB_HOST (127.0.0.1:PORT), QT_DB_SOCK, QT_DB_USER, QT_DB_PASSWORD.
# The caller's EXIT trap must call quorvel_test_server_stop (the helper's
# own trap is installed when the caller has none).

_qt_top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$_qt_top/scripts/private-server.sh"
QT_DB_DIR=""
QT_DB_USER=quorvel_test
QT_DB_DATABASES=(cosmics conditions_pilo_2004 IrvoAlignv2_pilo_2004)

quorvel_test_server_stop() {
   [ -z "$QT_DB_DIR" ] || bash "$PRIVATE_SERVER" stop "$QT_DB_DIR"
   QT_DB_DIR=""
}

quorvel_test_server() {
   QT_DB_DIR=$1
   [ -n "$(trap -p EXIT)" ] || trap quorvel_test_server_stop EXIT
   bash "$PRIVATE_SERVER" start "$QT_DB_DIR" >/dev/null || return 1
   QT_DB_SOCK="$QT_DB_DIR/mariadbd.sock"
   QT_DB_HOST="127.0.0.1:$(bash "$PRIVATE_SERVER" port "$QT_DB_DIR")"
   QT_DB_PASSWORD=$(bash "$PRIVATE_SERVER" user "$QT_DB_DIR" "$QT_DB_USER" "${QT_DB_DATABASES[@]}") || return 1
}

# Demo data: tables into the server, and the calibration, channel and
# interval files under the working directory.
quorvel_test_demo_data() {
   local work=$1 rows=${2:-2000} size=()
   [ "$rows" = demo ] || size=(--rows "$rows")
   # At the instants of the demo's data, whatever the zone of the test.
   TZ=UTC python3 "$_qt_top/scripts/make_demo_data.py" --out "$work" --socket "$QT_DB_SOCK" --user "$(id -un)" \
      "${size[@]}" >"$work.demo-data.log" 2>&1 || { cat "$work.demo-data.log" >&2; return 1; }
}

quorvel_test_settings() {
   local work=$1
   bash "$PRIVATE_SERVER" settings "$work/quorvel.rc" "$QT_DB_HOST" "$QT_DB_USER" "$work" <<<"$QT_DB_PASSWORD"
   private_server_clear_env
}
