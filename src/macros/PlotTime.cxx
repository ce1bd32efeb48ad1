/*
 * Turns a calendar day into the zero point from which plots count days.
 */
#include "PlotTime.h"

#include "TimeWindow.h"

#include "TString.h"

namespace quorvel {

int PlotTime::Origin(int year, int month, int day)
{
   return TimeWindow::ToSeconds({year, month, day, 0, 0, 0});
}

std::string PlotTime::Axis(int t0)
{
   // With t0 = 1000, an stime of 87400 gives 1.
   return TString::Format("(stime-%d)/(24*3600.)", t0).Data();
}

} // namespace quorvel
