#ifndef QUORVEL_PLOTDECORATION_H
#define QUORVEL_PLOTDECORATION_H
// How every plot Quorvel writes reads, on screen, in PNG and in the reports:
// a time in UNIX seconds is shown as calendar time in the process's zone,
// the day with the month's name and the year over the hour ("01 Jul 2004"
// over "12:00"), the axis titled with the zone ("time [CEST]"); quantities of
// known unit carry it in their title ("x [mm]"); the markers of a scatter
// plot shrink as the points grow many, so that a month of readings is no
// solid band.
#include "Rtypes.h"

#include <string>
#include <vector>

class TAxis;
class TVirtualPad;

namespace quorvel {

// The unit of a tree variable in the framework's text markup ("mm",
// "#circC"), or empty when not known.
std::string QuantityUnit(const std::string &variable);
// The variable with its unit where known ("x [mm]"), else the variable.
std::string TitleWithUnit(const std::string &variable);
// True for the variables that hold a time in UNIX seconds.
bool IsUnixTime(const std::string &variable);
// Marker size for a scatter plot of `points` points.
Double_t MarkerSizeFor(Long64_t points);
// The parts of a draw expression "z:y:x", outermost ':' only ("::" stays).
std::vector<std::string> DrawAxes(const std::string &expression);

// The zone of the local times from first to last (UNIX seconds) as the
// process names it: "UTC", "CEST", or "CET/CEST" across a change.
std::string ZoneName(double first, double last);
// The title of a time axis over first..last: "time [UTC]".
std::string TimeTitle(double first, double last);
// A local time as the axes show it, in one line: "01 Jul 2004 12:00".
std::string CalendarTime(double t);
// "01 Jul 2004 00:00 to 02 Jul 2004 23:55 UTC".
std::string CalendarPeriod(double first, double last);
// Labels the axis, whose values are UNIX seconds, as calendar time; at
// most about `labels` labels, so that they stay apart on a narrow pad. The
// year is left out where the page names it elsewhere (withYear false).
void ShowAsCalendar(TAxis *axis, int labels = 5, bool withYear = true);

// Applies the above to what TTree::Draw(expression) just drew in `pad`.
void DecoratePlot(TVirtualPad *pad, const std::string &expression, Long64_t points);

} // namespace quorvel

#endif
