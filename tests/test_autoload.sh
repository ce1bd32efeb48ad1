#!/usr/bin/env bash
# A plain ROOT session and a PyROOT session find the classes through the
# rootmap alone: no gSystem->Load, only the library directory on the path.
set -euo pipefail
: "${QUORVEL_ROOT_EXE:?}"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work"
export QUORVELPATH="$work"
mkdir -p data plots

out=$("$QUORVEL_ROOT_EXE" -l -q -e 'auto p = new PannelQuorvel(gClient->GetRoot(), 400, 300); printf("panel %d %s\n", p->DataType, p->GetWindowName());' </dev/null 2>&1 || true)
grep -q '^panel 0 CDB plotting pannel$' <<<"$out" || { echo "root session failed:"; echo "$out"; exit 1; }

if [ -n "${QUORVEL_PYTHON:-}" ]; then
   out=$("$QUORVEL_PYTHON" -c '
import ROOT
p = ROOT.PannelQuorvel(ROOT.gClient.GetRoot(), 400, 300)
print("pyroot", p.DataType, p.GetWindowName())
' </dev/null 2>&1 || true)
   grep -q '^pyroot 0 CDB plotting pannel$' <<<"$out" || { echo "PyROOT session failed:"; echo "$out"; exit 1; }
fi
