"""Quorvel from Python: conditions data as ROOT trees and data frames, without
the control panel.

    import quorvel
    tree = quorvel.extract(2, "2004-07-01 00:00", "2004-07-02 00:00")
    tree.Draw("T00:stime")
    df = quorvel.frame(tree)
    print(df.Filter('chamber == "Ch0"').Count().GetValue())

The database comes from the settings ($QUORVELPATH/quorvel.rc or
~/.quorvelrc, and the QUORVEL_* variables), as for the panel; the trees are
made by the same code as the panel's, with the same corrections, tags and
provenance record. An operation that is refused raises `quorvel.Error` with
the reason, in the words the panel's status line would show.

Each function is a thin layer over the C++ interface of the library
(namespace quorvel, header Quorvel.h); ROOT loads the library on first use
through its rootmap, from the library path or, for the installed copy, from
beside this package.
"""

import collections
import datetime
import numbers
import os

import ROOT

__all__ = ["Error", "MergeAverage", "MergedFiles", "extract", "frame", "merge", "stats"]


class Error(Exception):
    """An operation of the library was refused or failed; the message is the
    reason it gives."""


def _find_installed_copy():
    """The installed copy keeps the libraries and their rootmaps one
    directory up and the headers where _installed.py says: ROOT is told of
    them, and loads the library on first use as from the library path. The
    build tree's package has no such file and relies on the library path."""
    try:
        from . import _installed
    except ImportError:
        return
    here = os.path.dirname(os.path.abspath(__file__))
    ROOT.gInterpreter.AddIncludePath(os.path.normpath(os.path.join(here, _installed.INCLUDE_DIR)))
    libraries = os.path.normpath(os.path.join(here, _installed.LIBRARY_DIR))
    ROOT.gSystem.AddDynamicPath(libraries)
    for name in ("libQuorvel.rootmap", "libQuorvelMySQL.rootmap"):
        ROOT.gInterpreter.LoadLibraryMap(os.path.join(libraries, name))


_find_installed_copy()


def _api(name):
    """The function or class `name` of namespace quorvel, or Error when the
    library (or this build of it) has none."""
    namespace = getattr(ROOT, "quorvel", None)
    if namespace is None or not hasattr(namespace, "Extract"):
        raise Error("the Quorvel library is not loaded: put the directory of libQuorvel.so on "
                    "LD_LIBRARY_PATH, or use the installed copy")
    try:
        return getattr(namespace, name)
    except AttributeError:
        raise Error("this build of the Quorvel library has no quorvel::%s" % name) from None


def _window_end(when):
    """A window end as the library reads it: text stays text (local
    "YYYY-MM-DD hh:mm[:ss]"), numbers are UNIX seconds, a datetime with a
    zone is its instant and one without is local time."""
    if isinstance(when, datetime.datetime):
        if when.tzinfo is not None:
            return _api("WindowEnd")(int(when.timestamp()))
        return _api("WindowEnd")(when.strftime("%Y-%m-%d %H:%M:%S"))
    if isinstance(when, numbers.Real) and not isinstance(when, bool):
        return _api("WindowEnd")(int(when))
    if isinstance(when, str):
        return _api("WindowEnd")(when)
    raise TypeError("a window end is local text, UNIX seconds or a datetime, not %r" % (when,))


def _value(result):
    if not result.Ok():
        raise Error(str(result.Reason()))
    return result.Value()


def extract(data_type, start, end, fields="*", cut=""):
    """Extracts one window of a conditions table into a tree in memory.

    data_type  0 alignment ("TolvenDim"), 1 endcap, 2 temperature
               ("T sensors"), 3 field, 4 Irvo: the panel's data types
    start, end the window [start, end): local "YYYY-MM-DD hh:mm[:ss]" text,
               UNIX seconds, or a datetime (naive: local time)
    fields     the columns, "*" for all of the data type's
    cut        the general cut on the table's columns, "" for none

    Returns a ROOT.TTree owned by the caller's Python object: it is deleted
    when the last reference goes. Its provenance record is in its user info.
    Raises quorvel.Error with the reason when nothing was extracted (a
    reversed window, an unknown data type, a cut the server refuses, no
    connection).
    """
    request = _api("ExtractRequest")(int(data_type), _window_end(start), _window_end(end),
                                     str(fields), str(cut))
    made = _value(_api("Extract")(request))
    tree = made.TakeTree()
    ROOT.SetOwnership(tree, True)
    return tree


def _file_list(files):
    if isinstance(files, (str, os.PathLike)):
        files = [files]
    names = ROOT.std.vector["std::string"]()
    for f in files:
        names.push_back(os.fspath(f))
    return names


def frame(tree_or_files):
    """An RDataFrame over a tree, or over ROOT files and directories of slice
    files (a path or a list of them), in which the fixed-size text leaves
    (name, chamber) are also columns of std::string: Filter('name == "SE_234"')
    works.

    A frame over a tree keeps the tree alive as long as the frame.
    """
    if isinstance(tree_or_files, ROOT.TTree):
        node = _api("Frame")(tree_or_files)
        node._quorvel_tree = tree_or_files
        return node
    return _api("Frame")(_file_list(tree_or_files))


MergedFiles = collections.namedtuple("MergedFiles", "mergedFile torqueFile pagesFile averages notice")
MergedFiles.__doc__ = """What quorvel.merge wrote: the merged tree's file, the torque table, the
PDF of the pages ("" when none was asked for), the averages the pages print
(MergeAverage, position by position) and what the merge said of its inputs
("" when nothing)."""
MergeAverage = collections.namedtuple("MergeAverage", "position bolnr sensor quantity mean rms")
MergeAverage.__doc__ = """One average of the deformation summary: chamber position 0 to 4, its
production number, the sensor, the merged tree's branch, mean and RMS."""


def merge(alignment_file, temperature_file, output_directory="", pages_pdf=""):
    """Merges an alignment tree file with a temperature tree file, as the
    panel's " Merger " does, without windows and without waiting at a
    terminal.

    output_directory  where dcs.root and the torque file go ("": the work
                      directory, $QUORVELPATH)
    pages_pdf         a PDF file for the merge's pages ("": no pages)

    Returns MergedFiles (mergedFile, torqueFile, pagesFile, averages and
    notice), plain Python values. Raises quorvel.Error with the reason when nothing was merged.
    """
    request = _api("MergeRequest")()
    request.alignmentFile = os.fspath(alignment_file)
    request.temperatureFile = os.fspath(temperature_file)
    request.outputDirectory = os.fspath(output_directory)
    request.pagesPdf = os.fspath(pages_pdf)
    merged = _value(_api("Merge")(request))
    return MergedFiles(str(merged.mergedFile), str(merged.torqueFile), str(merged.pagesFile),
                       [MergeAverage(a.position, a.bolnr, str(a.sensor), str(a.quantity), a.mean, a.rms)
                        for a in merged.averages],
                       str(merged.notice))


# Imported last: it reaches back for Error.
from .stats import stats  # noqa: E402
