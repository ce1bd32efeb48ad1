#ifndef QUORVEL_MACROWAIT_H
#define QUORVEL_MACROWAIT_H
// The pause between the pages of an interactive macro: one character from
// the terminal.

namespace quorvel {
namespace MacroWait {

// Lets the GUI draw what is pending (the page just made), flushes standard
// output (the prompt may have no line end), then reads
// exactly one character from standard input and returns it, or EOF. At end
// of file (no terminal, as in batch jobs) it returns at once, so a macro
// run without a user goes straight through its pages.
int Key();

} // namespace MacroWait
} // namespace quorvel

#endif
