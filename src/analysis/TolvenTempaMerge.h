#ifndef QUORVEL_TOLVENTEMPAMERGE_H
#define QUORVEL_TOLVENTEMPAMERGE_H
// Merge of the alignment tree ("tolven.root") with the temperature tree
// ("tempa.root") into "dcs.root", followed by the deformation summary pages
// and the torque file. Macro::MergeTolvenTempa() forwards here.

#include "TemperatureMatcher.h"

#include <string>

class TCanvas;

// canv is the caller's shared canvas pointer; it is replaced by the
// "DEFORM" canvas the summary pages are drawn on.
void RunTolvenTempaMerge(TCanvas *&canv);

// What the last run said about its inputs (a missing or empty input, or
// inputs that do not overlap in time), without its "Macro::..." prefix;
// empty if nothing.
const std::string &LastMergeNotice();

#endif
