#!/usr/bin/env python3
"""Generate the Quorvel demo conditions data.

Writes, under --out (default .demo/work):

  sql/load.sql and sql/<database>.<table>.tsv   the conditions tables
  monitor/bol<N>/db.dat (N = 0..100)           in-plane calibration constants
  vertcal.dat                                   vertical-group calibration
  channels.dat                                  channels of the channel browser
  intervals.txt                                 time marks of the channel browser
  data/irvo_barrel.txt                          barrel-chamber table for the Irvo
                                                plot macro (TTree::ReadFile format)

The output is a pure function of the options (seed included) and of the local
time zone, which decides what "1 Jul 2004 00:00" is in UNIX seconds, exactly
as the library's own time conversions do.

With --socket the tables are loaded into that server with the mariadb client
(LOAD DATA LOCAL INFILE, so millions of rows load in seconds). The client
password, if any, is taken from the environment variable MYSQL_PWD only.

The naming tables, the channel mapping, the installation schedule, the table
layouts and the data types' tables come from the library itself (through
PyROOT), so that the demo data always fit the library that reads them. Run
with any Python, the script runs itself again in the project's Python with
the library of QUORVEL_BUILD_DIR (else QUORVEL_BINARY_DIR, else build/), the
sanitizer runtimes preloaded when that library is instrumented.
--print-inputs prints what it takes from the library (for a cache key).
"""

import argparse
import importlib.util
import math
import os
import random
import subprocess
import sys
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Set in the environment of the run in the project's Python.
RERUN_MARK = "_QUORVEL_DEMO_DATA_RERUN"


# ---------------------------------------------------------------------------
# The project's Python with the library.

def build_dir():
    for var in ("QUORVEL_BUILD_DIR", "QUORVEL_BINARY_DIR"):
        if os.environ.get(var):
            return os.environ[var]
    return os.path.join(TOP, "build")


def cache_entry(build, name):
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            for line in f:
                key, _, value = line.rstrip("\n").partition("=")
                if key.split(":")[0] == name:
                    return value
    except OSError:
        pass
    return ""


def sanitizer_runtimes(build):
    """The runtimes an instrumented library needs preloaded into Python, as
    tests/harness/test-env.sh preloads them."""
    if cache_entry(build, "QUORVEL_SANITIZE").upper() not in ("ON", "TRUE", "1", "YES"):
        return []
    cxx = cache_entry(build, "CMAKE_CXX_COMPILER") or "c++"
    return [subprocess.run([cxx, "-print-file-name=" + r], capture_output=True, text=True).stdout.strip()
            for r in ("libasan.so", "libubsan.so")]


def run_in_library_python(argv):
    """Runs the script again in the project's Python, with the sanitizer
    runtimes preloaded where the library needs them, unless this is it."""
    if os.environ.get(RERUN_MARK):
        return
    preloaded = os.environ.get("LD_PRELOAD", "").split(":")
    missing = [r for r in sanitizer_runtimes(build_dir()) if r not in preloaded]
    has_root = importlib.util.find_spec("ROOT") is not None
    if has_root and not missing:
        return
    python = sys.executable if has_root else os.path.join(TOP, ".venv", "bin", "python")
    env = dict(os.environ)
    env[RERUN_MARK] = "1"
    if missing:
        env["LD_PRELOAD"] = ":".join(missing + [p for p in preloaded if p])
        # The interpreter's own allocations at exit are not ours to report.
        env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
    sys.stdout.flush()
    os.execve(python, [python, os.path.abspath(__file__)] + argv, env)


def library():
    """The library's namespace quorvel, with the headers of what is read here."""
    import warnings
    # The ROOT package's notice about itself is no output of the generator.
    warnings.filterwarnings("ignore", category=UserWarning, module="ROOT")
    import ROOT
    ROOT.gROOT.SetBatch(True)
    path = os.path.join(build_dir(), "lib", "libQuorvel.so")
    if ROOT.gSystem.Load(path) < 0:
        sys.exit("make_demo_data: cannot load %s (./quorvel build makes it)" % path)
    for header in ("SensorNaming.h", "AlignmentCorrection.h", "InstallationSchedule.h", "TreeLayouts.h",
                   "ExtractionPresets.h", "TreeFollower.h"):
        if not ROOT.gInterpreter.Declare('#include "%s"' % header):
            sys.exit("make_demo_data: the library's header %s is not found" % header)
    return ROOT.quorvel

# ---------------------------------------------------------------------------
# What the data are made of, as the library has it.

# Barrel sensors of the channel browser: name prefixes select its menus.
BARREL_CHANNELS = [
    "inp_BML1A05_1", "inp_BML2A05_1",
    "pra_BIL1A05_1", "pra_BOL2A05_1",
    "axi_BML1A05_2", "axi_BOL1A05_2",
    "pro_BIL2A05_1", "pro_BML2A05_3",
    "ccc_BIL1A05_BML1A05", "ccc_BML2A05_BOL2A05",
    "ref_BOL1A05_1", "ref_BIL2A05_1",
]
BARREL_FIRST_ID = 3001

# The data types whose tables the demo fills, in the order load.sql loads
# them, and the Irvo layout read with a time window (table flag 5) in a
# table of the demo's own.
LOADED_TYPES = (0, 2, 1, 3, 4)
WINDOWED_IRVO = ("cosmics", "data_tbl_onl_9_1", 5)


class Facts:
    """Naming tables, channel mapping, installation schedule and tables, read
    once from the library (q, its namespace quorvel) into plain values."""

    def __init__(self, q):
        self.q = q
        self.sensor_names = [str(q.SensorName(i)) for i in range(36)]
        self.chamber_names = [str(q.ChamberName(c)) for c in range(12)]
        self.t_sensors = [int(q.TemperatureSensorCount(c)) for c in range(12)]
        self.barrel_elements = [str(q.BarrelElementName(e)) for e in range(6)]
        # Channel id -> (position, sensor, vertical chamber number, sign).
        self.mapping = {chanid: self.channel(chanid) for chanid in range(2001, 2037)}
        # Vertical groups: chamber number -> channel ids of sensors 0..3.
        self.vertical = {}
        for chanid, (_, sensor, cham, _) in sorted(self.mapping.items()):
            if cham >= 0:
                self.vertical.setdefault(cham, [None] * 4)[sensor] = chanid
        self.intervals = [(i.start, i.end, list(i.numbers)) for i in q.InstallationIntervals()]
        # (database, table, table flag, [(column, type code)], time column or None)
        self.tables = [self.table(q.PresetOf(t).database, q.PresetOf(t).table, q.PresetOf(t).tableFlag)
                       for t in LOADED_TYPES]
        windowed = self.table(*WINDOWED_IRVO)
        windowed[3].append((windowed[4], "I"))
        self.tables.append(windowed)

    def channel(self, chanid):
        """(position, sensor, vertical chamber number, sign) of a channel."""
        ch = self.q.ChannelOf(chanid)
        return ch.position, ch.sensor, ch.vertical, int(ch.sign)

    def table(self, database, table, flag):
        columns = [(str(f.name), str(f.code)) for f in self.q.LayoutFields(self.q.ExtractionLayout(flag))]
        timecol = self.q.TimeBranch(flag)
        return [str(database), str(table), flag, columns, str(timecol) if timecol else None]

    def table_of(self, flag):
        """(database, table) of the table of a flag."""
        return next((t[0], t[1]) for t in self.tables if t[2] == flag)

    def production_number(self, chapos, stime):
        return self.q.ProductionNumber(chapos, stime)

    def interval_end(self, stime):
        end = self.q.InstallationEnd(stime)
        return None if end < 0 else end

    def inputs(self):
        """What is read from the library, as text: a change changes the data."""
        lines = ["sensors " + " ".join(self.sensor_names),
                 "chambers " + " ".join("%s:%d" % c for c in zip(self.chamber_names, self.t_sensors)),
                 "barrel " + " ".join(self.barrel_elements)]
        lines += ["channel %d %d %d %d %d" % ((c,) + m) for c, m in sorted(self.mapping.items())]
        lines += ["interval %d %d %s" % (a, b, " ".join(map(str, n))) for a, b, n in self.intervals]
        lines += ["table %s %s %d %s %s" % (db, t, flag, ", ".join("%s %s" % c for c in cols), timecol)
                  for db, t, flag, cols, timecol in self.tables]
        return "\n".join(lines) + "\n"


def local_seconds(y, mo, d, h=0, mi=0, s=0):
    """UNIX seconds of a local date-time, as mktime with DST left to the zone."""
    return int(time.mktime((y, mo, d, h, mi, s, 0, 0, -1)))


# ---------------------------------------------------------------------------
# Calibration constants: the raw readings are built on them, so that the
# extraction's corrections bring every sensor back near zero.

def make_calibration(rng):
    cal = {}
    for n in list(range(0, 101)) + [200, 201, 202]:
        for s in range(4):
            cal[(n, s)] = (
                round(rng.uniform(-0.8, 0.8), 4),            # xcal (mm)
                round(rng.uniform(-0.8, 0.8), 4),            # ycal (mm)
                round(rng.uniform(0.97, 1.03), 5),           # scal
                round(rng.uniform(-300.0, 300.0), 2) if n < 200 else round(rng.uniform(-0.3, 0.3), 4),
                round(rng.uniform(-2.0, 2.0), 3) if n < 200 else 0.0,   # rotmcal
            )
    return cal


def write_calibration(out, cal, facts):
    for n in range(0, 101):
        d = os.path.join(out, "monitor", "bol%d" % n)
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, "db.dat"), "w") as f:
            for s in range(4):
                x, y, sc, rz, rm = cal[(n, s)]
                f.write("bol%d_s%d %.4f %.4f %.5f %.2f %.3f\n" % (n, s, x, y, sc, rz, rm))
    with open(os.path.join(out, "vertcal.dat"), "w") as f:
        for k in range(12):
            cham, sensor = 200 + k // 4, k % 4
            chanid = facts.vertical[cham][sensor]
            x, y, sc, rz, _ = cal[(cham, sensor)]
            f.write("%s %d %.4f %.4f %.5f %.4f\n" % (facts.sensor_names[chanid - 2001], chanid, x, y, sc, rz))


# ---------------------------------------------------------------------------
# Slow-control model: a hall temperature with a day cycle and a slow drift.

def hall_temperature(t, t0, phase=0.0):
    hours = (t - t0) / 3600.0
    return 21.0 + 1.6 * math.sin(2 * math.pi * (hours - 9.0 + phase) / 24.0) + 0.15 * hours / 24.0


def fmt(v):
    return repr(round(v, 7))


def ctime_text(t):
    return time.strftime("%Y-%m-%dT%H:%M:%S", time.localtime(t))


NS = 1000000000


class Writer:
    """One tab-separated file per table; \\N is SQL NULL."""

    def __init__(self, path):
        self.f = open(path, "w", buffering=1 << 20)
        self.rows = 0

    def row(self, values):
        self.f.write("\t".join(values))
        self.f.write("\n")
        self.rows += 1

    def close(self):
        self.f.close()


def alignment_rows(w, rng, cal, facts, t0, cycles, period, nrows):
    channels = list(range(2001, 2037)) + list(range(BARREL_FIRST_ID, BARREL_FIRST_ID + len(BARREL_CHANNELS)))
    names = facts.sensor_names + BARREL_CHANNELS
    # Per channel: a personality (offsets, thermal coefficients, drift).
    pers = []
    for i, chanid in enumerate(channels):
        pers.append(dict(
            x0=rng.gauss(0, 0.05), y0=rng.gauss(-0.05, 0.05), s0=rng.gauss(0, 2e-4), r0=rng.gauss(0, 0.08),
            kx=rng.gauss(0.004, 0.002), ky=rng.gauss(0.002, 0.001), ks=rng.gauss(2e-5, 1e-5), kr=rng.gauss(0.01, 0.005),
            dx=rng.gauss(0, 0.002), dy=rng.gauss(0, 0.002), phase=rng.uniform(-1.5, 1.5),
            raw_off=(rng.uniform(-0.5, 0.5), rng.uniform(-0.5, 0.5)),
        ))
    mapping = [facts.channel(c) for c in channels]
    written = 0
    g = rng.gauss
    for cyc in range(cycles):
        tc = t0 + cyc * period
        days = cyc * period / 86400.0
        for i, chanid in enumerate(channels):
            if written >= nrows:
                return
            stime = tc + 2 * i  # channels are read one after the other
            p = pers[i]
            dT = hall_temperature(stime, t0, p["phase"]) - 21.0
            xt = p["x0"] + p["kx"] * dT + p["dx"] * days + g(0, 0.0004)
            yt = p["y0"] + p["ky"] * dT + p["dy"] * days + g(0, 0.0004)
            st = p["s0"] + p["ks"] * dT + g(0, 3e-6)
            rt = p["r0"] + p["kr"] * dT + g(0, 0.003)
            glob_err = anal_err = 0
            u = rng.random()
            if u < 0.008:
                glob_err = rng.choice((1, 2, 4))
                rt += rng.choice((-1, 1)) * rng.uniform(0.8, 3.0)
                xt += g(0, 0.05)
            elif u < 0.02:
                anal_err = rng.choice((1, 3, 16))
                yt += g(0, 0.03)
            chapos, sensor, vcham, sign = mapping[i]
            cham = facts.production_number(chapos, stime) if chapos >= 0 else vcham
            if cham >= 0 and (cham, sensor) in cal:
                xc, yc, sc, rzc, rmc = cal[(cham, sensor)]
                y = yc + yt * sign
                x = xc + (xt + rmc * yt / 1000.0) * sign
                scale = sc + st
                rotz = rt + (rzc if cham >= 200 else rzc / 1000.0)
            else:
                x, y = xt + p["raw_off"][0], yt + p["raw_off"][1]
                scale = 1.0 + st
                rotz = rt
            w.row((str(stime * NS), str((stime + period) * NS), names[i], str(chanid), str(cyc + 1),
                   str(glob_err), str(anal_err), str(stime), ctime_text(stime),
                   fmt(x), fmt(y), fmt(scale), fmt(rotz),
                   fmt(abs(g(0.0008, 0.0001))), fmt(abs(g(0.0008, 0.0001))),
                   fmt(abs(g(4e-6, 5e-7))), fmt(abs(g(0.004, 0.0005)))))
            written += 1


def temperature_rows(w, rng, facts, t0, t_end, period=600):
    seq = 0
    offsets = {(c, s): rng.gauss(0, 0.4) for c in range(12) for s in range(30)}
    t = t0
    while t < t_end:
        seq += 1
        for c, name in enumerate(facts.chamber_names):
            stime = t + 5 * c
            base = hall_temperature(stime, t0, 0.3 * c) + 0.3 * (c % 5)
            temps = []
            for s in range(30):
                if s < facts.t_sensors[c]:
                    # Upper sensors of a chamber are warmer.
                    temps.append(fmt(base + offsets[(c, s)] + 0.05 * s + rng.gauss(0, 0.03)))
                else:
                    temps.append("\\N")  # the chamber has no such sensor
            w.row([str(stime * NS), str((stime + period) * NS), name, str(seq), str(stime)] + temps)
        t += period


def field_rows(w, rng, t0, t_end, period=300):
    seq = 0
    t = t0
    base = {("EIL", 0): (812, -143, 2210), ("EIL", 1): (795, -160, 2189),
            ("EIS", 0): (-421, 388, 1904), ("EIS", 1): (-440, 371, 1930)}
    while t < t_end:
        seq += 1
        for k, (cham, sensor) in enumerate(base):
            stime = t + 3 * k
            tb = hall_temperature(stime, t0, 1.0) + 1.2 + rng.gauss(0, 0.05)
            h = [v + int(round(0.8 * (tb - 22.0) + rng.gauss(0, 1.5))) for v in base[(cham, sensor)]]
            w.row((str(stime * NS), str((stime + period) * NS), cham, str(sensor), str(seq), str(stime),
                   str(h[0]), str(h[1]), str(h[2]), fmt(tb)))
        t += period


def endcap_rows(w, rng, t0, t_end, period=900):
    cycle = 0
    t = t0
    devices = [(1100 + d, d, 1 + d % 3) for d in range(8)]
    while t < t_end:
        cycle += 1
        for k, (dev_id, devno, devtyp) in enumerate(devices):
            tsec = t + 7 * k
            dT = hall_temperature(tsec, t0, 0.5 * k) - 21.0
            valid = 0 if rng.random() < 0.01 else 1
            err = 0 if valid else rng.choice((3, 7))
            w.row((str(tsec * NS), str((tsec + period) * NS), str(dev_id), str(devno), str(devtyp), str(valid),
                   str(41000 + cycle // 96), str(cycle), str(rng.choice((80, 100, 120))), str(tsec),
                   fmt(0.12 * k + 0.003 * dT + rng.gauss(0, 0.0005)), fmt(-0.05 * k + 0.002 * dT + rng.gauss(0, 0.0005)),
                   fmt(1.0 + 1e-5 * dT + rng.gauss(0, 2e-6)), fmt(0.01 * k + 0.004 * dT + rng.gauss(0, 0.001)),
                   str(err), time.strftime("%d/%m/%Y-%H:%M:%S", time.localtime(tsec))))
        t += period


def irvo_values(rng, e, hours, dT):
    """s, z, t (mm) and ts, tz, tt (mrad) of one barrel chamber."""
    return (0.05 * e + 0.004 * dT + 0.0005 * hours / 24 + rng.gauss(0, 0.002),
            -0.1 + 0.02 * e + 0.006 * dT + rng.gauss(0, 0.003),
            0.03 * (e - 2) + 0.002 * dT + rng.gauss(0, 0.002),
            0.01 * e + 0.003 * dT + rng.gauss(0, 0.001),
            -0.02 + 0.002 * dT + rng.gauss(0, 0.001),
            0.005 * e - 0.001 * dT + rng.gauss(0, 0.001))


def irvo_rows(writers, rng, elements, t0, t_end, origin, period=3600):
    """Rows of the Irvo tables (with stime for the time-window copy) and the
    barrel table of the Irvo plot macro."""
    irvo, windowed, barrel = writers
    cycle = 0
    t = t0
    while t < t_end:
        cycle += 1
        hours = (t - t0) / 3600.0
        bar = [fmt((t - origin) / 86400.0)]
        for e, elem in enumerate(elements):
            stime = t + 11 * e
            dT = hall_temperature(stime, t0, 0.2 * e) - 21.0
            s, z, tt_, ts, tz, tt = irvo_values(rng, e, hours, dT)
            rest = [fmt(v) for v in (s, z, tt_, ts, tz, tt,
                                     0.002 * dT + rng.gauss(0, 0.0005),          # torw
                                     -0.15 + 0.01 * dT + rng.gauss(0, 0.002),    # sagro
                                     -0.14 + 0.01 * dT + rng.gauss(0, 0.002),    # saghv
                                     0.023 * dT + rng.gauss(0, 0.002),           # dwro
                                     0.022 * dT + rng.gauss(0, 0.002),           # dwhv
                                     rng.gauss(0, 0.003), rng.gauss(0, 0.003),   # saglbv, saglbh
                                     0.021 * dT + rng.gauss(0, 0.002),           # dwac
                                     21.0 + dT + rng.gauss(0, 0.05))]            # Temp
            row = [str(stime * NS), str((stime + period) * NS), elem, "BARREL",
                   "5", str(e // 2 + 1), str(7000 + cycle)] + rest + [str(cycle)]
            irvo.row(row)
            windowed.row(row + [str(stime)])
            bar += [fmt(s), fmt(ts), fmt(tt_), fmt(tt), fmt(z), fmt(tz)]
        barrel.row(bar)
        t += period


# ---------------------------------------------------------------------------
# The tables in SQL.

def sql_type(code):
    return {"l": "BIGINT UNSIGNED", "I": "INT", "D": "DOUBLE", "C50": "VARCHAR(50)"}[code]


def write_load_sql(out, files, tables):
    lines = ["-- Quorvel demo conditions data; generated by make_demo_data.py", "SET NAMES utf8mb4;"]
    for db in sorted({t[0] for t in tables}):
        lines.append("CREATE DATABASE IF NOT EXISTS `%s`;" % db)
    for db, table, _, cols, timecol in tables:
        coldefs = ",\n  ".join("`%s` %s" % (n, sql_type(c)) for n, c in cols)
        # No extra columns: "select *" must deliver exactly the layout.
        index = ",\n  KEY `by_time` (`%s`)" % timecol if timecol else ""
        lines.append("DROP TABLE IF EXISTS `%s`.`%s`;" % (db, table))
        lines.append("CREATE TABLE `%s`.`%s` (\n  %s%s\n) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;" % (db, table, coldefs, index))
        path = os.path.abspath(files[(db, table)]).replace("\\", "\\\\").replace("'", "\\'")
        lines.append("LOAD DATA LOCAL INFILE '%s' INTO TABLE `%s`.`%s` FIELDS TERMINATED BY '\\t' "
                     "LINES TERMINATED BY '\\n';" % (path, db, table))
    with open(os.path.join(out, "sql", "load.sql"), "w") as f:
        f.write("\n".join(lines) + "\n")


def parse_args(argv):
    ap = argparse.ArgumentParser(description="Generate (and optionally load) the Quorvel demo conditions data.")
    ap.add_argument("--rows", type=int, default=48 * 288 * 3, help="alignment rows (default: 3 days every 5 minutes)")
    ap.add_argument("--seed", type=int, default=2004)
    ap.add_argument("--out", default=".demo/work", help="output directory (default .demo/work)")
    ap.add_argument("--start", default="2004-07-01 00:00:00", help="first reading, local time (default %(default)s)")
    ap.add_argument("--period", type=int, default=300,
                    help="seconds between two readings of a channel (default 300; shortened when --rows "
                         "would leave the first installation period)")
    ap.add_argument("--socket", help="load into the server listening on this unix socket")
    ap.add_argument("--user", default="root", help="user for loading (password from MYSQL_PWD)")
    ap.add_argument("--client", default="mariadb", help="client program for loading")
    ap.add_argument("--print-inputs", action="store_true",
                    help="print what the data are made of from the library, and generate nothing")
    args = ap.parse_args(argv)
    if args.rows < 0 or args.period <= 0:
        ap.error("--rows must be >= 0 and --period > 0")
    return args


def time_marks(t0, t_end):
    """Accesses to the hall, every day at 09:00 and 15:00 local, and at least
    one mark inside the data."""
    marks = []
    st = time.localtime(t0)
    day = 0
    while True:
        m9 = local_seconds(st.tm_year, st.tm_mon, st.tm_mday + day, 9, 0, 0)
        if m9 >= t_end:
            break
        marks += [m for m in (m9, m9 + 6 * 3600) if t0 < m < t_end]
        day += 1
    if not marks and t_end > t0:
        marks = [t0 + (t_end - t0) // 2]
    return marks


def write_browser_files(out, t0, t_end):
    with open(os.path.join(out, "channels.dat"), "w") as f:
        for i in range(0, len(BARREL_CHANNELS), 2):
            f.write(" ".join(BARREL_CHANNELS[i:i + 2]) + "\n")
    with open(os.path.join(out, "intervals.txt"), "w") as f:
        for i, mark in enumerate(time_marks(t0, t_end)):
            f.write("%d %d %d %d %d\n" % (i + 1, 1, mark * NS, (mark + 1800) * NS, mark))


def reading_period(args, facts, t0, cycles, nchan):
    """The seconds between two readings of a channel: as asked, shortened to
    keep the whole data set inside one installation period, so that the same
    chambers are mounted from the first row to the last."""
    period = args.period
    end = facts.interval_end(t0 + 1)
    if end is not None and t0 + cycles * period + 2 * nchan >= end:
        period = max(1, (end - t0 - 2 * nchan - 1) // cycles)
        if period < 2 * nchan:
            sys.stderr.write("make_demo_data: %d rows do not fit the installation period; readings overlap\n" % args.rows)
    return period


def write_tables(out, rng, cal, facts, args, t0, cycles, period):
    """The rows of every table, the barrel table and load.sql; the rows
    written per table."""
    t_end = t0 + cycles * period
    files = {(t[0], t[1]): os.path.join(out, "sql", "%s.%s.tsv" % (t[0], t[1])) for t in facts.tables}
    writers = {k: Writer(v) for k, v in files.items()}
    table = lambda flag: writers[facts.table_of(flag)]
    alignment_rows(table(0), rng, cal, facts, t0, cycles, period, args.rows)
    temperature_rows(table(2), rng, facts, t0, t_end + 600)
    field_rows(table(3), rng, t0, t_end)
    endcap_rows(table(1), rng, t0, t_end)
    barrel = Writer(os.path.join(out, "data", "irvo_barrel.txt"))
    chambers = [e[:4].lower() for e in facts.barrel_elements]
    barrel.f.write("date/D:" + ":".join("%s_%s/D" % (q, n) for n in chambers
                                        for q in ("x", "tx", "y", "ty", "z", "tz")) + "\n")
    irvo_rows((table(4), table(5), barrel), rng, facts.barrel_elements, t0, t_end, local_seconds(2004, 4, 1))
    for w in list(writers.values()) + [barrel]:
        w.close()
    write_load_sql(out, files, facts.tables)
    return {"%s.%s" % k: w.rows for k, w in writers.items()}


def load(args):
    cmd = [args.client, "--no-defaults", "--local-infile=1", "--socket=" + args.socket, "-u", args.user]
    with open(os.path.join(args.out, "sql", "load.sql")) as sql:
        r = subprocess.run(cmd, stdin=sql)
    if r.returncode != 0:
        sys.stderr.write("make_demo_data: loading into the server failed\n")
        return 1
    return 0


def main(argv=None):
    argv = sys.argv[1:] if argv is None else argv
    args = parse_args(argv)
    run_in_library_python(argv)
    facts = Facts(library())
    if args.print_inputs:
        sys.stdout.write(facts.inputs())
        return 0

    rng = random.Random(args.seed)
    out = args.out
    for sub in ("sql", "data", "plots", "monitor"):
        os.makedirs(os.path.join(out, sub), exist_ok=True)

    t0 = local_seconds(*time.strptime(args.start, "%Y-%m-%d %H:%M:%S")[:6])
    nchan = 36 + len(BARREL_CHANNELS)
    cycles = max(1, -(-args.rows // nchan))
    period = reading_period(args, facts, t0, cycles, nchan)
    t_end = t0 + cycles * period

    cal = make_calibration(rng)
    write_calibration(out, cal, facts)
    summary = write_tables(out, rng, cal, facts, args, t0, cycles, period)
    write_browser_files(out, t0, t_end)
    with open(os.path.join(out, "sql", "summary.txt"), "w") as f:
        f.write("first %d\nlast %d\nperiod %d\n" % (t0, t_end, period))
        for k in sorted(summary):
            f.write("%s %d\n" % (k, summary[k]))
    return load(args) if args.socket else 0


if __name__ == "__main__":
    sys.exit(main())
