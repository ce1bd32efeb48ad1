#ifndef QUORVEL_QUORVELPROGRESS_H
#define QUORVEL_QUORVELPROGRESS_H
// Progress of long work (an extraction, a merge) on the user's terminal.
//
// Started with a label and the number of steps, ticked once per step. When
// the work runs longer than a couple of seconds and the stream is a terminal,
// one line "label: done/total (pct%)" is redrawn in place at most a few times
// a second, and erased when the work ends, so that what the system prints on
// standard output is never mixed with it. On a file or a pipe it writes
// nothing at all.
//
//    quorvel::QuorvelProgress progress("Extracting cosmics.tolven", nrows);
//    while (...) { ...; progress.Tick(); }
//    progress.Done();   // also done by the destructor

#include "Rtypes.h"

#include <chrono>

namespace quorvel {

class QuorvelProgress {
public:
   // fd: the stream to draw on (standard error by default). total <= 0 means
   // the number of steps is unknown: only the count is shown.
   QuorvelProgress(const char *label, Long64_t total, int fd = 2);
   ~QuorvelProgress();

   // One step (or n steps) done. Cheap: the clock is read every few steps.
   void Tick(Long64_t n = 1)
   {
      fDone += n;
      if (fActive && fDone - fChecked >= kCheckEvery)
         Check();
   }
   // Ends the work: erases the line if one was drawn. Idempotent.
   void Done();

   Long64_t GetDone() const { return fDone; }
   // True when the stream is a terminal, i.e. a line may be drawn.
   bool IsActive() const { return fActive; }

   // Seconds before the first line, and between two redraws. Tests and
   // benchmarks may change them for the whole process.
   static void SetTiming(double delaySeconds, double intervalSeconds);

private:
   static constexpr Long64_t kCheckEvery = 64;
   void Check();
   void Draw(double elapsed);

   char fLabel[120];
   Long64_t fTotal;
   Long64_t fDone = 0;
   Long64_t fChecked = 0;
   int fFd;
   bool fActive;
   bool fDrawn = false;
   std::chrono::steady_clock::time_point fStart, fLastDraw;
   double fDelay, fInterval;

   QuorvelProgress(const QuorvelProgress &) = delete;
   QuorvelProgress &operator=(const QuorvelProgress &) = delete;
};

} // namespace quorvel

#endif
