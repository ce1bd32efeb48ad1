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

Standard library only.
"""

import argparse
import math
import os
import random
import subprocess
import sys
import time

# ---------------------------------------------------------------------------
# Naming tables and channel mapping of the alignment system.

SENSOR_NAMES = (
    ["ChP%d_Inp%d" % (c, s + 1) for c in range(5) for s in range(4)]
    + ["%s_%s" % (g, p) for g in ("NE", "NW", "SE", "SW") for p in ("012", "024", "123", "234")]
)
assert len(SENSOR_NAMES) == 36

CHAMBER_NAMES = ["Ch0", "Ch1", "Ch2", "Ch3", "Ch4", "BOL", "EIL", "EIS", "EML", "EMS", "EOL", "EOS"]
T_SENSORS = [15] * 6 + [20] * 4 + [9, 9]

# Vertical groups: chamber number -> channel ids of sensors 0..3 (sign -1 for 2, 3).
VERTICAL = {200: (2021, 2025, 2029, 2033), 201: (2023, 2027, 2031, 2035), 202: (2024, 2028, 2032, 2036)}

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

IRVO_CHAMBERS = ["bil1", "bil2", "bml1", "bml2", "bol1", "bol2"]
IRVO_ELEMENTS = ["BIL1A05", "BIL2A05", "BML1A05", "BML2A05", "BOL1A05", "BOL2A05"]

# Installation schedule: (start, end) exclusive local times and the production
# numbers for position 0 (and others), 1, 2, 3, 4.
SCHEDULE = [
    ((2004, 4, 1, 0, 0), (2004, 11, 5, 0, 0), (8, 7, 6, 48, 2)),
    ((2004, 11, 5, 0, 0), (2004, 11, 22, 0, 0), (8, 71, 77, 70, 2)),
    ((2004, 11, 22, 15, 0), (2004, 11, 23, 18, 0), (8, 78, 77, 70, 2)),
    ((2004, 11, 28, 0, 0), (2004, 12, 1, 18, 0), (8, 78, 59, 70, 2)),
    ((2004, 12, 2, 15, 0), (2004, 12, 8, 10, 0), (8, 78, 59, 94, 2)),
    ((2004, 12, 8, 18, 0), (2004, 12, 9, 8, 0), (8, 90, 59, 94, 2)),
    ((2004, 12, 9, 9, 0), (2004, 12, 10, 0, 0), (8, 90, 82, 94, 2)),
    ((2004, 12, 10, 16, 0), (2004, 12, 17, 0, 0), (8, 90, 82, 65, 2)),
    ((2004, 12, 22, 18, 0), (2005, 1, 2, 15, 0), (8, 48, 32, 15, 2)),
    ((2005, 1, 2, 15, 0), (2005, 1, 11, 18, 0), (8, 48, 32, 15, 2)),
    ((2005, 1, 20, 18, 0), (2005, 1, 30, 18, 0), (8, 36, 74, 88, 2)),
    ((2005, 2, 2, 18, 0), (2005, 2, 22, 18, 0), (8, 81, 52, 76, 2)),
    ((2005, 2, 25, 18, 0), (2005, 3, 3, 18, 0), (8, 63, 98, 20, 2)),
    ((2005, 3, 10, 15, 0), (2005, 3, 13, 15, 0), (8, 17, 18, 20, 2)),
    ((2005, 3, 16, 15, 0), (2005, 3, 20, 15, 0), (8, 79, 60, 20, 2)),
    ((2005, 3, 22, 15, 0), (2005, 3, 28, 15, 0), (8, 64, 80, 21, 2)),
    ((2005, 3, 30, 15, 0), (2005, 4, 3, 15, 0), (8, 62, 51, 75, 2)),
    ((2005, 4, 7, 15, 0), (2005, 4, 10, 15, 0), (8, 89, 67, 95, 2)),
    ((2005, 4, 14, 15, 0), (2005, 4, 17, 15, 0), (8, 51, 78, 95, 2)),
    ((2005, 4, 21, 15, 0), (2005, 4, 24, 15, 0), (8, 53, 84, 93, 2)),
    ((2005, 11, 29, 15, 0), (2005, 12, 1, 15, 0), (40, 100, 42, 30, 92)),
    ((2005, 9, 27, 15, 0), (2005, 11, 1, 15, 0), (8, 23, 42, 30, 92)),
]


def local_seconds(y, mo, d, h=0, mi=0, s=0):
    """UNIX seconds of a local date-time, as mktime with DST left to the zone."""
    return int(time.mktime((y, mo, d, h, mi, s, 0, 0, -1)))


class Schedule:
    def __init__(self):
        self.intervals = [(local_seconds(*a), local_seconds(*b), n) for a, b, n in SCHEDULE]

    def production_number(self, chapos, stime):
        result = -1
        for start, end, numbers in self.intervals:
            if start < stime < end:
                result = numbers[chapos] if 1 <= chapos <= 4 else numbers[0]
        return result

    def interval_end(self, stime):
        for start, end, _ in self.intervals:
            if start < stime < end:
                return end
        return None


def channel_mapping(chanid):
    """(position, sensor, vertical chamber number, sign) of an alignment channel."""
    if 2001 <= chanid <= 2020:
        off = chanid - 2001
        return off // 4, 3 - off % 4, -1, 1
    for cham, ids in VERTICAL.items():
        if chanid in ids:
            sensor = ids.index(chanid)
            return -1, sensor, cham, (-1 if sensor >= 2 else 1)
    return -1, -1, -1, 1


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


def write_calibration(out, cal):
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
            chanid = VERTICAL[cham][sensor]
            x, y, sc, rz, _ = cal[(cham, sensor)]
            f.write("%s %d %.4f %.4f %.5f %.4f\n" % (SENSOR_NAMES[chanid - 2001], chanid, x, y, sc, rz))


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


def alignment_rows(w, rng, cal, sched, t0, cycles, period, nrows):
    channels = list(range(2001, 2037)) + list(range(BARREL_FIRST_ID, BARREL_FIRST_ID + len(BARREL_CHANNELS)))
    names = SENSOR_NAMES + BARREL_CHANNELS
    # Per channel: a personality (offsets, thermal coefficients, drift).
    pers = []
    for i, chanid in enumerate(channels):
        pers.append(dict(
            x0=rng.gauss(0, 0.05), y0=rng.gauss(-0.05, 0.05), s0=rng.gauss(0, 2e-4), r0=rng.gauss(0, 0.08),
            kx=rng.gauss(0.004, 0.002), ky=rng.gauss(0.002, 0.001), ks=rng.gauss(2e-5, 1e-5), kr=rng.gauss(0.01, 0.005),
            dx=rng.gauss(0, 0.002), dy=rng.gauss(0, 0.002), phase=rng.uniform(-1.5, 1.5),
            raw_off=(rng.uniform(-0.5, 0.5), rng.uniform(-0.5, 0.5)),
        ))
    mapping = [channel_mapping(c) for c in channels]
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
            cham = sched.production_number(chapos, stime) if chapos >= 0 else vcham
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


def temperature_rows(w, rng, t0, t_end, period=600):
    seq = 0
    offsets = {(c, s): rng.gauss(0, 0.4) for c in range(12) for s in range(30)}
    t = t0
    while t < t_end:
        seq += 1
        for c, name in enumerate(CHAMBER_NAMES):
            stime = t + 5 * c
            base = hall_temperature(stime, t0, 0.3 * c) + 0.3 * (c % 5)
            temps = []
            for s in range(30):
                if s < T_SENSORS[c]:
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


def irvo_rows(writers, rng, t0, t_end, origin, period=3600):
    """Rows of the Irvo tables (with stime for the time-window copy) and the
    barrel table of the Irvo plot macro."""
    irvo, windowed, barrel = writers
    cycle = 0
    t = t0
    while t < t_end:
        cycle += 1
        hours = (t - t0) / 3600.0
        bar = [fmt((t - origin) / 86400.0)]
        for e, elem in enumerate(IRVO_ELEMENTS):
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
# Table layouts (column name, SQL type).

def sql_type(code):
    return {"l": "BIGINT UNSIGNED", "I": "INT", "D": "DOUBLE", "C50": "VARCHAR(50)"}[code]


def layout(spec):
    return [tuple(item.split()) for item in spec.split(",")]


ALIGNMENT = layout("since_t l, till_t l, name C50, chanid I, seqnr I, glob_err I, anal_err I, stime I, ctime C50,"
                   "x D, y D, scale D, rotZ D, x_err D, y_err D, scale_err D, rotZ_err D")
ENDCAP = layout("since_t l, till_t l, devID I, devno I, devtyp I, valid I, run I, cycle I, exposure I, tsec I,"
                "x D, y D, mag D, rot D, err I, date C50")
TEMPERATURE = layout("since_t l, till_t l, chamber C50, seqnr I, stime I") + [("T%02d" % i, "D") for i in range(30)]
FIELD = layout("since_t l, till_t l, chamber C50, sensor I, seqnr I, stime I, H1 I, H2 I, H3 I, Tb D")
IRVO = layout("since_t l, till_t l, corrid C50, Typ C50, Jff I, Jzz I, Job I, s D, z D, t D, ts D, tz D, tt D,"
              "torw D, sagro D, saghv D, dwro D, dwhv D, saglbv D, saglbh D, dwac D, Temp D, cycle I")

# (database, table, layout, time column for the index)
TABLES = [
    ("cosmics", "data_tbl_onl_7_1", ALIGNMENT, "stime"),
    ("cosmics", "data_tbl_onl_4_1", TEMPERATURE, "stime"),
    ("conditions_pilo_2004", "data_tbl_onl_396_1", ENDCAP, "tsec"),
    ("conditions_pilo_2004", "data_tbl_onl_2584_1", FIELD, "stime"),
    ("IrvoAlignv2_pilo_2004", "data_tbl_onl_6_1", IRVO, None),
    # The Irvo layout read with a time window needs the window's column.
    ("cosmics", "data_tbl_onl_9_1", IRVO + [("stime", "I")], "stime"),
]


def write_load_sql(out, files):
    lines = ["-- Quorvel demo conditions data; generated by make_demo_data.py", "SET NAMES utf8mb4;"]
    for db in sorted({t[0] for t in TABLES}):
        lines.append("CREATE DATABASE IF NOT EXISTS `%s`;" % db)
    for db, table, cols, timecol in TABLES:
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


def main(argv=None):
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
    args = ap.parse_args(argv)
    if args.rows < 0 or args.period <= 0:
        ap.error("--rows must be >= 0 and --period > 0")

    rng = random.Random(args.seed)
    out = args.out
    for sub in ("sql", "data", "plots", "monitor"):
        os.makedirs(os.path.join(out, sub), exist_ok=True)

    sched = Schedule()
    t0 = local_seconds(*time.strptime(args.start, "%Y-%m-%d %H:%M:%S")[:6])
    nchan = 36 + len(BARREL_CHANNELS)
    cycles = max(1, -(-args.rows // nchan))
    period = args.period
    # Keep the whole data set inside one installation period, so that the
    # same chambers are mounted from the first row to the last.
    end = sched.interval_end(t0 + 1)
    if end is not None and t0 + cycles * period + 2 * nchan >= end:
        period = max(1, (end - t0 - 2 * nchan - 1) // cycles)
        if period < 2 * nchan:
            sys.stderr.write("make_demo_data: %d rows do not fit the installation period; readings overlap\n" % args.rows)
    t_end = t0 + cycles * period
    origin = local_seconds(2004, 4, 1)

    cal = make_calibration(rng)
    write_calibration(out, cal)

    files = {(db, t): os.path.join(out, "sql", "%s.%s.tsv" % (db, t)) for db, t, _, _ in TABLES}
    writers = {k: Writer(v) for k, v in files.items()}
    alignment_rows(writers[("cosmics", "data_tbl_onl_7_1")], rng, cal, sched, t0, cycles, period, args.rows)
    temperature_rows(writers[("cosmics", "data_tbl_onl_4_1")], rng, t0, t_end + 600)
    field_rows(writers[("conditions_pilo_2004", "data_tbl_onl_2584_1")], rng, t0, t_end)
    endcap_rows(writers[("conditions_pilo_2004", "data_tbl_onl_396_1")], rng, t0, t_end)
    barrel = Writer(os.path.join(out, "data", "irvo_barrel.txt"))
    barrel.f.write("date/D:" + ":".join("%s_%s/D" % (q, n) for n in IRVO_CHAMBERS
                                        for q in ("x", "tx", "y", "ty", "z", "tz")) + "\n")
    irvo_rows((writers[("IrvoAlignv2_pilo_2004", "data_tbl_onl_6_1")], writers[("cosmics", "data_tbl_onl_9_1")], barrel),
              rng, t0, t_end, origin)
    for w in list(writers.values()) + [barrel]:
        w.close()
    write_load_sql(out, files)

    with open(os.path.join(out, "channels.dat"), "w") as f:
        for i in range(0, len(BARREL_CHANNELS), 2):
            f.write(" ".join(BARREL_CHANNELS[i:i + 2]) + "\n")
    # Time marks: the morning access to the hall, every day at 09:00 local.
    # Time marks: accesses to the hall, every day at 09:00 and 15:00 local,
    # and at least one mark inside the data.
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
    with open(os.path.join(out, "intervals.txt"), "w") as f:
        for i, mark in enumerate(marks):
            f.write("%d %d %d %d %d\n" % (i + 1, 1, mark * NS, (mark + 1800) * NS, mark))

    summary = {"%s.%s" % k: w.rows for k, w in writers.items()}
    with open(os.path.join(out, "sql", "summary.txt"), "w") as f:
        f.write("first %d\nlast %d\nperiod %d\n" % (t0, t_end, period))
        for k in sorted(summary):
            f.write("%s %d\n" % (k, summary[k]))

    if args.socket:
        cmd = [args.client, "--no-defaults", "--local-infile=1", "--socket=" + args.socket, "-u", args.user]
        with open(os.path.join(out, "sql", "load.sql")) as sql:
            r = subprocess.run(cmd, stdin=sql)
        if r.returncode != 0:
            sys.stderr.write("make_demo_data: loading into the server failed\n")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
