#ifndef QUORVEL_MACROWAIT_H
#define QUORVEL_MACROWAIT_H
// The pause between the pages of an interactive macro. The user goes on with
// one character at the terminal (Return) or the "Next page" button of the
// run's bar; "Stop", an interrupt at the terminal (Ctrl-C) and a canvas
// closed end the run. The session's events are handled all the while:
// windows repaint, menus open, timers fire.

#include <functional>

class MacroWaitBar;

namespace quorvel {

class MacroWait {
public:
   enum EAnswer {
      kNext,       // a character at the terminal, or "Next page"
      kEndOfInput, // no terminal (standard input at its end, as in batch jobs)
      kInterrupt,  // Ctrl-C at the terminal
      kGone        // gone() became true: the run's canvas closed, or "Stop"
   };

   // Lets the GUI draw what is pending (the page just made) and flushes
   // standard output (the prompt may have no line end), then handles the
   // session's events until the user answers. Exactly one character is
   // taken from standard input; at its end the wait returns at once, so a
   // macro run without a user goes straight through its pages. bar: the
   // run's bar (not owned), or null. gone: asked after every round of
   // events.
   static EAnswer ForPage(MacroWaitBar *bar, const std::function<bool()> &gone);

   // True while a wait is under way; any thread may ask.
   static bool Waiting();
   // The number of waits begun in the process so far; any thread may ask.
   static int Count();
};

} // namespace quorvel

#endif
