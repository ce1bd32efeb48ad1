"""Per-channel statistics of alignment and temperature trees over many files,
on this machine or on a Dask cluster.

    from quorvel.stats import stats
    rows = stats(["slices/"])                 # this machine, one file per core
    rows = stats(["slices/"], workers=2)      # a local Dask cluster of 2 workers
    rows = stats(files, dask="tcp://host:8786")  # an existing Dask scheduler

Each row is a ChannelFigures: the figures `./quorvel stats` prints, combined
over all files exactly (counts add; mean and RMS merge by count, mean and the
sum of squared deviations).

On a cluster the statistics are plain RDataFrame operations (filters per
channel, `Stats` and histograms) run by ROOT's distributed RDataFrame: a
worker needs the same ROOT and dask/distributed as this process and read
access to the files under the same paths, and nothing of Quorvel. This
process needs the Quorvel library (the files' columns and the table).

A script that starts a local cluster (`workers=N`) must run its work under
`if __name__ == "__main__":`, as every script starting Dask worker processes.

From the command line (`./quorvel stats` runs this for --workers and --dask):

    python stats.py FILE|DIR... (--workers N | --dask ADDRESS) [--csv OUT] [--tree NAME]
"""

import math
import sys
from contextlib import contextmanager, redirect_stdout
from dataclasses import dataclass
from typing import List, Optional, Sequence, Union

__all__ = ["ChannelFigures", "stats"]

MISSING = -100000.0  # the extraction's mark of a database NULL
TEMPERATURE_FLOOR = 0.5  # the temperature macros keep readings above this
ALIGNMENT_CUT = "anal_err==0 && glob_err==0 && rotZ<0.707 && rotZ>-0.707"


@dataclass(frozen=True)
class ChannelFigures:
    """One channel and quantity: readings, good and failed ones (None for a
    sensor the chamber does not have); over the good readings with a value:
    their number, mean, RMS, minimum and maximum (None without values); the
    first and last time (UNIX seconds, None without a time)."""

    channel: str
    quantity: str
    readings: int
    good: int
    failed: Optional[int]
    values: int
    mean: Optional[float]
    rms: Optional[float]
    min: Optional[float]
    max: Optional[float]
    first: Optional[int]
    last: Optional[int]


def stats(files: Union[str, Sequence[str]], workers: Optional[int] = None, dask: Optional[str] = None,
          tree: str = "tree", threads: int = 0) -> List[ChannelFigures]:
    """The per-channel statistics of the trees `tree` of `files` (paths of
    ROOT files, or directories whose *.root files are slices of one window).

    workers: run on a local Dask cluster of that many single-thread workers;
    dask: the address of an existing Dask scheduler; neither: on this machine,
    `threads` files at a time (0: one per core). Raises quorvel.Error with the
    reason when a file cannot be used."""
    return _rows(statistics(files, workers, dask, tree, threads))


def statistics(files, workers=None, dask=None, tree="tree", threads=0):
    """As stats(), as the library's quorvel::ChannelStatistics (with
    FormatTable and WriteCsvFile)."""
    if workers is not None and dask is not None:
        raise ValueError("give workers (a local cluster) or dask (a scheduler's address), not both")
    q = _library()
    paths = _paths(q, [files] if isinstance(files, str) else list(files))
    if workers is None and dask is None:
        request = q.StatisticsRequest()
        request.files = _strings(paths)
        request.threads = threads
        request.tree = tree
        return _value(q.Statistics(request))
    with _client(workers, dask) as client:
        return _distributed(q, paths, tree, client)


# --- the library on this machine ----------------------------------------------

_loaded = None


def _library():
    """ROOT's namespace quorvel, with the statistics and frames loaded."""
    global _loaded
    if _loaded is None:
        import ROOT
        if ROOT.gSystem.Load("libQuorvel") < 0:
            raise _error("the Quorvel library libQuorvel.so cannot be loaded (is its directory on LD_LIBRARY_PATH?)")
        if not ROOT.gInterpreter.Declare('#include "Statistics.h"\n#include "Frame.h"'):
            raise _error("the Quorvel headers Statistics.h and Frame.h cannot be read")
        _loaded = ROOT.quorvel
    return _loaded


def _error(reason):
    try:
        from quorvel import Error
    except ImportError:
        Error = RuntimeError
    return Error(reason)


def _strings(items):
    import ROOT
    v = ROOT.std.vector["std::string"]()
    for s in items:
        v.push_back(s)
    return v


def _value(result):
    if not result.Ok():
        raise _error(str(result.Reason()))
    return result.Value()


def _paths(q, files):
    return [str(p) for p in _value(q.SliceFiles(_strings(files)))]


def _text(s):
    return bytes(s).decode("utf-8", "surrogateescape") if isinstance(s, (bytes, bytearray)) else str(s)


def _rows(figures):
    rows = []
    for r in figures.Rows():
        has = r.values > 0
        rows.append(ChannelFigures(
            channel=_text(r.channel), quantity=_text(r.quantity), readings=int(r.readings), good=int(r.good),
            failed=None if r.absent else int(r.Failed()), values=int(r.values),
            mean=float(r.mean) if has else None, rms=float(r.rms) if has else None,
            min=float(r.min) if has else None, max=float(r.max) if has else None,
            first=int(r.first) if r.first > 0 else None, last=int(r.last) if r.last > 0 else None))
    return rows


# --- a Dask cluster -------------------------------------------------------------

@contextmanager
def _client(workers, address):
    import logging
    from distributed import Client, LocalCluster
    if address is not None:
        client = Client(address)
        try:
            yield client
        finally:
            client.close()
        return
    if workers < 1:
        raise ValueError("workers must be at least 1")
    with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=None,
                      silence_logs=logging.ERROR) as cluster, Client(cluster) as client:
        yield client


# The channels of one file's tree, as hexadecimal texts (a channel's bytes
# need not be UTF-8). Declared on the worker: it needs only ROOT.
_CHANNELS_CODE = r"""
#include <ROOT/RDataFrame.hxx>
#include <set>
#include <string>
#include <vector>
std::vector<std::string> quorvel_dask_channels(const std::string &file, const std::string &tree,
                                               const std::string &column)
{
   std::set<std::string> seen;
   ROOT::RDataFrame(tree, file).Foreach(
      [&seen](const ROOT::RVec<char> &c) { seen.emplace(c.data() ? c.data() : ""); }, {column});
   static const char digits[] = "0123456789abcdef";
   std::vector<std::string> hex;
   for (const std::string &s : seen) {
      std::string h;
      for (unsigned char ch : s) {
         h += digits[ch >> 4];
         h += digits[ch & 15];
      }
      hex.push_back(h);
   }
   return hex;
}
"""


def _channels_of(path, tree, column):
    import ROOT
    if not hasattr(ROOT, "quorvel_dask_channels"):
        ROOT.gInterpreter.Declare(_CHANNELS_CODE)
    return [bytes.fromhex(str(h)) for h in ROOT.quorvel_dask_channels(path, tree, column)]


def _literal(name: bytes) -> str:
    """A C++ string literal of exactly these bytes, whatever they are: every
    byte as a three-digit octal escape, which nothing after it can extend."""
    return '"' + "".join("\\%03o" % b for b in name) + '"'


def _columns(q, paths, tree):
    """The columns of the first file's tree; every file must have the same."""
    import ROOT
    first = None
    for path in paths:
        f = ROOT.TFile.Open(path, "READ")
        if not f or f.IsZombie():
            raise _error(path + " cannot be read as a ROOT file")
        t = f.Get(tree)
        if not t or not isinstance(t, ROOT.TTree):
            raise _error('%s holds no tree "%s"' % (path, tree))
        c = q.ChannelStatistics.ColumnsOf(t)
        if not c.Ok():
            raise _error(path + ": " + str(c.Reason()))
        mine = (int(c.Value().kind), str(c.Value().channel), [str(s) for s in c.Value().quantities])
        if first is None:
            first, columns = mine, c.Value()
        elif mine != first:
            raise _error("%s has other columns than %s: the statistics on a cluster need the same in every file"
                         % (path, paths[0]))
        f.Close()
    return columns


def _distributed(q, paths, tree, client):
    import ROOT
    columns = _columns(q, paths, tree)
    alignment = columns.kind == q.ChannelStatistics.EKind.kAlignment
    channel = str(columns.channel)
    quantities = [str(s) for s in columns.quantities]

    try:  # the discovery function travels by value: workers need no Quorvel
        import cloudpickle
        cloudpickle.register_pickle_by_value(sys.modules[__name__])
    except (ImportError, ValueError):
        pass
    found = client.gather(client.map(_channels_of, paths, tree=tree, column=channel))
    names = sorted(set().union(*map(set, found)))

    # A task reads a chain of files: the text is taken up to its NUL, as the
    # leaf's buffer holds it, not in the length of the first file's texts.
    df = ROOT.RDataFrame(tree, paths, executor=client)
    table = ", ".join("{%s, %d}" % (_literal(n), k) for k, n in enumerate(names))
    df = df.Define("__ch", "static const std::unordered_map<std::string, int> channels{%s};"
                   " const auto it = channels.find(std::string(%s.data()));"
                   " return it == channels.end() ? -1 : it->second;" % (table, channel))
    n = len(names)
    model = lambda what: ROOT.RDF.TH1DModel(what, "", max(n, 1), -0.5, max(n, 1) - 0.5)
    if alignment:
        df = df.Define("__good", ALIGNMENT_CUT)
    goods = ["__good" if alignment else "(%s > %r)" % (v, TEMPERATURE_FLOOR) for v in quantities]
    for i, v in enumerate(quantities):
        df = df.Define("__gw%d" % i, "double(%s)" % goods[i]).Define("__mw%d" % i, "double(%s == %r)" % (v, MISSING))
    entries = df.Count()
    readings = df.Histo1D(model("__readings"), "__ch")
    good = [df.Histo1D(model("__good%d" % i), "__ch", "__gw%d" % i) for i in range(len(quantities))]
    missing = [df.Histo1D(model("__missing%d" % i), "__ch", "__mw%d" % i) for i in range(len(quantities))]
    times, values = [], []
    for k in range(n):
        dc = df.Filter("__ch == %d" % k)
        times.append(dc.Filter("stime > 0").Stats("stime"))
        values.append([dc.Filter("%s && %s != %r" % (goods[i], v, MISSING)).Stats(v)
                       for i, v in enumerate(quantities)])

    figures = q.ChannelStatistics()
    figures.Begin(columns)
    figures.CountEntries(int(entries.GetValue()))  # runs the whole graph once
    for k, name in enumerate(names):
        first = figures.RowOf(name)
        t = times[k].GetValue()
        for i in range(len(quantities)):
            row = figures.Row(first + i)
            row.readings = int(readings.GetValue().GetBinContent(k + 1))
            row.good = int(good[i].GetValue().GetBinContent(k + 1))
            row.missing = int(missing[i].GetValue().GetBinContent(k + 1))
            if t.GetN() > 0:
                row.first, row.last = int(t.GetMin()), int(t.GetMax())
            s = values[k][i].GetValue()
            row.values = int(s.GetN())
            if row.values > 0:
                row.mean, row.m2, row.min, row.max = s.GetMean(), s.GetM2(), s.GetMin(), s.GetMax()
                row.rms = math.sqrt(row.m2 / row.values)
    figures.End()
    return figures


# --- the command ----------------------------------------------------------------

USAGE = """usage: quorvel stats FILE|DIR... (--workers N | --dask ADDRESS) [--csv OUT] [--tree NAME]
The per-channel statistics of the trees of all files on a Dask cluster: a local
one of N single-thread workers, or the scheduler at ADDRESS. OUT "-" is standard
output. NAME defaults to "tree".
"""


def _parse(argv):
    o = {"files": [], "csv": "", "tree": "tree", "workers": None, "dask": None}
    i = 0
    while i < len(argv):
        a = argv[i]
        if a in ("--csv", "--tree", "--dask", "--workers") and i + 1 < len(argv):
            o[a[2:]] = argv[i + 1]
            i += 2
        elif not a.startswith("--"):
            o["files"].append(a)
            i += 1
        else:
            return None
    if not o["files"] or (o["workers"] is None) == (o["dask"] is None):
        return None
    if o["workers"] is not None:
        if not o["workers"].isdigit() or int(o["workers"]) < 1:
            return None
        o["workers"] = int(o["workers"])
    return o


def main(argv):
    o = _parse(argv)
    if o is None:
        sys.stderr.write(USAGE)
        return 2
    try:
        # The cluster's progress bar goes where the messages go, not into
        # the table or a CSV on standard output.
        with redirect_stdout(sys.stderr):
            figures = statistics(o["files"], o["workers"], o["dask"], o["tree"])
    except Exception as e:  # the reason, as the other commands give it
        sys.stderr.write("quorvel: %s\n" % e)
        return 1
    import ROOT
    csv = o["csv"]
    if csv != "-":
        sys.stdout.write(str(figures.FormatTable()))
        sys.stdout.flush()
    why = ROOT.std.string()
    if csv and not figures.WriteCsvFile(csv, why):
        sys.stderr.write("quorvel: statistics CSV not written to %s: %s\n" % (csv, why))
        return 1
    if csv and csv != "-":
        print("statistics of %d channel quantities written to %s" % (figures.Rows().size(), csv))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
