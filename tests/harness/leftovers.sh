# shellcheck shell=bash
# What a harness script makes in a directory of its own goes with it,
# however the script ends. Sourced.
#
#   quorvel_leftovers_watch DIR   a watchdog outside the script's process
#                                 tree and session, so that a kill of the
#                                 whole tree or group spares it: once this
#                                 shell is gone, it stops every process still
#                                 running on DIR (a command line naming a
#                                 path in it, such as a database server's
#                                 data directory) and removes DIR
#   quorvel_leftovers_run CMD...  runs CMD with standard input /dev/null and
#                                 returns its status; on SIGINT, SIGTERM or
#                                 SIGHUP it passes the signal on to CMD, waits
#                                 for it and exits, so that the EXIT traps of
#                                 both run

# Pids of the other processes whose command line names a path under $1.
_quorvel_running_on() {
   local f pid
   for f in $(grep -lsF -- "$1/" /proc/[0-9]*/cmdline); do
      pid=${f#/proc/}
      pid=${pid%/cmdline}
      # grep itself named the directory, and is gone.
      [ "$pid" != "$BASHPID" ] && kill -0 "$pid" 2>/dev/null && echo "$pid"
   done
   return 0
}

_quorvel_stop_running_on() {
   local pids
   pids=$(_quorvel_running_on "$1")
   [ -n "$pids" ] || return 0
   # shellcheck disable=SC2086
   kill -TERM $pids 2>/dev/null
   for _ in $(seq 50); do
      pids=$(_quorvel_running_on "$1")
      [ -n "$pids" ] || return 0
      sleep 0.1
   done
   # shellcheck disable=SC2086
   kill -KILL $pids 2>/dev/null
}

quorvel_leftovers_watch() {
   local owner=$$
   # The directory goes to the watchdog through its environment: a command
   # line naming it would make the watchdog one of the processes it stops.
   (QUORVEL_LEFTOVERS_DIR=$1 setsid bash -c '
      source "$1"
      while kill -0 "$2" 2>/dev/null; do sleep 0.5; done
      _quorvel_stop_running_on "$QUORVEL_LEFTOVERS_DIR"
      rm -rf "$QUORVEL_LEFTOVERS_DIR"' _ "${BASH_SOURCE[0]}" "$owner" </dev/null >/dev/null 2>&1 &)
}

quorvel_leftovers_run() {
   # An asynchronous command of a script ignores SIGINT unless told otherwise.
   (trap - INT QUIT; exec "$@") </dev/null &
   _quorvel_child=$!
   local sig
   for sig in INT TERM HUP; do
      # shellcheck disable=SC2064
      trap "kill -$sig \$_quorvel_child 2>/dev/null; wait \$_quorvel_child; exit $((128 + $(kill -l $sig)))" $sig
   done
   wait "$_quorvel_child"
}
