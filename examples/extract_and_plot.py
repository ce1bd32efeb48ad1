#!/usr/bin/env python3
"""A batch job in Python: the same work as a session at the control panel,
with no display and no terminal.

    ./quorvel batch examples/extract_and_plot.py

or, with the project's Python and the library directory on the library path
(what `./quorvel batch` sets up for you):

    LD_LIBRARY_PATH=$PWD/build/lib:$LD_LIBRARY_PATH .venv/bin/python examples/extract_and_plot.py

It extracts one window of temperature data ("T sensors") and of alignment
data ("TolvenDim"), writes a text table of one tree and a plot of one
expression, runs the first macro of the temperature family (" Plot PS ") and
merges the two (" Merger "). The files are the panel's: tempa.root and
tolven.root in the current directory, data/tree_temporary.dat, the plot files
under plots/, dcs.root and the torque file.

The window comes from QUORVEL_FROM and QUORVEL_TO ("YYYY-MM-DD HH:MM:SS",
local time), by default the first day of the demo data; the database from
the settings ($QUORVELPATH/quorvel.rc or ~/.quorvelrc).
"""

import os
import sys

import ROOT

ROOT.gROOT.SetBatch(True)  # no windows, even when a display is there


def set_edge(time_entry, date_entry, when):
    t = ROOT.TDatime(when)
    time_entry.SetTime(t.GetHour(), t.GetMinute(), t.GetSecond())
    date_entry.SetDate(t.GetYear(), t.GetMonth(), t.GetDay())


def main():
    work = os.environ.get("QUORVELPATH", ".")
    panel = ROOT.PannelQuorvel(ROOT.gClient.GetRoot() if ROOT.gClient else ROOT.nullptr, 400, 300)
    # The panel lives as long as the application, as in an interactive
    # session: Python must not delete it while the interpreter shuts down,
    # after ROOT has already released the GUI resources its widgets hold.
    ROOT.SetOwnership(panel, False)
    set_edge(panel.fEntry21, panel.fEntry22, os.environ.get("QUORVEL_FROM") or "2004-07-01 00:01:00")
    set_edge(panel.fEntry23, panel.fEntry24, os.environ.get("QUORVEL_TO") or "2004-07-02 00:00:00")

    # "T sensors", then "Extract Tree from CDB": writes tempa.root.
    panel.SetDataType(2)
    panel.ExtractTree()
    temperatures = panel.CurrentTree
    if not temperatures:
        print("extract_and_plot.py: no temperature data")
        return 1
    print("extract_and_plot.py: %d temperature rows" % temperatures.GetEntries())

    # The trees are ordinary ROOT trees: read them from Python as well.
    first = {}
    chamber = temperatures.GetLeaf("chamber")
    for entry in temperatures:
        first.setdefault(str(chamber.GetValueString()), entry.T00)
    print("extract_and_plot.py: first T00 per chamber:",
          " ".join("%s=%.2f" % kv for kv in sorted(first.items())))

    panel.macro.Plot(temperatures, panel.DataType, 0)  # " Plot PS "

    # "TolvenDim": writes tolven.root; one expression under a cut into a PNG.
    panel.SetDataType(0)
    panel.ExtractTree()
    if not panel.CurrentTree:
        print("extract_and_plot.py: no alignment data")
        return 1
    print("extract_and_plot.py: %d alignment rows" % panel.CurrentTree.GetEntries())
    panel.fTextEntry31.SetText("y:x")
    panel.fTextEntry32.SetText("chapos==1")
    panel.DrawCurrentTree()
    if panel.Canv:
        panel.Canv.SaveAs(os.path.join(work, "plots", "y_vs_x_position1.png"))

    panel.macro.MergeTolvenTempa()  # " Merger "
    return 0


if __name__ == "__main__":
    sys.exit(main())
