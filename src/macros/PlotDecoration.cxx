#include "PlotDecoration.h"

#include "TAxis.h"
#include "TGraph.h"
#include "TH1.h"
#include "TList.h"
#include "TVirtualPad.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <regex>

namespace quorvel {

namespace {

// The day with the month's name (never read as another day) and the hour.
const char *const kDay = "%d %b %Y";
const char *const kDayOfYear = "%d %b";
const char *const kHour = "%H:%M";

std::string Trimmed(const std::string &s)
{
   const auto b = s.find_first_not_of(" \t");
   if (b == std::string::npos)
      return "";
   const auto e = s.find_last_not_of(" \t");
   return s.substr(b, e - b + 1);
}

// The first and last of n values.
void Span(const Double_t *v, Int_t n, double &first, double &last)
{
   first = last = n > 0 ? v[0] : 0.;
   for (Int_t i = 1; i < n; ++i) {
      first = std::min(first, v[i]);
      last = std::max(last, v[i]);
   }
}

std::string LocalText(double t, const char *format)
{
   const time_t tt = static_cast<time_t>(std::floor(t));
   struct tm parts;
   char text[64] = "";
   if (localtime_r(&tt, &parts))
      std::strftime(text, sizeof text, format, &parts);
   return text;
}

// The axis title of one part of the expression: the part itself, with the
// unit where it is known; a time shows calendar labels over first..last.
void TitleAxis(TVirtualPad *pad, TAxis *axis, const std::string &part, double first, double last)
{
   if (!axis)
      return;
   if (IsUnixTime(part)) {
      ShowAsCalendar(axis);
      axis->SetTitle(TimeTitle(first, last).c_str());
      axis->CenterTitle();
      if (axis->GetParent() && axis == static_cast<TH1 *>(axis->GetParent())->GetXaxis()) {
         // Two lines of labels and the title under them.
         axis->SetTitleOffset(2.3);
         pad->SetBottomMargin(std::max<double>(0.2, pad->GetBottomMargin()));
      } else {
         axis->SetTitleOffset(0); // beside the labels, however wide
      }
      return;
   }
   axis->SetTitle(TitleWithUnit(part).c_str());
}

} // namespace

std::string QuantityUnit(const std::string &variable)
{
   // Alignment offsets in mm and rotations in microradians; temperature
   // sensors (T00..T29, the merged tree's T00..T17 and the field sensors'
   // Tb) in degrees Celsius.
   static const struct {
      std::regex name;
      const char *unit;
   } kUnits[] = {
      {std::regex("x|y|x_err|y_err"), "mm"},
      {std::regex("rotZ|rotZ_err"), "#murad"},
      {std::regex("T[0-9][0-9]|Tb"), "#circC"},
   };
   const std::string v = Trimmed(variable);
   for (const auto &u : kUnits)
      if (std::regex_match(v, u.name))
         return u.unit;
   return "";
}

std::string TitleWithUnit(const std::string &variable)
{
   const std::string unit = QuantityUnit(variable);
   return unit.empty() ? variable : variable + " [" + unit + "]";
}

bool IsUnixTime(const std::string &variable)
{
   const std::string v = Trimmed(variable);
   return v == "stime" || v == "tsec";
}

Double_t MarkerSizeFor(Long64_t points)
{
   // Full size up to a few hundred points, then shrinking with the square
   // root of the count (the area of all markers stays about the same),
   // never below what still shows as a dot.
   if (points <= 300)
      return 1.0;
   return std::max(0.25, std::sqrt(300.0 / static_cast<double>(points)));
}

std::string ZoneName(double first, double last)
{
   const std::string a = LocalText(first, "%Z"), b = LocalText(last, "%Z");
   return a == b ? a : a + "/" + b;
}

std::string TimeTitle(double first, double last)
{
   return "time [" + ZoneName(first, last) + "]";
}

std::string CalendarTime(double t)
{
   return LocalText(t, kDay) + " " + LocalText(t, kHour);
}

std::string CalendarPeriod(double first, double last)
{
   return CalendarTime(first) + " to " + CalendarTime(last) + " " + ZoneName(first, last);
}

void ShowAsCalendar(TAxis *axis, int labels, bool withYear)
{
   if (!axis)
      return;
   axis->SetTimeDisplay(1);
   axis->SetTimeFormat((std::string("#splitline{") + (withYear ? kDay : kDayOfYear) + "}{" + kHour + "}").c_str());
   axis->SetTimeOffset(0, "local");
   axis->SetNdivisions(500 + std::max(2, std::min(labels, 9)));
   axis->SetLabelOffset(0.02);
}

std::vector<std::string> DrawAxes(const std::string &expression)
{
   std::vector<std::string> parts;
   std::string current;
   int depth = 0;
   for (std::size_t i = 0; i < expression.size(); ++i) {
      const char c = expression[i];
      if (c == '(' || c == '[')
         ++depth;
      else if ((c == ')' || c == ']') && depth > 0)
         --depth;
      const bool scope =
         c == ':' && ((i + 1 < expression.size() && expression[i + 1] == ':') || (i > 0 && expression[i - 1] == ':'));
      if (c == ':' && depth == 0 && !scope) {
         parts.push_back(Trimmed(current));
         current.clear();
      } else {
         current += c;
      }
   }
   parts.push_back(Trimmed(current));
   return parts;
}

namespace {

// The frame of a primitive of a plot (a drawn histogram, or a graph's own),
// or null, and the extents of its points (0 for a histogram); a graph gets
// the marker size for points.
TH1 *FrameOf(TObject *o, Long64_t points, double &x0, double &x1, double &y0, double &y1)
{
   x0 = x1 = y0 = y1 = 0;
   if (auto *frame = dynamic_cast<TH1 *>(o)) {
      x0 = frame->GetXaxis()->GetXmin();
      x1 = frame->GetXaxis()->GetXmax();
      return frame;
   }
   auto *g = dynamic_cast<TGraph *>(o);
   if (!g)
      return nullptr;
   g->SetMarkerSize(MarkerSizeFor(points));
   Span(g->GetX(), g->GetN(), x0, x1);
   Span(g->GetY(), g->GetN(), y0, y1);
   return g->GetHistogram();
}

} // namespace

void DecoratePlot(TVirtualPad *pad, const std::string &expression, Long64_t points)
{
   if (!pad)
      return;
   const std::vector<std::string> parts = DrawAxes(expression);
   // In "y:x" the last part runs along x, the one before along y.
   const std::string x = parts.back();
   const std::string y = parts.size() >= 2 ? parts[parts.size() - 2] : "";
   for (TObject *o : *pad->GetListOfPrimitives()) {
      double x0, x1, y0, y1;
      TH1 *frame = FrameOf(o, points, x0, x1, y0, y1);
      if (!frame)
         continue;
      TitleAxis(pad, frame->GetXaxis(), x, x0, x1);
      if (parts.size() == 2)
         TitleAxis(pad, frame->GetYaxis(), y, y0, y1);
   }
   pad->Modified();
}

} // namespace quorvel
