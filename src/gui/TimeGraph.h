#ifndef QUORVEL_TIMEGRAPH_H
#define QUORVEL_TIMEGRAPH_H

#include "TGraph.h"

// Special version of TGraph that draws vertical lines at each data point
//
// Painted with the marker option "P", the graph first draws a vertical line
// through the whole y range of the frame at the x position of every point
// inside the pad's x range, then its markers on top.  All other options
// ("L", "F", "A", "C", "*", "B", "R", "1") behave as for a plain graph.
class TimeGraph : public TGraph {
public:
   TimeGraph() = default;
   TimeGraph(Int_t n, const Double_t *x, const Double_t *y);
   ~TimeGraph() override = default;

   // The pad paints a graph through Paint: route it to PaintGraph.
   void Paint(Option_t *option = "") final;

   // Paint npoints points (x, y) into the current pad with the draw option.
   void PaintGraph(Int_t npoints, const Double_t *x, const Double_t *y, Option_t *option);

private:
   // The frame of the "A" option: ranges from the points (or the frame
   // already made) and the axes. False when the frame cannot be made.
   Bool_t PaintFrame(Int_t npoints, const Double_t *x, const Double_t *y);
   // The statistics box of the first fit function, if any.
   void PaintFitStatistics();

public:
   ClassDefOverride(TimeGraph, 0) // Special version of TGraph that draws vertical lines at each data point
};

#endif
