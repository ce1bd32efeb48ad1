/*
 * Collects the span of the temperature times, then walks the alignment times until one falls
 * inside that span widened by the window. Only when none does is the alignment span gathered too
 * and the warning put together from both. An empty result means there is nothing to report.
 */
#include "MergeInputCheck.h"

#include "TimeWindow.h"

#include "TBranch.h"
#include "TLeaf.h"
#include "TTree.h"

#include <algorithm>
#include <functional>

namespace quorvel {

namespace {

// The earliest and latest time of a tree.
struct TimeSpan {
   long long entries = 0;
   int first = 0, last = 0;
   void Add(int t)
   {
      // While entries is 0 the time is taken as it is, so the initial zeros never enter the
      // minimum or maximum; the count therefore rises last.
      first = entries ? std::min(first, t) : t;
      last = entries ? std::max(last, t) : t;
      ++entries;
   }
};

// Calls `take` with the "stime" of each entry, reading that branch alone,
// until it returns false.
void EachTime(TTree *tree, const std::function<bool(int)> &take)
{
   TBranch *b = tree ? tree->GetBranch("stime") : nullptr;
   TLeaf *leaf = b ? b->GetLeaf("stime") : nullptr;
   // A null tree or one without the leaf gives no times, so its span counts as empty.
   if (!leaf)
      return;
   const Long64_t n = tree->GetEntries();
   for (Long64_t i = 0; i < n; ++i)
      if (b->GetEntry(i) > 0 && !take(static_cast<int>(leaf->GetValue())))
         return;
}

TimeSpan SpanOf(TTree *tree)
{
   TimeSpan span;
   EachTime(tree, [&span](int t) {
      span.Add(t);
      return true;
   });
   return span;
}

std::string Described(const TimeSpan &s, const char *file)
{
   return std::to_string(s.entries) + (s.entries == 1 ? " entry" : " entries") + " of " + file + ", " +
          FormatLocal(TimeWindow::FromSeconds(s.first)) + " to " + FormatLocal(TimeWindow::FromSeconds(s.last));
}

} // namespace

std::string MergeInputWarning(TTree *alignment, const char *alignmentFile, TTree *temperature,
                              const char *temperatureFile, int window)
{
   const TimeSpan temp = SpanOf(temperature);
   if (temp.entries > 0) {
      bool meets = false;
      // Widened in long long, as an int sum could overflow. Temperatures from 1000 to 2000 with
      // window 300 give 700 and 2300: 701 meets, 700 does not.
      const long long from = static_cast<long long>(temp.first) - window, to = static_cast<long long>(temp.last) + window;
      EachTime(alignment, [&](int t) {
         meets = t > from && t < to;
         return !meets;
      });
      if (meets)
         return "";
   }
   const TimeSpan align = SpanOf(alignment);
   // Without alignment times no entry can lack a temperature.
   if (align.entries == 0)
      return "";
   if (temp.entries == 0)
      return std::string("the temperature tree in ") + temperatureFile + " is empty: none of the " +
             Described(align, alignmentFile) + " finds a temperature; extract temperatures for that window";
   return std::string("the temperature tree does not overlap the alignment tree: the ") +
          Described(temp, temperatureFile) + ", lie " + std::to_string(window) + " s or more away from the " +
          Described(align, alignmentFile) + "; no alignment entry finds a temperature; extract both for the same "
          "window";
}

} // namespace quorvel
