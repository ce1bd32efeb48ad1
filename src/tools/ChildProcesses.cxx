/*
 * Runs worker processes and gathers their answers into one stream of events. Each worker gets
 * tasks as lines on its standard input, answers on a pipe of its own and writes its errors to a
 * file in memory. Next polls the answer pipes and hands on whole lines first, then the end of the
 * worker with its status and error text. Signal handlers and the table of running pids belong to
 * the whole process, so only one ChildProcesses should exist at a time.
 */
#include "ChildProcesses.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvel {

namespace {

// The running workers for the signal handler, which may only read a fixed
// array and call kill(2).
constexpr int kMaxChildren = 256;
// A slot holding 0 is free.
std::atomic<pid_t> gRunning[kMaxChildren];
std::atomic<int> gSignal{0};
constexpr int kForwarded[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction gPrevious[NSIG];
struct sigaction gPreviousPipe;

void OnSignal(int sig)
{
   // gSignal is set before the scan, while Start stores the pid before it looks at gSignal: a
   // worker missed by the one is caught by the other.
   gSignal = sig;
   for (auto &pid : gRunning)
      if (pid > 0)
         kill(pid, SIGTERM);
}

void Remember(pid_t pid)
{
   for (auto &slot : gRunning) {
      // A failed exchange writes the slot's value into none, so it must be 0 again for each slot.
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
   // The worker wrote through a descriptor sharing this file offset, which therefore stands behind
   // its last output; without the rewind nothing would be read.
   lseek(fd, 0, SEEK_SET);
   for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(n));
   return text;
}

void CloseOnce(int &fd)
{
   if (fd >= 0)
      close(fd);
   // The -1 makes a second call harmless and marks the descriptor as closed for Send and
   // NextReady.
   fd = -1;
}

// In the child between fork and exec only async-signal-safe calls.
[[noreturn]] void BecomeChild(char *const *argv, int input, int replies, int errors, pid_t parent)
{
   prctl(PR_SET_PDEATHSIG, SIGTERM);
   // If the parent died before prctl took effect, no death signal will come; the changed parent
   // pid shows it.
   if (getppid() != parent)
      _exit(127);
   // Until this is done the child has OnSignal and a copy of gRunning, and would pass a signal on
   // to its siblings.
   for (int sig : kForwarded)
      signal(sig, SIG_DFL);
   // An ignored signal and the signal mask both survive exec, so they are reset by hand.
   signal(SIGPIPE, SIG_DFL);
   sigset_t none;
   sigemptyset(&none);
   sigprocmask(SIG_SETMASK, &none, nullptr);
   const int null = open("/dev/null", O_WRONLY);
   // Copies made by dup2 do not inherit close-on-exec, so they stay open in the worker while the
   // originals close.
   if (null < 0 || dup2(input, 0) < 0 || dup2(null, 1) < 0 || dup2(errors, 2) < 0 ||
       dup2(replies, ChildProcesses::kReplyFd) < 0)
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
   // A worker gone while a task is handed to it is told by Send.
   struct sigaction ignore;
   std::memset(&ignore, 0, sizeof ignore);
   ignore.sa_handler = SIG_IGN;
   sigaction(SIGPIPE, &ignore, &gPreviousPipe);
}

ChildProcesses::~ChildProcesses()
{
   for (Child &c : fChildren) {
      CloseOnce(c.input);
      kill(c.pid, SIGTERM);
   }
   // Draining the events reaps the workers; the old handlers come back only afterwards, so a
   // signal in the meantime is still forwarded.
   for (Event ignored; Next(&ignored);) {
   }
   for (int sig : kForwarded)
      sigaction(sig, &gPrevious[sig], nullptr);
   sigaction(SIGPIPE, &gPreviousPipe, nullptr);
}

bool ChildProcesses::Start(const std::vector<std::string> &argv, int tag, std::string *why)
{
   if (fChildren.size() >= static_cast<std::size_t>(kMaxChildren)) {
      *why = "too many processes at once";
      return false;
   }
   // Built before the fork because the child may not allocate memory. The pointers refer to the
   // strings in argv.
   std::vector<char *> args;
   for (const std::string &a : argv)
      args.push_back(const_cast<char *>(a.c_str()));
   args.push_back(nullptr);
   int input[2] = {-1, -1}, replies[2] = {-1, -1};
   // Close-on-exec keeps these descriptors out of workers started later, which would otherwise
   // hold a sibling's pipes open.
   const int errors = memfd_create("quorvel-worker-errors", MFD_CLOEXEC);
   if (errors < 0 || pipe2(input, O_CLOEXEC) != 0 || pipe2(replies, O_CLOEXEC) != 0) {
      *why = std::string("no pipe or file for a worker: ") + std::strerror(errno);
      for (int fd : {errors, input[0], input[1], replies[0], replies[1]})
         if (fd >= 0)
            close(fd);
      return false;
   }
   const pid_t parent = getpid();
   const pid_t pid = fork();
   if (pid == 0)
      BecomeChild(args.data(), input[0], replies[1], errors, parent);
   // The parent must drop its copy of the write end of replies, or reading would never report the
   // end of the answers.
   close(input[0]);
   close(replies[1]);
   if (pid < 0) {
      *why = std::string("cannot start a process: ") + std::strerror(errno);
      for (int fd : {errors, input[1], replies[0]})
         close(fd);
      return false;
   }
   Remember(pid);
   // A signal between fork and Remember reached no worker.
   if (gSignal)
      kill(pid, SIGTERM);
   fChildren.push_back({pid, tag, input[1], replies[0], errors, ""});
   return true;
}

bool ChildProcesses::Send(int tag, const std::string &line)
{
   for (Child &c : fChildren)
      if (c.tag == tag && c.input >= 0) {
         const std::string text = line + "\n";
         // A short write counts as failure: "abc" must go out as 4 bytes with its newline.
         return write(c.input, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      }
   return false;
}

void ChildProcesses::EndInput(int tag)
{
   for (Child &c : fChildren)
      if (c.tag == tag)
         CloseOnce(c.input);
}

void ChildProcesses::Ended(std::vector<Child>::iterator c, Event *event)
{
   int status = 0;
   // This blocks until the worker exits, so its error text is complete when read below.
   while (waitpid(c->pid, &status, 0) < 0 && errno == EINTR) {
   }
   Forget(c->pid);
   event->tag = c->tag;
   event->ended = true;
   event->line.clear();
   event->pid = c->pid;
   // An exit code of 3 gives 3; death by SIGTERM, signal 15, gives -15.
   event->status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
   event->errors = ReadAll(c->errors);
   CloseOnce(c->input);
   close(c->errors);
   fChildren.erase(c);
}

// An answer already read, or the end of a worker whose answers are all
// handed on.
bool ChildProcesses::NextReady(Event *event)
{
   for (auto c = fChildren.begin(); c != fChildren.end(); ++c) {
      const std::size_t end = c->pending.find('\n');
      // From "a\nb" this hands on "a" and keeps "b" until its newline arrives.
      if (end != std::string::npos) {
         *event = Event();
         event->tag = c->tag;
         event->pid = c->pid;
         event->line = c->pending.substr(0, end);
         c->pending.erase(0, end + 1);
         return true;
      }
      // Checked after the lines, so answers still pending when the pipe closed come before the
      // end. Ended erases c, hence the immediate return.
      if (c->replies < 0) {
         Ended(c, event);
         return true;
      }
   }
   return false;
}

bool ChildProcesses::Next(Event *event)
{
   while (!fChildren.empty()) {
      if (NextReady(event))
         return true;
      std::vector<pollfd> watched;
      // NextReady found no closed reply pipe, so every descriptor here is open, and watched[i]
      // matches fChildren[i] because nothing is erased before the loop below ends.
      for (const Child &c : fChildren)
         watched.push_back({c.replies, POLLIN, 0});
      if (poll(watched.data(), watched.size(), -1) < 0) {
         // Waiting goes on after a signal: OnSignal has sent SIGTERM to the workers, and their
         // closing pipes bring the end events.
         if (errno == EINTR)
            continue;
         return false;
      }
      for (std::size_t i = 0; i < watched.size(); ++i) {
         // Any event counts, not just POLLIN, since a hang-up without data must also lead to the
         // read that finds the end.
         if (!watched[i].revents)
            continue;
         Child &c = fChildren[i];
         char buffer[4096];
         const ssize_t n = read(c.replies, buffer, sizeof buffer);
         if (n > 0)
            c.pending.append(buffer, static_cast<std::size_t>(n));
         else if (n == 0 || errno != EINTR)
            CloseOnce(c.replies);
      }
   }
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
   // readlink adds no terminating zero, so the length comes from n; on failure the result is
   // empty.
   return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

} // namespace quorvel
