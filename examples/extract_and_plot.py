#!/usr/bin/env python3
"""A batch job in Python on the module quorvel: no panel, no display and no
terminal.

    ./quorvel batch examples/extract_and_plot.py

or, with the project's Python, the module and the library directory on their
paths (what `./quorvel batch` and `./quorvel python` set up for you):

    PYTHONPATH=$PWD/python LD_LIBRARY_PATH=$PWD/build/lib:$LD_LIBRARY_PATH .venv/bin/python examples/extract_and_plot.py

It extracts one window of temperature data (data type 2, "T sensors") and of
alignment data (0, "TolvenDim") with quorvel.extract, keeps them where the
panel keeps its last extractions (tempa.root and tolven.root in the current
directory), reads one tree back entry by entry, runs the first macro of the
temperature family (" Plot PS "), plots one expression into a PNG file, and
merges the two with quorvel.merge (the panel's " Merger " without its
windows: dcs.root here, the torque file and the deformation pages as
deform.pdf under $QUORVELPATH/plots, where the other plots go too).

The window comes from QUORVEL_FROM and QUORVEL_TO ("YYYY-MM-DD HH:MM:SS",
local time), by default the first day of the demo data; the database from
the settings ($QUORVELPATH/quorvel.rc or ~/.quorvelrc).
"""

import os
import sys

import ROOT
import quorvel

ROOT.gROOT.SetBatch(True)  # no windows, even when a display is there


def extract_into(data_type, file_name):
    """One extraction, kept in file_name as the tree "tree"."""
    tree = quorvel.extract(data_type,
                           os.environ.get("QUORVEL_FROM") or "2004-07-01 00:01:00",
                           os.environ.get("QUORVEL_TO") or "2004-07-02 00:00:00")
    with ROOT.TFile(file_name, "recreate") as out:
        out.WriteObject(tree, "tree")
    return tree


def main():
    plots = os.path.join(os.environ.get("QUORVELPATH", "."), "plots")
    macro = ROOT.Macro()  # the panel's macros, without a panel
    try:
        temperatures = extract_into(2, "tempa.root")
        alignment = extract_into(0, "tolven.root")
    except quorvel.Error as e:
        print("extract_and_plot.py:", e)
        return 1
    print("extract_and_plot.py: %d temperature rows" % temperatures.GetEntries())

    # The trees are ordinary ROOT trees: read them from Python as well.
    first = {}
    chamber = temperatures.GetLeaf("chamber")
    for entry in temperatures:
        first.setdefault(str(chamber.GetValueString()), entry.T00)
    print("extract_and_plot.py: first T00 per chamber:",
          " ".join("%s=%.2f" % kv for kv in sorted(first.items())))

    macro.Plot(temperatures, 2, 0)  # " Plot PS "

    print("extract_and_plot.py: %d alignment rows" % alignment.GetEntries())
    canvas = ROOT.TCanvas("y_vs_x", "y against x, position 1", 800, 600)
    alignment.Draw("y:x", "chapos==1")
    canvas.SaveAs(os.path.join(plots, "y_vs_x_position1.png"))

    try:
        merged = quorvel.merge("tolven.root", "tempa.root", pages_pdf=os.path.join(plots, "deform.pdf"))
    except quorvel.Error as e:
        print("extract_and_plot.py:", e)
        return 1
    print("extract_and_plot.py: merged into %s, torque table %s" % (merged.mergedFile, merged.torqueFile))
    return 0


if __name__ == "__main__":
    sys.exit(main())
