/*
 * A TGraph whose Paint passes its own points to PaintGraph, which forwards them unchanged to the
 * base class.
 */
#include "TimeGraph.h"

ClassImp(TimeGraph);

TimeGraph::TimeGraph(Int_t n, const Double_t *x, const Double_t *y) : TGraph(n, x, y) {}

void TimeGraph::Paint(Option_t *option)
{
   PaintGraph(GetN(), GetX(), GetY(), option);
}

void TimeGraph::PaintGraph(Int_t npoints, const Double_t *x, const Double_t *y, Option_t *option)
{
   TGraph::PaintGraph(npoints, x, y, option);
}
