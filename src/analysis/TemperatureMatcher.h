#ifndef QUORVEL_TEMPERATUREMATCHER_H
#define QUORVEL_TEMPERATUREMATCHER_H
// The temperature search of the merge: for an alignment entry, the closest
// temperature entry of the same chamber position within the time window.

#include <vector>

namespace quorvel {

// The temperature search of the merge over the times and chamber positions of
// all temperature entries, read once.
//
// The search walks the temperature tree from a remembered start index, which
// only moves forward past same-position entries older than the window and
// falls back to 0 when a walk reaches the last entry. Match() gives exactly
// the result of that walk. When the temperature times are in order (the
// normal case) it gets there with binary searches, so each call costs
// O(log m) whatever the density of temperature entries; otherwise it walks.
class TemperatureMatcher {
public:
   // time[e], position[e] (0..4, or -1 for none) of temperature entry e;
   // window: the half-width of the accepted time difference (exclusive).
   TemperatureMatcher(std::vector<int> time, std::vector<int> position, int window);

   // Index of the temperature entry matched to an alignment entry at time t
   // and position p (-1: none); its absolute time difference in *distance.
   int Match(int t, int p, int *distance);

   bool Ordered() const { return fOrdered; }
   int Start() const { return fStart; }
   // Always walk entry by entry, even for ordered times (for comparisons).
   void ForceWalk(bool on) { fForceWalk = on; }

private:
   int Walk(long long t, int p, int *distance);
   int Search(long long t, int p, int *distance);

   std::vector<int> fTime;
   std::vector<int> fPosition;
   std::vector<int> fByPosition[5]; // indices of the entries of each position
   long long fWindow;
   int fStart = 0;
   bool fOrdered = true;
   bool fForceWalk = false;
};

} // namespace quorvel

#endif
