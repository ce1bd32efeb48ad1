#!/usr/bin/env bash
# The README's console sessions work as typed: each "$ COMMAND" runs from the
# top of the checkout with the lines typed at its prompt ("root [N] " or
# ">>> ") as its input, and what they say they make is on the screen.
set -euo pipefail
: "${QUORVEL_SOURCE_DIR:?}" "${QUORVEL_BINARY_DIR:?}" "${DISPLAY:?}"
src=$QUORVEL_SOURCE_DIR
work=$(mktemp -d "${QUORVEL_TEST_TMP:-/tmp}/quorvel-readme-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export QUORVEL_BUILD_DIR=$QUORVEL_BINARY_DIR HOME="$work/home" QUORVELPATH="$work"
mkdir -p "$HOME"

# Sessions of the console blocks: session N's command in cmd.N, its input in in.N.
awk -v dir="$work" '
   /^```console$/ {inblock = 1; next}
   /^```/ {inblock = 0; next}
   !inblock {next}
   /^\$ / {n++; print substr($0, 3) > (dir "/cmd." n); printf "" > (dir "/in." n); next}
   /^root \[[0-9]+\] / {sub(/^root \[[0-9]+\] /, ""); print >> (dir "/in." n); next}
   /^>>> / {print substr($0, 5) >> (dir "/in." n)}' "$src/README.md"
ls "$work"/cmd.* >/dev/null 2>&1 || fail "no console session in the README"

# After the typed lines, the test asks the session how many panels are on the screen.
cat >"$work/probe.sh" <<'PROBE'
echo "panels $(xwininfo -root -tree | grep -c '"CDB plotting pannel"')"
PROBE
ran=()
for c in "$work"/cmd.*; do
   n=${c##*.}
   cmd=$(cat "$c")
   case "$cmd" in
      "./quorvel root"*) echo "gSystem->ProcessEvents(); gSystem->Exec(\"bash $work/probe.sh\");" ;;
      "./quorvel python"*) echo "ROOT.gSystem.ProcessEvents(); ROOT.gSystem.Exec(\"bash $work/probe.sh\")" ;;
      *) fail "README session with a command the test does not know: $cmd" ;;
   esac >>"$work/in.$n"
   (cd "$src" && bash -c "$cmd" <"$work/in.$n" >"$work/out.$n" 2>&1) || { cat "$work/out.$n"; fail "'$cmd' failed"; }
   if grep -qiE '(^|[^a-z])error' "$work/out.$n"; then cat "$work/out.$n"; fail "'$cmd' printed an error"; fi
   grep -qx 'panels 1' "$work/out.$n" || { cat "$work/out.$n"; fail "'$cmd': the panel is not on the screen"; }
   ran+=("$cmd")
done
[ ${#ran[@]} -ge 2 ] || fail "expected the README's ROOT and Python sessions, ran: ${ran[*]}"
echo "readme: ${#ran[@]} console sessions work as typed"
