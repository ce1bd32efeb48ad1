#!/usr/bin/env python3
"""One read of the extraction's rows by a peer reader, timed in this process.

    peers.py --how cx|cx4|pandas --host H --port P --user U --db D --query Q

The password comes from MYSQL_PWD, as for the other benchmark programs.
--how cx: ConnectorX into a pandas DataFrame on one connection; cx4: the same
with partition_on="stime", partition_num=4; pandas: pandas.read_sql over a
PyMySQL connection. Prints "seconds S", "rows N" and "growth B", the peak
resident growth of the read in bytes (VmHWM after it less VmRSS before).
A first read of a few rows loads what the reader loads once per process, so
that the timed read and its growth are the read's own, as the extraction's
are.
"""
import argparse
import os
import sys
import time
import urllib.parse


def status_kb(field):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def reset_peak():
    # Writing 5 to clear_refs resets VmHWM to the current resident size.
    try:
        with open("/proc/self/clear_refs", "w") as f:
            f.write("5")
    except OSError:
        pass


def reader(args):
    password = os.environ.get("MYSQL_PWD", "")
    if args.how in ("cx", "cx4"):
        import connectorx as cx
        url = "mysql://%s:%s@%s:%s/%s" % (urllib.parse.quote(args.user, safe=""),
                                          urllib.parse.quote(password, safe=""), args.host, args.port, args.db)
        parts = {"partition_on": "stime", "partition_num": 4} if args.how == "cx4" else {}
        return lambda q, whole: cx.read_sql(url, q, return_type="pandas", **(parts if whole else {}))
    import pandas as pd
    import pymysql
    import warnings
    warnings.simplefilter("ignore")  # pandas names SQLAlchemy for connections other than sqlite3
    con = pymysql.connect(host=args.host, port=int(args.port), user=args.user, password=password, database=args.db)
    return lambda q, whole: pd.read_sql(q, con)


def main():
    ap = argparse.ArgumentParser()
    for name in ("how", "host", "port", "user", "db", "query"):
        ap.add_argument("--" + name, required=True)
    args = ap.parse_args()
    read = reader(args)
    read(args.query + " limit 10", False)
    reset_peak()
    before = status_kb("VmRSS")
    t0 = time.perf_counter()
    frame = read(args.query, True)
    seconds = time.perf_counter() - t0
    growth = (status_kb("VmHWM") - before) * 1024
    print("seconds %.6f" % seconds)
    print("rows %d" % len(frame))
    print("growth %d" % growth)
    return 0


if __name__ == "__main__":
    sys.exit(main())
