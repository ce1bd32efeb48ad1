#ifndef QUORVEL_EXTRACTIONGUARD_H
#define QUORVEL_EXTRACTIONGUARD_H
// Ends an extraction that takes too long or that the user interrupts.
//
// While a guard lives, SIGINT (Ctrl-C at the terminal) no longer goes to the
// interpreter, whose handler would jump out of the extraction half way; it
// marks the extraction as stopped instead. So does the passing of the
// deadline. Either also shuts down the sockets given to Watch(), so that a
// read waiting for a slow or trickling server ends at once; the extraction
// sees its rows end and asks Stopped(). The previous SIGINT handling comes
// back when the guard goes. One guard at a time.

#include <condition_variable>
#include <mutex>
#include <thread>

namespace quorvel {

class ExtractionGuard {
public:
   // seconds <= 0: no deadline.
   explicit ExtractionGuard(int seconds);
   ~ExtractionGuard();
   ExtractionGuard(const ExtractionGuard &) = delete;
   ExtractionGuard &operator=(const ExtractionGuard &) = delete;

   // A socket of the extraction's connections (-1: none); up to
   // kMostSockets are watched.
   static constexpr int kMostSockets = 16;
   void Watch(int fd);
   bool Stopped() const;
   bool Interrupted() const;
   int Seconds() const { return fSeconds; }

private:
   void WaitForDeadline();

   int fSeconds;
   std::mutex fLock;
   std::condition_variable fWake;
   bool fDone = false;
   std::thread fWatchdog;
};

} // namespace quorvel

#endif
