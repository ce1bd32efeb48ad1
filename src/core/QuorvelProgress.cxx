#include "QuorvelProgress.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace quorvel {

namespace {
// A line appears only for work a user would wonder about, and is redrawn
// rarely enough that drawing it never costs more than the work.
double gDelay = 2.0;
double gInterval = 0.25;

void WriteAll(int fd, const char *text, size_t len)
{
   while (len > 0) {
      const ssize_t n = ::write(fd, text, len);
      if (n <= 0)
         return; // a closed or broken terminal is not the work's problem
      text += n;
      len -= static_cast<size_t>(n);
   }
}
} // namespace

void QuorvelProgress::SetTiming(double delaySeconds, double intervalSeconds)
{
   gDelay = delaySeconds < 0 ? 0 : delaySeconds;
   gInterval = intervalSeconds < 0 ? 0 : intervalSeconds;
}

QuorvelProgress::QuorvelProgress(const char *label, Long64_t total, int fd)
   : fTotal(total), fFd(fd), fActive(fd >= 0 && ::isatty(fd) == 1), fStart(std::chrono::steady_clock::now()),
     fLastDraw(fStart), fDelay(gDelay), fInterval(gInterval)
{
   std::snprintf(fLabel, sizeof(fLabel), "%s", label ? label : "");
}

QuorvelProgress::~QuorvelProgress()
{
   Done();
}

void QuorvelProgress::Check()
{
   fChecked = fDone;
   const auto now = std::chrono::steady_clock::now();
   const double elapsed = std::chrono::duration<double>(now - fStart).count();
   if (elapsed < fDelay)
      return;
   if (fDrawn && std::chrono::duration<double>(now - fLastDraw).count() < fInterval)
      return;
   fLastDraw = now;
   Draw(elapsed);
}

void QuorvelProgress::Draw(double elapsed)
{
   // Whatever the system printed on standard output goes out first, so that
   // the line never lands in the middle of one of its lines.
   std::fflush(stdout);
   char line[256];
   int n;
   if (fTotal > 0) {
      const Long64_t done = fDone < fTotal ? fDone : fTotal;
      n = std::snprintf(line, sizeof(line), "\r%s: %lld/%lld (%d%%) %.0f s\033[K", fLabel, static_cast<long long>(done),
                        static_cast<long long>(fTotal),
                        static_cast<int>(100.0 * static_cast<double>(done) / static_cast<double>(fTotal)), elapsed);
   } else {
      n = std::snprintf(line, sizeof(line), "\r%s: %lld %.0f s\033[K", fLabel, static_cast<long long>(fDone), elapsed);
   }
   if (n > 0)
      WriteAll(fFd, line, std::strlen(line));
   fDrawn = true;
}

void QuorvelProgress::Done()
{
   if (!fActive)
      return;
   fActive = false;
   if (fDrawn) {
      static const char kErase[] = "\r\033[K";
      WriteAll(fFd, kErase, sizeof(kErase) - 1);
      fDrawn = false;
   }
}

} // namespace quorvel
