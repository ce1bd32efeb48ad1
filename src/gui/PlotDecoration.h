#ifndef QUORVEL_PLOTDECORATION_H
#define QUORVEL_PLOTDECORATION_H
// Makes a plot of tree variables readable: a time in UNIX seconds on the x
// axis is shown as local dates and hours, quantities of known unit carry it
// in their axis title, and the markers of a scatter plot shrink as the
// points grow many, so that a month of readings is no solid band.
#include "Rtypes.h"

#include <string>
#include <vector>

class TVirtualPad;

namespace quorvel {

// The unit of a tree variable ("mm", "#circC"), or empty when not known.
std::string QuantityUnit(const std::string &variable);
// True for the variables that hold a time in UNIX seconds.
bool IsUnixTime(const std::string &variable);
// Marker size for a scatter plot of `points` points.
Double_t MarkerSizeFor(Long64_t points);
// The parts of a draw expression "z:y:x", outermost ':' only ("::" stays).
std::vector<std::string> DrawAxes(const std::string &expression);

// Applies the above to what TTree::Draw(expression) just drew in `pad`.
void DecoratePlot(TVirtualPad *pad, const std::string &expression, Long64_t points);

} // namespace quorvel

#endif
