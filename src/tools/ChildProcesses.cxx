#include "ChildProcesses.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvel {

namespace {

// The running children for the signal handler, which may only read a fixed
// array and call kill(2).
constexpr int kMaxChildren = 256;
std::atomic<pid_t> gRunning[kMaxChildren];
std::atomic<int> gSignal{0};
constexpr int kForwarded[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction gPrevious[NSIG];

void OnSignal(int sig)
{
   gSignal = sig;
   for (auto &pid : gRunning)
      if (pid > 0)
         kill(pid, SIGTERM);
}

void Remember(pid_t pid)
{
   for (auto &slot : gRunning) {
      pid_t none = 0;
      if (slot.compare_exchange_strong(none, pid))
         return;
   }
}

void Forget(pid_t pid)
{
   for (auto &slot : gRunning) {
      pid_t was = pid;
      slot.compare_exchange_strong(was, 0);
   }
}

std::string ReadAll(int fd)
{
   std::string text;
   char buffer[4096];
   lseek(fd, 0, SEEK_SET);
   for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(n));
   return text;
}

// In the child between fork and exec only async-signal-safe calls.
[[noreturn]] void BecomeChild(char *const *argv, int errors, pid_t parent)
{
   prctl(PR_SET_PDEATHSIG, SIGTERM);
   if (getppid() != parent)
      _exit(127);
   for (int sig : kForwarded)
      signal(sig, SIG_DFL);
   sigset_t none;
   sigemptyset(&none);
   sigprocmask(SIG_SETMASK, &none, nullptr);
   const int null = open("/dev/null", O_RDWR);
   if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(errors, 2) < 0)
      _exit(127);
   execv(argv[0], argv);
   _exit(127);
}

} // namespace

ChildProcesses::ChildProcesses()
{
   gSignal = 0;
   for (int sig : kForwarded) {
      struct sigaction act;
      std::memset(&act, 0, sizeof act);
      act.sa_handler = OnSignal;
      sigemptyset(&act.sa_mask);
      // No SA_RESTART: a wait returns at once, and the caller sees why.
      sigaction(sig, &act, &gPrevious[sig]);
   }
}

ChildProcesses::~ChildProcesses()
{
   for (const Child &c : fChildren)
      kill(c.pid, SIGTERM);
   Finished ignored;
   while (WaitOne(&ignored)) {
   }
   for (int sig : kForwarded)
      sigaction(sig, &gPrevious[sig], nullptr);
}

bool ChildProcesses::Start(const std::vector<std::string> &argv, int tag, std::string *why)
{
   if (fChildren.size() >= static_cast<std::size_t>(kMaxChildren)) {
      *why = "too many processes at once";
      return false;
   }
   std::vector<char *> args;
   for (const std::string &a : argv)
      args.push_back(const_cast<char *>(a.c_str()));
   args.push_back(nullptr);
   const int errors = memfd_create("quorvel-child-errors", MFD_CLOEXEC);
   if (errors < 0) {
      *why = std::string("no file for its messages: ") + std::strerror(errno);
      return false;
   }
   const pid_t parent = getpid();
   const pid_t pid = fork();
   if (pid == 0)
      BecomeChild(args.data(), errors, parent);
   if (pid < 0) {
      *why = std::string("cannot start a process: ") + std::strerror(errno);
      close(errors);
      return false;
   }
   Remember(pid);
   // A signal between fork and Remember reached no child.
   if (gSignal)
      kill(pid, SIGTERM);
   fChildren.push_back({pid, tag, errors});
   return true;
}

bool ChildProcesses::WaitOne(Finished *finished)
{
   if (fChildren.empty())
      return false;
   int status = 0;
   pid_t pid;
   while ((pid = waitpid(-1, &status, 0)) < 0 && errno == EINTR) {
   }
   for (auto c = fChildren.begin(); c != fChildren.end(); ++c) {
      if (c->pid != pid)
         continue;
      Forget(pid);
      finished->tag = c->tag;
      finished->pid = pid;
      finished->status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      finished->errors = ReadAll(c->errors);
      close(c->errors);
      fChildren.erase(c);
      return true;
   }
   if (pid >= 0) // a child not started here
      return WaitOne(finished);
   // No child is left at all, whatever the list says.
   for (const Child &c : fChildren)
      close(c.errors);
   fChildren.clear();
   return false;
}

int ChildProcesses::Interrupted()
{
   return gSignal;
}

std::string OwnProgram()
{
   char path[PATH_MAX];
   const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
   return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

} // namespace quorvel
