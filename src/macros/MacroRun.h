#ifndef QUORVEL_MACRORUN_H
#define QUORVEL_MACRORUN_H
// The one macro run of the process. A run waits for the user between its
// pages with the session's events going on, so any panel, timer or script
// may ask for another meanwhile; two runs would share the canvases, files
// and trees of one. Whoever starts a macro, the merge or a composite
// command makes a MacroRun for its length, and refuses to start when Busy().

namespace quorvel {

class MacroRun {
public:
   MacroRun();
   ~MacroRun();
   MacroRun(const MacroRun &) = delete;
   MacroRun &operator=(const MacroRun &) = delete;

   // True when a run is under way and the caller is inside it (deeper on
   // the stack). An interrupt at the terminal jumps back to the prompt past
   // the run's frame without ending it; a caller from there on is not
   // inside, and the abandoned run is forgotten.
   static bool Busy();

private:
   const void *fOuterFrame;
};

} // namespace quorvel

#endif
