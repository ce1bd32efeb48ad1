#ifndef QUORVEL_LASTERRORCAPTURE_H
#define QUORVEL_LASTERRORCAPTURE_H
// Remembers the errors and warnings ROOT's message functions report while
// it lives, so that a window can show why an operation failed. Messages
// still go to the terminal as before.
#include <string>

namespace quorvel {

class LastErrorCapture {
public:
   LastErrorCapture();
   ~LastErrorCapture();
   LastErrorCapture(const LastErrorCapture &) = delete;
   LastErrorCapture &operator=(const LastErrorCapture &) = delete;

   // The first error since construction, which is usually the cause (later
   // ones tell what failed in turn), or if none the last warning; empty if
   // there was neither.
   std::string Reason() const;
   // The first error since construction; empty if there was none.
   std::string FirstError() const;
   // Reason(), then the last error if there were more: the cause and what
   // became of the operation (which often says what to do about it).
   std::string CauseAndOutcome() const;
};

} // namespace quorvel

#endif
