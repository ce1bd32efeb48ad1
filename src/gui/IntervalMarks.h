#ifndef QUORVEL_INTERVALMARKS_H
#define QUORVEL_INTERVALMARKS_H

// Reader of the channel browser's "intervals.txt": records of five integer
// fields separated by white space (int32 int32 int64 int64 int32); the fifth
// is the time of a mark.  Reading stops at the end of the text or at the
// first record whose five fields cannot all be read; marks read before that
// are kept.

#include <istream>
#include <vector>

namespace quorvel {

std::vector<double> ReadIntervalMarks(std::istream &in);

// The same from a file; an absent or unreadable file gives no marks.
std::vector<double> ReadIntervalMarks(const char *path);

} // namespace quorvel

#endif
