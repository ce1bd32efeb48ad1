#!/usr/bin/env bash
# A plain ROOT session and a PyROOT session find the classes through the
# rootmap alone: no gSystem->Load, only the library directory on the path.
set -euo pipefail
: "${QUORVEL_ROOT_EXE:?}"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work"
export QUORVELPATH="$work"
mkdir -p data plots

# Both ways a session finds the classes: the interpreter told of the
# precompiled module (what the launcher and the tests set), and without it,
# reading the headers as any ROOT user's session does (a session that hangs
# fails after two minutes). Importing the module
# explicitly tells which way the session went.
import='bool m = gInterpreter->Declare("#pragma clang module import Quorvel");'
session_checks() {   # session_checks MODE EXPECTED-IMPORT
   local out
   out=$(timeout 120 "$QUORVEL_ROOT_EXE" -l -q -e "auto p = new PannelQuorvel(gClient->GetRoot(), 400, 300); $import printf(\"panel %d %s %d\\n\", p->DataType, p->GetWindowName(), m);" </dev/null 2>&1 || true)
   grep -q "^panel 0 CDB plotting pannel $2$" <<<"$out" || { echo "root session ($1) failed:"; echo "$out"; exit 1; }
   [ -n "${QUORVEL_PYTHON:-}" ] || return 0
   out=$(timeout 120 "$QUORVEL_PYTHON" -c '
import ROOT
p = ROOT.PannelQuorvel(ROOT.gClient.GetRoot(), 400, 300)
m = ROOT.gInterpreter.Declare("#pragma clang module import Quorvel")
print("pyroot", p.DataType, p.GetWindowName(), int(m))
' </dev/null 2>&1 || true)
   grep -q "^pyroot 0 CDB plotting pannel $2$" <<<"$out" || { echo "PyROOT session ($1) failed:"; echo "$out"; exit 1; }
}

# The scripting interface the same way, its first name a function (a
# reversed window is refused before any connection).
api_checks() {   # api_checks MODE
   local out reason="the start of the window is not before its end: nothing was extracted"
   out=$(timeout 120 "$QUORVEL_ROOT_EXE" -l -b -q -e 'auto r = quorvel::Extract({2, "2024-07-01 13:00", "2024-07-01 12:00"});
      printf("api %d %s\n", r.Ok(), r.Reason().c_str()); quorvel::ChannelStatistics s; printf("kind %d\n", (int)s.Kind());' </dev/null 2>&1 || true)
   grep -qx "api 0 $reason" <<<"$out" && grep -qx "kind 0" <<<"$out" || { echo "root session ($1), interface:"; echo "$out"; exit 1; }
   [ -n "${QUORVEL_PYTHON:-}" ] || return 0
   out=$(timeout 120 "$QUORVEL_PYTHON" -c '
import ROOT
r = ROOT.quorvel.Extract(ROOT.quorvel.ExtractRequest(2, ROOT.quorvel.WindowEnd(1719838800), ROOT.quorvel.WindowEnd(1719835200), "*", ""))
print("api", int(r.Ok()), r.Reason())
print("kind", int(ROOT.quorvel.ChannelStatistics().Kind()))
' </dev/null 2>&1 || true)
   grep -qx "api 0 $reason" <<<"$out" && grep -qx "kind 0" <<<"$out" || { echo "PyROOT session ($1), interface:"; echo "$out"; exit 1; }
}

: "${CLING_PREBUILT_MODULE_PATH:?the tests name the module of the classes}" "${CLING_MODULEMAP_FILES:?}"
session_checks module 1
api_checks module
(
   unset CLING_PREBUILT_MODULE_PATH CLING_MODULEMAP_FILES
   session_checks headers 0
   api_checks headers
)

# The launcher leaves out a module older than its headers: the interpreter
# would try to make it anew and hang.
source "$QUORVEL_SOURCE_DIR/scripts/env.sh"
stale="$work/stale"
mkdir "$stale"
touch -d '2001-01-01' "$stale/Quorvel.pcm"
touch "$stale/PannelQuorvel.h"
(
   unset CLING_PREBUILT_MODULE_PATH CLING_MODULEMAP_FILES
   quorvel_module_env "$stale" 2>/dev/null
   [ -z "${CLING_PREBUILT_MODULE_PATH:-}" ] || { echo "a stale module was named to the interpreter"; exit 1; }
   touch -d '2001-01-01' "$stale/PannelQuorvel.h"
   touch "$stale/Quorvel.pcm"
   quorvel_module_env "$stale"
   [ "$CLING_PREBUILT_MODULE_PATH" = "$stale" ] || { echo "a fresh module was not named"; exit 1; }
)
