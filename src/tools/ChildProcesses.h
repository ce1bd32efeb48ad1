#ifndef QUORVEL_CHILDPROCESSES_H
#define QUORVEL_CHILDPROCESSES_H
// Programs run as child processes of a batch command, several at once, each
// with what it writes on standard error kept for the parent. While the
// object lives, an interrupt or termination of the parent (Ctrl-C, kill,
// hang-up) is handed on to the children as SIGTERM, and a child whose parent
// dies without a word (SIGKILL) gets SIGTERM from the system: no child
// outlives the command that started it.
//
//    quorvel::ChildProcesses children;
//    children.Start({"/bin/prog", "arg"}, 7, &why);
//    quorvel::ChildProcesses::Finished f;
//    while (children.WaitOne(&f)) ...; // f.tag == 7, f.status, f.errors
//    if (quorvel::ChildProcesses::Interrupted()) ...

#include <string>
#include <sys/types.h>
#include <vector>

namespace quorvel {

class ChildProcesses {
public:
   struct Finished {
      int tag = -1;       // as given to Start
      pid_t pid = 0;
      int status = 0;     // the exit status, or minus the signal that ended it
      std::string errors; // what it wrote on standard error
   };

   ChildProcesses();
   // Children still running are ended (SIGTERM) and waited for.
   ~ChildProcesses();
   ChildProcesses(const ChildProcesses &) = delete;
   ChildProcesses &operator=(const ChildProcesses &) = delete;

   // Runs argv[0] (a path) with the arguments; its standard input and output
   // are /dev/null. False, with *why, when it could not be started.
   bool Start(const std::vector<std::string> &argv, int tag, std::string *why);
   int Running() const { return static_cast<int>(fChildren.size()); }
   // Waits until a child ends; false when none runs.
   bool WaitOne(Finished *finished);
   // The signal the parent was given while an object lived; 0 if none.
   static int Interrupted();

private:
   struct Child {
      pid_t pid;
      int tag;
      int errors; // descriptor of the file holding its standard error
   };
   std::vector<Child> fChildren;
};

// The path of the running program (for a command that runs itself again).
std::string OwnProgram();

} // namespace quorvel

#endif
