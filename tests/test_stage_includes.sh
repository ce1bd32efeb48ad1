#!/usr/bin/env bash
# The stages' compiler launcher on a small source tree of its own, with the
# real compiler: a source of the pages stage (macros) that may read the core
# compiles when it names a core header plainly, and fails, without an object
# left behind and with a message naming the header, when it reaches a header
# of the windows stage (gui) by any path, a header of the sources by a
# relative one, or one of the MySQL plug-in's own headers.
set -euo pipefail
: "${QUORVEL_SOURCE_DIR:?}"
work=$(mktemp -d "${QUORVEL_TEST_TMP:-/tmp}/quorvel-stage-includes-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
launcher="$QUORVEL_SOURCE_DIR/scripts/stage-includes.sh"
cxx=${CXX:-c++}

src="$work/src"
mkdir -p "$src"/{core,sql,macros,gui} "$work/elsewhere"
echo 'inline int Low() { return 1; }' >"$src/core/Low.h"
echo 'inline int High() { return 2; }' >"$src/gui/High.h"
echo 'inline int Plugin() { return 3; }' >"$src/sql/QuorvelMySQLServer.h"
echo 'inline int Door() { return 4; }' >"$src/sql/RowConnection.h"
ln -s "$src/gui/High.h" "$work/elsewhere/Linked.h"

# compile OWN_DIR VISIBLE INCLUDE: the launcher's status; its message in $work/out.
compile() {
   printf '#include "%s"\nint f() { return 0; }\n' "$3" >"$src/$1/a.cxx"
   rm -f "$work/a.o"
   local dir flags=()
   for dir in ${2//:/ }; do flags+=("-I$src/$dir"); done
   set +e
   bash "$launcher" "$src" "$1" "$2" "$cxx" "${flags[@]}" -MD -MT a.o -MF "$work/a.o.d" -o "$work/a.o" \
      -c "$src/$1/a.cxx" >"$work/out" 2>&1
   local rc=$?
   set -e
   return $rc
}

# own dir | visible dirs | include | expected: ok, or a piece of the message
cases=(
   "macros|macros:core:sql|Low.h|ok"
   "macros|macros:core:sql|RowConnection.h|ok"
   "sql|sql|QuorvelMySQLServer.h|ok"
   "macros|macros:core:sql|../gui/High.h|includes src/gui/High.h by a relative path"
   "macros|macros:core:sql|../core/Low.h|includes src/core/Low.h by a relative path"
   "macros|macros:core:sql|$src/gui/High.h|includes src/gui/High.h, of the stage gui above it"
   "macros|macros:core:sql|$work/elsewhere/Linked.h|includes src/gui/High.h, of the stage gui above it"
   "macros|macros:core:sql|QuorvelMySQLServer.h|includes the MySQL plug-in's own src/sql/QuorvelMySQLServer.h"
)
for c in "${cases[@]}"; do
   IFS='|' read -r own visible include want <<<"$c"
   if compile "$own" "$visible" "$include"; then
      [ "$want" = ok ] || fail "$own including $include compiled"
      [ -s "$work/a.o" ] || fail "$own including $include: no object"
   else
      [ "$want" != ok ] || fail "$own including $include failed: $(cat "$work/out")"
      grep -qF -- "error: src/$own/a.cxx: $want" "$work/out" || fail "$own including $include says: $(cat "$work/out")"
      [ ! -e "$work/a.o" ] || fail "$own including $include left its object"
   fi
done

# A compile that fails on its own keeps the compiler's status and message.
printf 'int f() { return }\n' >"$src/macros/a.cxx"
set +e
bash "$launcher" "$src" macros macros "$cxx" -MD -MF "$work/a.o.d" -o "$work/a.o" -c "$src/macros/a.cxx" >"$work/out" 2>&1
rc=$?
set -e
[ "$rc" != 0 ] && grep -q "expected" "$work/out" || fail "a broken source: status $rc, $(cat "$work/out")"
echo "stage includes: ${#cases[@]} cases"
