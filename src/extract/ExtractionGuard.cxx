#include "ExtractionGuard.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <pthread.h>
#include <cstring>
#include <sys/socket.h>

namespace quorvel {

namespace {

// Read by the signal handler: lock-free atomics only.
std::atomic<int> gSockets[ExtractionGuard::kMostSockets];
std::atomic<bool> gInterrupted{false};
std::atomic<bool> gTimedOut{false};
struct sigaction gPreviousInt;

void ShutDownSockets()
{
   for (std::atomic<int> &socket : gSockets) {
      const int fd = socket.load();
      if (fd >= 0)
         shutdown(fd, SHUT_RDWR);
   }
}

void ForgetSockets()
{
   for (std::atomic<int> &socket : gSockets)
      socket = -1;
}

void OnInterrupt(int)
{
   gInterrupted = true;
   ShutDownSockets();
}

} // namespace

ExtractionGuard::ExtractionGuard(int seconds) : fSeconds(seconds)
{
   ForgetSockets();
   gInterrupted = false;
   gTimedOut = false;
   struct sigaction act;
   std::memset(&act, 0, sizeof act);
   act.sa_handler = OnInterrupt;
   sigemptyset(&act.sa_mask);
   // Other system calls go on; the read that waits is ended by the shutdown.
   act.sa_flags = SA_RESTART;
   sigaction(SIGINT, &act, &gPreviousInt);
   if (seconds > 0)
      fWatchdog = std::thread(&ExtractionGuard::WaitForDeadline, this);
}

ExtractionGuard::~ExtractionGuard()
{
   {
      std::lock_guard<std::mutex> lock(fLock);
      fDone = true;
   }
   fWake.notify_all();
   if (fWatchdog.joinable())
      fWatchdog.join();
   ForgetSockets();
   sigaction(SIGINT, &gPreviousInt, nullptr);
}

void ExtractionGuard::WaitForDeadline()
{
   // The interrupt is the main thread's to handle.
   sigset_t block;
   sigemptyset(&block);
   sigaddset(&block, SIGINT);
   pthread_sigmask(SIG_BLOCK, &block, nullptr);
   // Held whenever the socket is shut down or changed, so that a socket
   // being closed is never shut down under another's descriptor number.
   std::unique_lock<std::mutex> lock(fLock);
   if (fWake.wait_for(lock, std::chrono::seconds(fSeconds), [this] { return fDone; }))
      return;
   gTimedOut = true;
   ShutDownSockets();
}

void ExtractionGuard::Watch(int fd)
{
   std::lock_guard<std::mutex> lock(fLock);
   for (std::atomic<int> &socket : gSockets) {
      if (socket.load() < 0) {
         socket = fd;
         break;
      }
   }
   // A signal or the deadline may have come before the socket was known.
   if (Stopped())
      ShutDownSockets();
}

bool ExtractionGuard::Stopped() const
{
   return gInterrupted || gTimedOut;
}

bool ExtractionGuard::Interrupted() const
{
   return gInterrupted;
}

} // namespace quorvel
