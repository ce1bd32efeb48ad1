#ifndef QUORVEL_CHILDPROCESSES_H
#define QUORVEL_CHILDPROCESSES_H
// Worker processes of a batch command, several at once: each reads its
// tasks as lines on standard input and answers each with a line on
// descriptor kReplyFd; what it writes on standard error is kept for the
// parent, its standard output goes to /dev/null. While the object lives,
// an interrupt or termination of the parent (Ctrl-C, kill, hang-up) is
// handed on to the workers as SIGTERM, and a worker whose parent dies
// without a word (SIGKILL) gets SIGTERM from the system: no worker outlives
// the command that started it.
//
//    quorvel::ChildProcesses workers;
//    workers.Start({"/bin/prog", "--serve"}, 0, &why);
//    workers.Send(0, "task 1");
//    for (quorvel::ChildProcesses::Event e; workers.Next(&e);)
//       e.ended ? the worker e.tag is gone (e.status, e.errors) : its answer e.line;
//    if (quorvel::ChildProcesses::Interrupted()) ...

#include <string>
#include <sys/types.h>
#include <vector>

namespace quorvel {

class ChildProcesses {
public:
   // The descriptor on which a worker answers.
   static constexpr int kReplyFd = 3;

   struct Event {
      int tag = -1;       // the worker, as given to Start
      bool ended = false; // the worker ended; else it answered `line`
      std::string line;   // without its line end
      pid_t pid = 0;
      int status = 0;     // when ended: the exit status, or minus the signal that ended it
      std::string errors; // when ended: what it wrote on standard error
   };

   ChildProcesses();
   // Workers still running are ended (SIGTERM) and waited for.
   ~ChildProcesses();
   ChildProcesses(const ChildProcesses &) = delete;
   ChildProcesses &operator=(const ChildProcesses &) = delete;

   // Runs argv[0] (a path) with the arguments. False, with *why, when it
   // could not be started.
   bool Start(const std::vector<std::string> &argv, int tag, std::string *why);
   // Hands the worker a line (the line end is added); false when it is gone.
   bool Send(int tag, const std::string &line);
   // Closes the worker's standard input: it ends once it has read all.
   void EndInput(int tag);
   // Waits for the next answer or end of a worker; false when none is left.
   bool Next(Event *event);
   // The signal the parent was given while an object lived; 0 if none.
   static int Interrupted();

private:
   struct Child {
      pid_t pid;
      int tag;
      int input;   // its standard input, -1 once closed
      int replies; // its answers, -1 once it closed them
      int errors;  // the file holding its standard error
      std::string pending; // answers read, not yet handed on
   };
   bool NextReady(Event *event);
   void Ended(std::vector<Child>::iterator c, Event *event);
   std::vector<Child> fChildren;
};

// The path of the running program (for a command that runs itself again).
std::string OwnProgram();

} // namespace quorvel

#endif
