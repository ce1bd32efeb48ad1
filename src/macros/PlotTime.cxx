#include "PlotTime.h"

#include "TDatime.h"
#include "TString.h"

int PlotTime::Origin(int year, int month, int day)
{
   TDatime d(year, month, day, 0, 0, 0);
   return static_cast<int>(d.Convert());
}

std::string PlotTime::Axis(int t0)
{
   return TString::Format("(stime-%d)/(24*3600.)", t0).Data();
}
