/*
 * Gives the caller a work file beside the target, which Commit renames onto the target and Discard
 * deletes; the destructor discards if neither was called. Work paths are also entered in a
 * process-wide table, from which OnSignal unlinks leftovers before passing the signal to the
 * handler it displaced. The order is to construct, check Ok(), write and close the work file, then
 * call Commit once, as a second call returns false.
 */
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
   struct stat st;
   // lstat sees the link itself; after resolving it, stat looks at the file it names, so the type
   // check and the mode below concern that file.
   fExisted = (lstat(target.c_str(), &st) == 0);
   if (fExisted && S_ISLNK(st.st_mode)) {
      char resolved[PATH_MAX];
      if (realpath(target.c_str(), resolved))
         fTarget = resolved;
      fExisted = (stat(fTarget.c_str(), &st) == 0);
   }
   if (fExisted && !S_ISREG(st.st_mode)) {
      Error(fWhere, "%s is not a regular file; nothing was written", target.c_str());
      return;
   }
   // Keeps the permission bits without the file type: 0100644 gives 0644. For a new target Commit
   // never uses the value.
   fMode = fExisted ? (st.st_mode & 07777) : 0;
   // Being in the target's directory keeps the rename on one file system, and the process id keeps
   // apart two processes saving the same target.
   fWork = fTarget + ".saving." + std::to_string(getpid());
   // Once per process: a second installation would save OnSignal itself as the previous action and
   // lose the original one.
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
   fDone = true;
   // Done before the rename, so the target never appears under its name with the wrong
   // permissions.
   if (fExisted)
      chmod(fWork.c_str(), fMode);
   if (std::rename(fWork.c_str(), fTarget.c_str()) != 0) {
      Error(fWhere, "cannot replace %s: %s", fTarget.c_str(), std::strerror(errno));
      std::remove(fWork.c_str());
      ForgetPending(fWork);
      return false;
   }
   // Forgotten only after the rename, so that a signal before it still finds the work file in the
   // table.
   ForgetPending(fWork);
   return true;
}

void FileReplacement::Discard()
{
   fDone = true;
   std::remove(fWork.c_str());
   ForgetPending(fWork);
}

} // namespace quorvel
