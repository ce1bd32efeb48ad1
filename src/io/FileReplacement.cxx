#include "FileReplacement.h"

#include "TError.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

// Paths of uncommitted work files, for the signal handler. The handler only
// reads a fixed array of C strings, so it stays async-signal-safe.
constexpr int kMaxPending = 64;
char gPending[kMaxPending][PATH_MAX];
// Marks the slots of gPending that hold a complete path. It is atomic because the signal handler
// reads it without gPendingLock, which a handler could wait on for ever.
std::atomic<bool> gPendingUsed[kMaxPending];
std::mutex gPendingLock;
std::once_flag gHandlersInstalled;
// The actions in force before InstallHandlers, indexed by signal number.
struct sigaction gPrevious[NSIG];

int RememberPending(const std::string &path)
{
   if (path.size() >= PATH_MAX)
      return -1;
   std::lock_guard<std::mutex> lock(gPendingLock);
   for (int i = 0; i < kMaxPending; ++i) {
      if (!gPendingUsed[i]) {
         // The path is copied before the flag is set, so a signal arriving in between never finds
         // a half-written path.
         std::memcpy(gPending[i], path.c_str(), path.size() + 1);
         gPendingUsed[i] = true;
         return i;
      }
   }
   return -1;
}

void ForgetPending(const std::string &path)
{
   std::lock_guard<std::mutex> lock(gPendingLock);
   for (int i = 0; i < kMaxPending; ++i)
      if (gPendingUsed[i] && path == gPending[i])
         gPendingUsed[i] = false;
}

void OnSignal(int sig)
{
   FileReplacement::RemovePendingWorkFiles();
   // Hand the signal on to whoever had it before (ROOT's handler for SIGINT
   // at the prompt), or take its default action.
   struct sigaction &prev = gPrevious[sig];
   // The comparison with OnSignal prevents endless recursion should the saved handler be this one.
   if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN && prev.sa_handler != OnSignal) {
      if (prev.sa_flags & SA_SIGINFO)
         prev.sa_sigaction(sig, nullptr, nullptr);
      else
         prev.sa_handler(sig);
      return;
   }
   if (prev.sa_handler == SIG_IGN)
      return;
   // The signal is blocked while its handler runs, so raise() leaves it pending and the default
   // action strikes once this handler returns.
   signal(sig, SIG_DFL);
   raise(sig);
}

// Past the file-size limit (ulimit -f) the kernel kills a writing process
// with SIGXFSZ, without a word and with its work file left. Ignored, the
// write fails with EFBIG instead, which the writer sees and reports. Set
// when the library is loaded, as files are written outside a replacement too
// (the tree files of an extraction); a handler of the user's own is kept.
const bool gFileSizeSignalIgnored = [] {
   struct sigaction prev;
   if (sigaction(SIGXFSZ, nullptr, &prev) != 0 || prev.sa_handler != SIG_DFL || (prev.sa_flags & SA_SIGINFO))
      return false;
   signal(SIGXFSZ, SIG_IGN);
   return true;
}();

// The file path names once the links in its last part are followed, whether
// that file exists or not: a dangling link is written through, as a shell
// redirection does, and never replaced by a file. Empty for a loop of links.
std::string FollowLinks(std::string path)
{
   for (int hops = 0; hops < 40; ++hops) {
      char to[PATH_MAX];
      const ssize_t n = readlink(path.c_str(), to, sizeof to - 1);
      if (n <= 0)
         return path;
      std::string next(to, static_cast<std::size_t>(n));
      const std::size_t slash = path.rfind('/');
      if (next[0] != '/' && slash != std::string::npos)
         next = path.substr(0, slash + 1) + next;
      path = next;
   }
   return "";
}

void InstallHandlers()
{
   for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction act;
      std::memset(&act, 0, sizeof act);
      act.sa_handler = OnSignal;
      sigemptyset(&act.sa_mask);
      act.sa_flags = SA_RESTART;
      sigaction(sig, &act, &gPrevious[sig]);
   }
}

} // namespace

void FileReplacement::RemovePendingWorkFiles()
{
   for (int i = 0; i < kMaxPending; ++i)
      if (gPendingUsed[i])
         unlink(gPending[i]);
}

const char *WriteErrorText(int err)
{
   return err == EFBIG ? "file size limit reached" : std::strerror(err);
}

bool IsRegularFile(const std::string &path)
{
   struct stat st;
   return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

FileReplacement::FileReplacement(const std::string &target, const char *where) : fTarget(target), fWhere(where)
{
   if (target.empty()) {
      Error(fWhere, "no file name given");
      return;
   }
   fTarget = FollowLinks(target);
   if (fTarget.empty()) {
      Error(fWhere, "cannot write %s: %s", target.c_str(), std::strerror(ELOOP));
      return;
   }
   struct stat st;
   fExisted = (stat(fTarget.c_str(), &st) == 0);
   if (fExisted && !S_ISREG(st.st_mode)) {
      Error(fWhere, "%s is not a regular file; nothing was written", target.c_str());
      return;
   }
   fMode = fExisted ? (st.st_mode & 07777) : 0;
   fWork = fTarget + ".saving." + std::to_string(getpid());
   std::call_once(gHandlersInstalled, InstallHandlers);
   RememberPending(fWork);
   fOk = true;
}

FileReplacement::~FileReplacement()
{
   if (fOk && !fDone)
      Discard();
}

bool FileReplacement::Commit()
{
   if (!fOk || fDone)
      return false;
   if (ReachedSizeLimit()) {
      Discard();
      return false;
   }
   fDone = true;
   if (fExisted)
      chmod(fWork.c_str(), fMode);
   if (std::rename(fWork.c_str(), fTarget.c_str()) != 0) {
      Error(fWhere, "cannot replace %s: %s", fTarget.c_str(), std::strerror(errno));
      std::remove(fWork.c_str());
      ForgetPending(fWork);
      return false;
   }
   ForgetPending(fWork);
   return true;
}

bool FileReplacement::ReachedSizeLimit() const
{
   struct rlimit limit;
   struct stat st;
   return getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && stat(fWork.c_str(), &st) == 0 &&
          static_cast<rlim_t>(st.st_size) >= limit.rlim_cur;
}

void FileReplacement::Discard(bool quiet)
{
   if (!quiet && ReachedSizeLimit())
      Error(fWhere, "cannot write %s: %s", fTarget.c_str(), WriteErrorText(EFBIG));
   fDone = true;
   std::remove(fWork.c_str());
   ForgetPending(fWork);
}

} // namespace quorvel
