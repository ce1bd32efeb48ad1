"""Independent checks of the files `quorvel export` and `quorvel stats` write,
with the readers users have: pandas, ROOT's RDataFrame and numpy.

   tools_check.py csv FILE.root FILE.csv [--pandas-only]
   tools_check.py stats FILE.root STATS.csv

Prints "ok" and exits 0, or names the first difference and exits 1.
"""
import datetime
import math
import sys
import warnings

warnings.filterwarnings("ignore")
import numpy  # noqa: E402
import pandas  # noqa: E402
import ROOT  # noqa: E402

TIME_BRANCHES = ("stime", "tsec", "Tstime")
# The merge starts every slot at -9999: in its unsigned 64-bit leaves that is
# stored as 2^64 - 9999, and the CSV gives the -9999 meant.
MERGED_UNSET = (1 << 64) - 9999
MISSING = -100000.0
ALIGNMENT_CUT = "anal_err==0 && glob_err==0 && rotZ<0.707 && rotZ>-0.707"


def fail(msg):
    print("FAIL: " + msg)
    sys.exit(1)


def tree_of(path):
    f = ROOT.TFile.Open(path)
    t = f.Get("tree")
    if not t:
        fail("no tree in " + path)
    return f, t


def leaf_kind(leaf):
    if leaf.IsA().GetName() == "TLeafC":
        return "text"
    name = leaf.GetTypeName()
    if name in ("Float_t", "Double_t"):
        return "float"
    if name == "Bool_t":
        return "bool"
    return "int"


def tree_columns(tree):
    """Expected columns: name -> (kind, list of values), in CSV order."""
    cols = []
    leaves = list(tree.GetListOfLeaves())
    for leaf in leaves:
        kind = leaf_kind(leaf)
        n = 1 if kind == "text" else leaf.GetLenStatic()
        base = leaf.GetBranch().GetName()
        for i in range(n):
            cols.append((base if n == 1 else "%s_%d" % (base, i), kind, leaf, i))
            if n == 1 and kind == "int" and base in TIME_BRANCHES:
                cols.append((base + "_iso", "iso", leaf, i))
    values = {c[0]: [] for c in cols}
    merged = bool(tree.GetBranch("Tsince_t")) and bool(tree.GetBranch("dtime"))
    for e in range(tree.GetEntries()):
        tree.GetEntry(e)
        for name, kind, leaf, i in cols:
            if kind == "text":
                v = leaf.GetValueString()
                v = v.decode() if isinstance(v, bytes) else str(v)
            elif kind == "float":
                v = float(leaf.GetValue(i))
            elif kind == "bool":
                v = bool(leaf.GetValue(i))
            elif kind == "iso":
                t = int(leaf.GetValueLong64(0))
                v = datetime.datetime.fromtimestamp(t).astimezone().isoformat() if t > 0 else ""
            elif leaf.GetTypeName() in ("ULong64_t", "ULong_t"):
                v = int(leaf.GetValueLong64(i)) % (1 << 64)
                v = -9999 if merged and v == MERGED_UNSET else v
            else:
                v = int(leaf.GetValueLong64(i))
            values[name].append(v)
    return [(c[0], c[1]) for c in cols], values


def same(a, b, kind):
    if kind == "float":
        return float(a) == float(b) or (math.isnan(float(a)) and math.isnan(float(b)))
    if kind == "int":
        return int(a) == int(b)
    if kind == "bool":
        return bool(a) == bool(b) if not isinstance(b, str) else str(a).lower() == b.lower()
    return str(a) == str(b)


def compare(reader, got_columns, get, cols, values):
    if got_columns != [c[0] for c in cols]:
        fail("%s: columns %s, expected %s" % (reader, got_columns, [c[0] for c in cols]))
    for name, kind in cols:
        got = get(name, kind)
        want = values[name]
        if len(got) != len(want):
            fail("%s: %s has %d values, expected %d" % (reader, name, len(got), len(want)))
        for i, (g, w) in enumerate(zip(got, want)):
            if not same(w, g, kind):
                fail("%s: %s[%d] is %r, expected %r" % (reader, name, i, g, w))


def check_pandas(csv, cols, values):
    df = pandas.read_csv(csv, keep_default_na=False, na_values=[], float_precision="round_trip",
                         dtype={n: str for n, k in cols if k in ("text", "iso")})
    for name, kind in cols:
        want = {"int": "i", "float": "f", "bool": "b"}.get(kind)
        if want and df[name].dtype.kind not in (want, "u") and len(df):
            fail("pandas: %s read as %s" % (name, df[name].dtype))
    compare("pandas", list(df.columns), lambda n, k: list(df[n]), cols, values)


ROOT.gInterpreter.Declare("""
ROOT::RDataFrame QuorvelFromCsv(const std::string &path, const std::vector<std::string> &text) {
   ROOT::RDF::RCsvDS::ROptions o;
   for (const auto &n : text) o.fColumnTypes[n] = 'T';
   return ROOT::RDF::FromCSV(path, std::move(o));
}""")


def check_rdf(csv, cols, values):
    # RDataFrame has no unsigned 64-bit column type: a column holding values
    # above 2^63 is read as text, as its documentation tells users to. The
    # merge's unset mark is no such value: it is read as written.
    big = [n for n, k in cols if k == "int" and any(v >= 1 << 63 for v in values[n])]
    df = ROOT.QuorvelFromCsv(csv, big)
    names = [str(c) for c in df.GetColumnNames()]
    data = df.AsNumpy(names) if len(values[cols[0][0]]) else {n: [] for n in names}

    def get(name, kind):
        col = [x.item() if hasattr(x, "item") else x for x in data[name]]
        # RDataFrame's CSV source shows an empty field of a text column as "nan".
        if kind in ("text", "iso"):
            col = ["" if str(x) == "nan" else str(x) for x in col]
        return col

    # RDataFrame lists its columns sorted by name; pandas keeps the file's order.
    names = sorted(names, key=[c[0] for c in cols].index) if set(names) == set(values) else names
    compare("RDataFrame", names, get, cols, values)


def check_csv(root_file, csv, pandas_only):
    f, tree = tree_of(root_file)
    cols, values = tree_columns(tree)
    with open(csv, "rb") as fh:
        head = fh.readline()
    if not head.endswith(b"\n") or head.endswith(b"\r\n"):
        fail("records do not end with LF")
    check_pandas(csv, cols, values)
    if not pandas_only:
        check_rdf(csv, cols, values)


def check_stats(root_file, csv):
    f, tree = tree_of(root_file)
    df = ROOT.RDataFrame(tree)
    names = [str(c) for c in df.GetColumnNames()]
    if "name" in names and "anal_err" in names:
        channel, quantities, good = "name", ["x", "y", "scale", "rotZ"], lambda q: ALIGNMENT_CUT
    else:
        channel = "chamber"
        quantities = sorted(n for n in names if len(n) == 3 and n[0] == "T" and n[1:].isdigit())
        good = lambda q: "%s>0.5" % q  # noqa: E731
    # A text leaf is an array of chars to RDataFrame; the text ends at its NUL.
    df = df.Define("channel_text", "std::string(%s.begin(), std::find(%s.begin(), %s.end(), 0))" % ((channel,) * 3))
    got = pandas.read_csv(csv, keep_default_na=False, na_values=[], dtype={"channel": str, "quantity": str})
    rows = {(r.channel, r.quantity): r for r in got.itertuples()}
    chans = sorted(set(str(c) for c in df.AsNumpy(["channel_text"])["channel_text"]))
    expected = [(c, q) for c in chans for q in quantities]
    if [(r.channel, r.quantity) for r in got.itertuples()] != expected:
        fail("rows %s, expected %s" % ([(r.channel, r.quantity) for r in got.itertuples()][:8], expected[:8]))
    for c in chans:
        of = df.Filter('channel_text == "%s"' % c.replace('\\', '\\\\').replace('"', '\\"'))
        times = of.AsNumpy(["stime"])["stime"]
        for q in quantities:
            r = rows[(c, q)]
            ok = of.Filter(good(q))
            v = ok.AsNumpy([q])[q]
            v = v[v != MISSING]
            # A sensor the chamber does not have: the mark in every reading, no failed ones.
            absent = channel == "chamber" and bool((of.AsNumpy([q])[q] == MISSING).all())
            failed = "" if absent else len(times) - ok.Count().GetValue()
            checks = [("readings", len(times), r.readings), ("good", ok.Count().GetValue(), r.good),
                      ("failed", failed, r.failed), ("values", len(v), r.values)]
            if len(v):
                checks += [("mean", numpy.mean(v), float(r.mean)), ("rms", numpy.std(v), float(r.rms)),
                           ("min", v.min(), float(r.min)), ("max", v.max(), float(r.max))]
            t = times[times > 0]
            if len(t):
                checks += [("first", t.min(), int(r.first)), ("last", t.max(), int(r.last)),
                           ("first_iso", datetime.datetime.fromtimestamp(int(t.min())).astimezone().isoformat(),
                            r.first_iso)]
            for what, want, have in checks:
                if isinstance(want, str) or isinstance(have, str):
                    bad = str(want) != str(have)
                else:
                    bad = not math.isclose(float(want), float(have), rel_tol=1e-9, abs_tol=1e-12)
                if bad:
                    fail("%s %s %s: %r, expected %r" % (c, q, what, have, want))


def main(argv):
    if len(argv) >= 3 and argv[0] == "csv":
        check_csv(argv[1], argv[2], "--pandas-only" in argv[3:])
    elif len(argv) == 3 and argv[0] == "stats":
        check_stats(argv[1], argv[2])
    else:
        fail(__doc__)
    print("ok")


if __name__ == "__main__":
    main(sys.argv[1:])
