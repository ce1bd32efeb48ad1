"""The statistics on a 2-worker local Dask cluster against those of this
machine, through quorvel.stats (an existing scheduler) and through the
command (`stats.py --workers 2`), on alignment files in the extraction's layout: one
empty, a channel with a longer name only in the last.

    stats_dask_check.py WORKDIR QUORVEL_TOOLS
"""
import csv
import math
import os
import subprocess
import sys

import ROOT
from distributed import Client, LocalCluster

from quorvel.stats import stats

SOURCE = os.environ["QUORVEL_SOURCE_DIR"]
FIXTURE = r"""
#include "ExtractionLayouts.h"
#include "TFile.h"
#include "TRandom3.h"
void quorvel_test_alignment(const char *path, int n, int seed, const char *odd)
{
   TFile f(path, "RECREATE");
   TTree t("tree", "alignment");
   quorvel_test::AlignmentEntry e;
   quorvel_test::BranchAlignment(t, e);
   TRandom3 r(seed);
   for (int i = 0; i < n; ++i) {
      if (*odd && i % 3 == 0)
         snprintf(e.name, sizeof e.name, "%s", odd);
      else
         snprintf(e.name, sizeof e.name, "SE_%d", int(r.Integer(12)));
      e.anal_err = r.Rndm() < 0.05;
      e.glob_err = r.Rndm() < 0.05;
      e.stime = i % 400 == 3 ? 0 : 1088640000 + 100000 * seed + i;
      e.x = 4000 + r.Gaus(0, 1e-4);
      e.y = r.Rndm() < 0.03 ? -100000 : r.Gaus(-2, 0.5);
      e.scale = r.Gaus(0, 1e-4);
      e.rotZ = r.Gaus(0, 0.5);
      t.Fill();
   }
   t.Write();
}
"""


def fail(msg):
    print("FAIL: " + msg, file=sys.stderr)
    sys.exit(1)


def same(a, b, what):
    """Counts, extremes and times exactly; mean and RMS to rounding (the
    cluster sums values, this machine updates a running mean)."""
    for field in ("channel", "quantity", "readings", "good", "failed", "values", "min", "max", "first", "last"):
        if getattr(a, field) != getattr(b, field):
            fail("%s: %s differs: %r and %r" % (what, field, a, b))
    if a.values and not (math.isclose(a.mean, b.mean, rel_tol=1e-12) and math.isclose(a.rms, b.rms, rel_tol=1e-8)):
        fail("%s: mean or RMS differs: %r and %r" % (what, a, b))


def csv_rows(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def same_csv(dask_csv, local_csv):
    got, want = csv_rows(dask_csv), csv_rows(local_csv)
    if len(got) != len(want):
        fail("%d CSV rows on the cluster, %d here" % (len(got), len(want)))
    for a, b in zip(got, want):
        for k in b:
            if k in ("mean", "rms") and b[k]:
                if not math.isclose(float(a[k]), float(b[k]), rel_tol=1e-8):
                    fail("CSV %s differs: %r and %r" % (k, a, b))
            elif a[k] != b[k]:
                fail("CSV %s differs: %r and %r" % (k, a, b))


def command(args, out):
    env = dict(os.environ, PYTHONPATH=os.path.join(SOURCE, "python") + os.pathsep + os.environ.get("PYTHONPATH", ""))
    r = subprocess.run(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                       text=True)
    if r.returncode != 0:
        fail("%s: exit %d: %s" % (" ".join(args), r.returncode, r.stderr[-2000:]))
    if not r.stdout.endswith(" channel quantities written to %s\n" % out):
        fail("%s: last line %r" % (" ".join(args), r.stdout[-200:]))


def main(work, tools):
    os.chdir(work)
    ROOT.gInterpreter.AddIncludePath(os.path.join(SOURCE, "tests", "harness"))
    ROOT.gSystem.Load("libQuorvel")
    if not ROOT.gInterpreter.Declare(FIXTURE):
        fail("fixture code does not compile")
    os.makedirs("slices", exist_ok=True)
    for i, (n, odd) in enumerate([(3000, ""), (0, ""), (2500, "Only,here and longer")]):
        ROOT.quorvel_test_alignment("slices/a%d.root" % i, n, i + 1, odd)
    files = ["slices"]

    local = stats(files)
    if not any(r.channel == "Only,here and longer" for r in local):
        fail("the odd channel is missing here")
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            Client(cluster):
        address = cluster.scheduler_address
        distributed = stats(files, dask=address)
        if len(distributed) != len(local):
            fail("%d rows on the cluster, %d here" % (len(distributed), len(local)))
        for a, b in zip(distributed, local):
            same(a, b, "quorvel.stats")
    # The command starts a cluster of its own.
    python = os.environ.get("QUORVEL_PYTHON") or sys.executable
    script = os.path.join(SOURCE, "python", "quorvel", "stats.py")
    command([python, script, "slices", "--workers", "2", "--csv", "workers.csv"], "workers.csv")
    command([tools, "stats", "slices", "--csv", "local.csv"], "local.csv")
    same_csv("workers.csv", "local.csv")
    print("dask: %d rows as on this machine" % len(local))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
