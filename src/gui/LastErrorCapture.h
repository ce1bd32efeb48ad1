#ifndef QUORVEL_LASTERRORCAPTURE_H
#define QUORVEL_LASTERRORCAPTURE_H
// Remembers the last error or warning ROOT's message functions report while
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

   // The text of the last error (or, if none, warning) since construction;
   // empty if there was none.
   std::string Last() const;
};

} // namespace quorvel

#endif
