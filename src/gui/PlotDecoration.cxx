#include "PlotDecoration.h"

#include "TAxis.h"
#include "TGraph.h"
#include "TH1.h"
#include "TList.h"
#include "TVirtualPad.h"

#include <algorithm>
#include <cmath>
#include <regex>

namespace quorvel {

namespace {

std::string Trimmed(const std::string &s)
{
   const auto b = s.find_first_not_of(" \t");
   if (b == std::string::npos)
      return "";
   const auto e = s.find_last_not_of(" \t");
   return s.substr(b, e - b + 1);
}

// Calendar labels in the process's zone: the axis counts seconds from the
// UNIX epoch, labelled in local time.
void ShowAsDates(TAxis *axis)
{
   axis->SetTimeDisplay(1);
   axis->SetTimeFormat("#splitline{%d/%m/%y}{%H:%M}");
   axis->SetTimeOffset(0, "local");
   axis->SetLabelOffset(0.02);
   axis->SetTitleOffset(1.4);
}

// The axis title of one part of the expression: the part itself, with the
// unit where it is known.
void TitleAxis(TAxis *axis, const std::string &part)
{
   if (!axis)
      return;
   if (IsUnixTime(part)) {
      ShowAsDates(axis);
      axis->SetTitle((part + " (local time)").c_str());
      return;
   }
   const std::string unit = QuantityUnit(part);
   if (!unit.empty())
      axis->SetTitle((part + " [" + unit + "]").c_str());
}

} // namespace

std::string QuantityUnit(const std::string &variable)
{
   // Alignment offsets in mm; temperature sensors (T00..T29 and the field
   // sensors' Tb) in degrees Celsius.
   static const struct {
      std::regex name;
      const char *unit;
   } kUnits[] = {
      {std::regex("x|y|x_err|y_err"), "mm"},
      {std::regex("T[0-9][0-9]|Tb"), "#circC"},
   };
   const std::string v = Trimmed(variable);
   for (const auto &u : kUnits)
      if (std::regex_match(v, u.name))
         return u.unit;
   return "";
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

void DecoratePlot(TVirtualPad *pad, const std::string &expression, Long64_t points)
{
   if (!pad)
      return;
   const std::vector<std::string> parts = DrawAxes(expression);
   // In "y:x" the last part runs along x, the one before along y.
   const std::string x = parts.back();
   const std::string y = parts.size() >= 2 ? parts[parts.size() - 2] : "";
   for (TObject *o : *pad->GetListOfPrimitives()) {
      TH1 *frame = nullptr;
      if (auto *g = dynamic_cast<TGraph *>(o)) {
         g->SetMarkerSize(MarkerSizeFor(points));
         frame = g->GetHistogram();
      } else {
         frame = dynamic_cast<TH1 *>(o);
      }
      if (!frame)
         continue;
      TitleAxis(frame->GetXaxis(), x);
      if (parts.size() == 2)
         TitleAxis(frame->GetYaxis(), y);
   }
   pad->Modified();
}

} // namespace quorvel
