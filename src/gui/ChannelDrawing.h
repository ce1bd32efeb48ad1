#ifndef QUORVEL_CHANNELDRAWING_H
#define QUORVEL_CHANNELDRAWING_H
// The stages of drawing one quantity of one channel in the channel browser:
// selecting the readings that pass and fail the cut, the frame that holds
// them, and the graphs and legend drawn over it.

#include "Rtypes.h"
#include "TString.h"

class TGraph;
class TH2F;
class TTree;
class TVirtualPad;
class TimeGraph;

namespace quorvel {

// The graphs of one quantity; each is null when no reading was selected.
// They are made for a pad: a graph drawn there belongs to the pad (deleted
// with it), one not drawn belongs to the caller.
struct ChannelReadings {
   TGraph *good = nullptr;   // passing the cut: blue, with error bars when known
   TimeGraph *bad = nullptr; // failing it: red markers and lines
   bool withErrors = false;
};

struct FrameRange {
   double xmin, xmax, ymin, ymax;
};

// The readings of quantity q selected by `prefix` (the channel) and `cut`,
// read from two off-screen draws of the tree.
ChannelReadings SelectReadings(TTree *tree, const TString &prefix, const TString &q, const TString &cut);

// The frame around them: every reading in x, the good ones (with their
// errors) in y, the failed ones in y only when none is good; margins of 5 %.
// Needs at least one reading.
FrameRange FrameRangeOf(const ChannelReadings &r);

// The empty frame with axes and titles, named after the pad ("htemp" + pad
// name); the previous frame of that name in the current directory goes.
// The frame lives in the current directory: the browser deletes it.
TH2F *DrawFrame(TVirtualPad *pad, const TString &channel, const TString &q, const FrameRange &range);

// Draws the graphs over the frame (the failed ones only when shown), with
// markers sized for their number, and a legend of what is drawn, headed by
// the zone of the frame's times, when `legend` is set. Graphs not drawn are
// deleted.
void DrawReadings(ChannelReadings &r, TimeGraph *marks, bool showBad, bool legend, const FrameRange &range);

// The axis title of a quantity with its unit where it is known ("x [mm]").
TString QuantityTitle(const TString &q);

} // namespace quorvel

#endif
