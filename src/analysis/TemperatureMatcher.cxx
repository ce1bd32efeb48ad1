#include "TemperatureMatcher.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace quorvel {

TemperatureMatcher::TemperatureMatcher(std::vector<int> time, std::vector<int> position, int window)
   : fTime(std::move(time)), fPosition(std::move(position)), fWindow(window)
{
   fPosition.resize(fTime.size(), -1);
   for (size_t e = 0; e < fTime.size(); ++e) {
      if (e > 0 && fTime[e] < fTime[e - 1])
         fOrdered = false;
      if (fPosition[e] >= 0 && fPosition[e] <= 4)
         fByPosition[fPosition[e]].push_back(int(e));
   }
}

int TemperatureMatcher::Match(int t, int p, int *distance)
{
   *distance = int(fWindow);
   if (fOrdered && !fForceWalk)
      return Search(t, p, distance);
   return Walk(t, p, distance);
}

// Entry by entry: the scan stops after the first entry (of any position) at
// or beyond t + window; the entry it starts from is tested before it is read.
int TemperatureMatcher::Walk(long long t, int p, int *distance)
{
   const int m = int(fTime.size());
   int best = -1;
   long long bestDistance = fWindow;
   int e = fStart;
   int last = fStart; // the entry read last
   if (p >= 0) {
      while (e < m && fTime[last] < t + fWindow) {
         last = e;
         if (fPosition[e] == p) {
            if (fTime[e] < t - fWindow)
               fStart = e;
            const long long d = std::llabs(fTime[e] - t);
            if (d < bestDistance) {
               best = e;
               bestDistance = d;
            }
         }
         ++e;
      }
   }
   if (e >= m - 1)
      fStart = 0;
   *distance = int(bestDistance);
   return best;
}

// The same result for time-ordered entries, found by binary search.
int TemperatureMatcher::Search(long long t, int p, int *distance)
{
   const int m = int(fTime.size());
   const int j = fStart;
   if (m == 0 || p < 0 || fTime[j] >= t + fWindow) {
      // No entry is looked at; the scan ends where it started.
      if (j >= m - 1)
         fStart = 0;
      return -1;
   }
   // The scan reads entries j .. stop, stop being the first entry at or
   // beyond t + window; that entry can neither match nor move the start.
   const int stop = int(std::lower_bound(fTime.begin() + j, fTime.end(), t + fWindow) - fTime.begin());
   const int end = stop < m ? stop + 1 : m;

   if (p > 4) { // no temperature entry has such a position
      if (end >= m - 1)
         fStart = 0;
      return -1;
   }
   const std::vector<int> &list = fByPosition[p];
   auto a = std::lower_bound(list.begin(), list.end(), j);
   auto b = std::lower_bound(a, list.end(), stop);
   auto byTime = [this](int idx, long long value) { return fTime[idx] < value; };

   // Start index: the last same-position entry older than t - window.
   auto u = std::lower_bound(a, b, t - fWindow, byTime);
   int newStart = u != a ? *(u - 1) : j;

   // Closest entry, the earliest one on equal distance.
   int best = -1;
   long long bestDistance = fWindow;
   auto v = std::lower_bound(a, b, t, byTime); // first with time >= t
   if (v != a) {
      const int before = fTime[*(v - 1)];
      const long long d = t - before;
      if (d < bestDistance) {
         best = *std::lower_bound(a, v, (long long)before, byTime);
         bestDistance = d;
      }
   }
   if (v != b) {
      const long long d = fTime[*v] - t;
      if (d < bestDistance) {
         best = *v;
         bestDistance = d;
      }
   }
   fStart = end >= m - 1 ? 0 : newStart;
   *distance = int(bestDistance);
   return best;
}

} // namespace quorvel
