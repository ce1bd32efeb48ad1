#ifndef QUORVEL_DELETEHISTOGRAM_H
#define QUORVEL_DELETEHISTOGRAM_H
// TTree::Draw into a name ("... >> h") reuses a histogram of that name found
// in the current directory and then draws it as a plain histogram instead of
// the marker plot; the one drawn on the pad is only a frame, the filled one
// stays in the directory. Removing every histogram of the name makes the
// next draw start afresh.

namespace quorvel {

// Deletes every histogram named name in the current directory.
void DeleteHistogram(const char *name);

} // namespace quorvel

#endif
