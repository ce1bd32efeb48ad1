#!/usr/bin/env python3
"""Turns the samples of a benchmark run into bench/RESULTS.md.

Input: lines "sample <row> <side> <value>", "warmup <row> <side> <value>"
(the same of a warm-up run), "fail <row> <why>" and "info <key> <value>"
(other lines are ignored), plus "command <row> <text>" lines naming the
command that reproduces a row. The k-th quorvel sample of a row is paired with
its k-th baseline sample; the ratio column gives the median and range of those
pair-by-pair ratios. Standard library only.

Exits 1, after writing the results, when a row failed, when a row the run
names a command for has no samples, or when a timed row had fewer warm-up
runs than the run's "info warmup" promises.
"""
import argparse
import os
import statistics
import sys

# row: (what, measure, baseline, target text, limit, sense, unit[, samples])
#   sense "le": ratio quorvel/baseline must be <= limit
#   sense "ge": ratio baseline/quorvel must be >= limit (a speed-up)
#   sense "info": ratio quorvel/baseline shown as information, no target
#     (a baseline that is not the floor of the work, limit None)
#   samples: the row whose samples are taken (default: the row itself), for a
#   measurement held against two targets
INFORMATION = "none (information)"

ROWS = [
    ("extract_client", "extraction, {rows} alignment rows, all columns, no dump", "wall time of `GetCdbTree`",
     "`mariadb --quick --batch --skip-column-names -e \"<the same query>\" > /dev/null`", "<= 1.5x (aim 1.2x)", 1.5, "le", "s"),
    ("extract_fast", "the same extraction", "wall time of `GetCdbTree`", "the same client dump to /dev/null",
     "<= 0.8x (aim 0.6x)", 0.8, "le", "s", "extract_client"),
    ("extract_readfile", "the same extraction", "wall time",
     "the same client dump to a text file, then `TTree::ReadFile` of it", "at least 1.5x faster", 1.5, "ge", "s"),
    ("extract_memory", "the same extraction", "peak resident memory growth",
     "the text size of the result", "<= 3x", 3.0, "le", "bytes"),
    ("extract_cx", "the same extraction", "wall time of `GetCdbTree`",
     "ConnectorX {cx_version} into a pandas DataFrame, one connection", "<= 0.9x", 0.9, "le", "s"),
    ("extract_cx4", "the same window over {sliced_connections} connections (`Quorvel.ExtractConnections` "
     "{sliced_connections})", "wall time of `GetCdbTree`",
     "ConnectorX into pandas with `partition_on=\"stime\", partition_num=4`", "<= 0.9x", 0.9, "le", "s"),
    ("extract_fetch", "the same extraction (one connection)", "wall time of `GetCdbTree`",
     "the binary fetch loop of the same rows (`bench/protocol.sh`: each value converted, nothing filled)",
     "<= 1.2x", 1.2, "le", "s"),
    ("extract_cx_memory", "the same extraction (one connection)", "peak resident memory growth",
     "ConnectorX into pandas, one connection", "<= 1x", 1.0, "le", "bytes"),
    ("extract_cx4_memory", "the same window over {sliced_connections} connections", "peak resident memory growth",
     "ConnectorX into pandas, 4 partitions", "<= 1x", 1.0, "le", "bytes"),
    ("extract_pandas", "extraction, {pandas_rows} alignment rows (a tenth of the window)", "wall time of `GetCdbTree`",
     "`pandas.read_sql` over a PyMySQL connection, the same rows", INFORMATION, None, "info", "s"),
    ("extract_scaling", "extraction, {big_rows} alignment rows", "wall time of `GetCdbTree`",
     "the same at {rows} rows", "<= 10.5x", 10.5, "le", "s"),
    ("extract_big_memory", "the same extraction", "peak resident memory growth", "the text size of the result",
     "<= 3x", 3.0, "le", "bytes"),
    ("slices", "a long window, {slice_entries} alignment entries over {slice_days} days, in day slices "
     "(`./quorvel extract --slices 4`)", "wall time", "the same with `--slices 1`", "at least 2x faster", 2.0, "ge",
     "s"),
    ("merge", "merge, {merge_entries} alignment and {merge_temps} temperature entries, pages as PostScript "
     "(`Quorvel.Reports` ps)", "wall time of `MergeTolvenTempa`",
     "reading both trees entry by entry with `tolven` and `tempa`", INFORMATION, None, "info", "s"),
    ("merge_floor", "the same merge", "wall time of `MergeTolvenTempa`",
     "filling and writing the {merge_entries} merged entries ({merge_layout}) at compression 1 and nothing else, "
     "same tree and file settings", "<= 1.5x", 1.5, "le", "s"),
    ("merge_pdf", "the same merge with the readable PDF report of its pages as well (`Quorvel.Reports` both, "
     "the default)", "wall time of `MergeTolvenTempa`",
     "filling and writing the {merge_entries} merged entries at compression 1 and nothing else", "<= 1.5x", 1.5,
     "le", "s"),
    ("merge_scaling", "merge scaling", "wall time at 2x both sizes", "the merge at 1x", "<= 2.2x", 2.2, "le", "s"),
    ("merge_big", "merge, {big_merge} alignment and {big_temps} temperature entries", "wall time of `MergeTolvenTempa`",
     "the merge at {merge_entries} and {merge_temps}", "<= 10.5x", 10.5, "le", "s"),
    ("channelplot", "channel browser, one `DoDraw` on a {channel_entries}-entry alignment tree", "wall time",
     "the bare `TTree::Draw` passes it makes (\"goff\")", "<= 1.3x", 1.3, "le", "s"),
    ("channelplot_big", "channel browser, one `DoDraw` on a {big_channel_entries}-entry alignment tree", "wall time",
     "the bare `TTree::Draw` passes it makes (\"goff\")", "<= 1.2x", 1.2, "le", "s"),
    ("timegraph", "`TimeGraph`, {points} points painted with \"P\" into a PostScript file", "wall time",
     "`TGraph` with \"P\", same points", "<= 1.5x", 1.5, "le", "s"),
    ("stats_many", "statistics over {stats_files} files of {stats_entries} alignment entries, "
     "`quorvel stats DIR --threads {stats_threads}`", "wall time of the command",
     "the same `quorvel stats FILE` run once per file", "at least 4x faster", 4.0, "ge", "s"),
    ("stats_floor", "the same statistics in one process, `quorvel::Statistics` with {stats_threads} threads",
     "wall time", "a bare RDataFrame pass over the same files with implicit multi-threading ({stats_threads} "
     "threads) summing per channel and quantity the readings, good readings, values and their squares",
     "<= 1.3x", 1.3, "le", "s"),
    # A session without a window cannot be a floor for one with a window: shown, no target.
    ("startup", "start-up, from the launch to the panel on screen", "wall time", "a bare `root -l -b -q`",
     INFORMATION, None, "info", "s"),
    ("startup_window", "the same start-up", "wall time of the process",
     "a bare `root.exe -l -q` mapping one `TGMainFrame` of the panel's size ({panel_size}), same display",
     "<= 1.2x", 1.2, "le", "s"),
    ("startup_memory", "the same start-up", "peak resident memory of the process", "the same bare window session",
     "<= 1.3x", 1.3, "le", "bytes"),
    ("startup_floor", "the same start-up", "wall time of the process",
     "the bare window session that also declares one class with `ClassDef` to the interpreter from a header "
     "(the floor of a dictionary read as headers)", "<= 1.2x", 1.2, "le", "s"),
    ("startup_floor_memory", "the same start-up", "peak resident memory of the process", "the same floor session",
     "<= 1.3x", 1.3, "le", "bytes"),
]


def fmt(v, unit):
    if unit == "bytes":
        return "%.1f MB" % (v / 1e6)
    return "%.3g s" % v


def spread(values, unit):
    return "%s (%s – %s)" % (fmt(statistics.median(values), unit), fmt(min(values), unit), fmt(max(values), unit))


def main(argv=None):
    ap = argparse.ArgumentParser()
    ap.add_argument("samples")
    ap.add_argument("--out", required=True)
    ap.add_argument("--title", help="default: the samples' \"info title\", else \"Quorvel benchmarks\"")
    args = ap.parse_args(argv)

    samples, warmups, info, commands, failed = {}, {}, {}, {}, {}
    for line in open(args.samples):
        parts = line.rstrip("\n").split(" ", 3)
        if parts[0] in ("sample", "warmup") and len(parts) == 4:
            into = samples if parts[0] == "sample" else warmups
            into.setdefault(parts[1], {}).setdefault(parts[2], []).append(float(parts[3]))
        elif parts[0] == "fail" and len(parts) >= 3:
            failed.setdefault(parts[1], " ".join(parts[2:]))
        elif parts[0] == "info" and len(parts) >= 3:
            info[parts[1]] = " ".join(parts[2:])
        elif parts[0] == "command" and len(parts) >= 3:
            commands[parts[1]] = " ".join(parts[2:])
    warmup = int(info.get("warmup", "0"))

    out = ["# " + (args.title or info.get("title", "Quorvel benchmarks")), ""]
    for key in ("date", "machine", "cores", "memory", "root", "sizes", "runs", "command"):
        if key in info:
            out.append("- %s: %s" % (key, info[key]))
    # The generated data sets and their loading into the server.
    for key in sorted(k for k in info if k.startswith(("data_", "load_"))):
        what, rows = key.split("_", 1)
        out.append("- %s, %s rows: %s" % (what, rows, info[key]))
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    kept, table = os.path.relpath(args.samples, top), os.path.relpath(args.out, top)
    out.append("- raw samples: `%s` (from the project directory, `python3 bench/summarize.py %s --out %s` "
               "derives this table again)" % (kept, kept, table))
    out += ["", "Medians of the timed runs after %d warm-up run(s) of each row, with the range in brackets; the "
            "ratio is formed run by run (Quorvel over baseline, or baseline over Quorvel for a speed-up target) "
            "and its median and range given." % warmup, "",
            "| what | measure | Quorvel | baseline in the same run | baseline | ratio | target | met |",
            "| --- | --- | --- | --- | --- | --- | --- | --- |"]
    problems = []
    fields = {k: info.get(k, "?") for k in ("rows", "merge_entries", "merge_temps", "channel_entries", "points",
                                            "big_rows", "big_merge", "big_temps", "big_channel_entries",
                                            "merge_layout", "panel_size", "slice_entries", "slice_days",
                                            "stats_files", "stats_entries", "stats_threads",
                                            "pandas_rows", "sliced_connections", "cx_version")}
    for row, what, measure, base, target, limit, sense, unit, *source in ROWS:
        src = source[0] if source else row
        s = samples.get(src, {})
        ours, theirs = s.get("quorvel", []), s.get("baseline", [])
        n = min(len(ours), len(theirs))
        if n == 0:
            ran = row in commands
            if ran:
                problems.append("%s: not run" % row)
            out.append("| %s | %s | not run | %s | | | %s | %s |" % (what.format(**fields), measure,
                                                                    base.format(**fields), target,
                                                                    "**failed**: no samples" if ran else ""))
            continue
        over = sense != "ge"  # Quorvel over baseline
        ratios = [(o / t if over else t / o) if (t if over else o) > 0 else float("inf")
                  for o, t in zip(ours[:n], theirs[:n])]
        r = statistics.median(ratios)
        if sense == "info":
            met = "information"
        else:
            ok = r <= limit if sense == "le" else r >= limit
            met = "yes" if ok else "**no**"
        w = warmups.get(src, {})
        had = min(len(w.get("quorvel", [])), len(w.get("baseline", [])))
        why = failed.get(src) or failed.get(row)
        if not why and unit == "s" and had < warmup:
            why = "%d warm-up run(s), not %d" % (had, warmup)
        if why:
            problems.append("%s: %s" % (row, why))
            met = "**failed**: " + why
        out.append("| %s | %s | %s | %s | %s | %.2fx (%.2f – %.2f) | %s | %s |" % (
            what.format(**fields), measure, spread(ours[:n], unit), base.format(**fields), spread(theirs[:n], unit), r,
            min(ratios),
            max(ratios), target, met))
    out += ["", "Commands that reproduce each row (from the project directory, after `./quorvel build`; the "
            "suite starts its own server and display, so use `./quorvel bench --only ROW`):", ""]
    for row, *_ in ROWS:
        if row in commands:
            out.append("- %s: `%s`" % (row, commands[row]))
    notes = [v for k, v in sorted(info.items()) if k.startswith("note")]
    if notes:
        out += ["", "Notes:", ""] + ["- " + n for n in notes]
    # Hand-written findings below the marker survive a new run.
    marker = "<!-- notes: kept by summarize.py -->"
    try:
        previous = open(args.out).read()
    except OSError:
        previous = ""
    if marker in previous:
        out += ["", previous[previous.index(marker):].rstrip("\n")]
    with open(args.out, "w") as f:
        f.write("\n".join(out) + "\n")
    sys.stdout.write("\n".join(out) + "\n")
    for p in problems:
        sys.stderr.write("summarize: %s\n" % p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
