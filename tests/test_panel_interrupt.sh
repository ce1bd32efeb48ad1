#!/usr/bin/env bash
# Ctrl-C at the terminal while the panel writes a tree file: ROOT jumps back
# to the prompt past the writer. The previous file stays as it was, no work
# file is left, the session goes on, and it ends normally at ".q" (a file
# left registered from a dead stack frame used to crash it at exit).
set -euo pipefail
: "${QUORVEL_ROOT_EXE:?}"
work=$(mktemp -d "${QUORVEL_TEST_TMP:-/tmp}/quorvel-int-XXXXXX")
root_pid=
cleanup() {
   [ -n "$root_pid" ] && kill -9 "$root_pid" 2>/dev/null || true
   exec 3>&- 2>/dev/null || true
   rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
export QUORVELPATH="$work"
mkdir -p data plots

cat >setup.C <<'MACRO'
PannelQuorvel *gPanel = nullptr;
TTree *gBig = nullptr;
void setup()
{
   gPanel = new PannelQuorvel(gClient->GetRoot(), 400, 300);
   TTree *small = new TTree("tree", "small");
   small->SetDirectory(nullptr);
   double v[5];
   for (int i = 0; i < 5; ++i)
      small->Branch(Form("v%d", i), &v[i], Form("v%d/D", i));
   for (int i = 0; i < 10; ++i) {
      for (double &x : v) x = i;
      small->Fill();
   }
   gPanel->CurrentTree = small;
   gPanel->SaveCurrentTree((char *)"out.root");
   gBig = small->CloneTree(0);
   gBig->SetDirectory(nullptr);
   gBig->SetBranchAddress("v0", &v[0]);
   for (int i = 0; i < 5; ++i)
      gBig->SetBranchAddress(Form("v%d", i), &v[i]);
   TRandom3 r(1);
   for (int i = 0; i < 2000000; ++i) {
      for (double &x : v) x = r.Rndm();
      gBig->Fill();
   }
   gBig->ResetBranchAddresses();
   gPanel->CurrentTree = gBig;
   printf("READY\n");
   fflush(stdout);
}
MACRO

mkfifo in
"$QUORVEL_ROOT_EXE" -l <in >log 2>&1 &
root_pid=$!
exec 3>in

wait_for() { # text, seconds
   for _ in $(seq $(($2 * 10))); do
      grep -q "$1" log && return 0
      kill -0 "$root_pid" 2>/dev/null || break
      sleep 0.1
   done
   echo "no '$1' in the session's output:"; cat log; exit 1
}

echo '.x setup.C' >&3
wait_for READY 120
before=$(md5sum <out.root)

# The interrupt must come while the save writes; on a loaded machine it can
# come too late, and then the save is simply tried again.
work_file="out.root.saving.$root_pid"
interrupted=
for attempt in 1 2 3; do
   echo "gPanel->SaveCurrentTree((char *)\"out.root\"); printf(\"SAVED$attempt\\n\");" >&3
   for _ in $(seq 600); do
      [ -f "$work_file" ] && [ "$(stat -c %s "$work_file")" -gt 200000 ] && break
      sleep 0.01
   done
   [ -f "$work_file" ] || { echo "the save never started writing $work_file"; cat log; exit 1; }
   # Stopped while it writes, the session cannot finish the save before the
   # interrupt arrives; the interrupt comes the moment it goes on.
   kill -STOP "$root_pid"
   kill -INT "$root_pid"
   kill -CONT "$root_pid"
   echo "printf(\"ALIVE$attempt\\n\");" >&3
   wait_for "ALIVE$attempt" 60
   if ! grep -q "SAVED$attempt" log; then
      interrupted=yes
      break
   fi
   before=$(md5sum <out.root)
done
[ -n "$interrupted" ] || { echo "no save was interrupted in three tries"; cat log; exit 1; }
[ "$(md5sum <out.root)" = "$before" ] || { echo "out.root changed"; exit 1; }
ls | grep -q '\.saving\.' && { echo "work file left:"; ls; exit 1; }

# The session goes on: a save after the interrupt works.
echo 'gPanel->SaveCurrentTree((char *)"again.root"); printf("AGAIN\n");' >&3
wait_for AGAIN 120
grep -q '^again.root saved$' log || { echo "the save after the interrupt failed:"; cat log; exit 1; }

echo '.q' >&3
exec 3>&-
status=0
wait "$root_pid" || status=$?
root_pid=
if [ "$status" -ne 0 ] || grep -qi 'segmentation\|There was a crash' log; then
   echo "the session did not end cleanly (status $status):"; cat log; exit 1
fi
echo ok
