#ifndef QUORVEL_PLOTTIME_H
#define QUORVEL_PLOTTIME_H
// Time axis of the time-series plots: days since a fixed origin.

#include <string>

namespace quorvel {
namespace PlotTime {

// Midnight at the start of the given day, local time of the process, as
// UNIX seconds (so the origin follows the user's time zone, as the
// installation schedule does).
int Origin(int year, int month, int day);

// The draw expression of the time axis: "(stime-<t0>)/(24*3600.)".
std::string Axis(int t0);

} // namespace PlotTime
} // namespace quorvel

#endif
