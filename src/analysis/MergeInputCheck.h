#ifndef QUORVEL_MERGEINPUTCHECK_H
#define QUORVEL_MERGEINPUTCHECK_H
// Whether the two inputs of the merge can meet at all: an empty temperature
// tree, or one whose times lie farther than the match window from all
// alignment times, leaves every alignment entry without a temperature. The
// merge says so once, before its entry-by-entry messages.

#include <string>

class TTree;

namespace quorvel {

// The warning for inputs that cannot meet, empty if they can: names the
// file of the empty or far input, and the time span of each. The trees are
// those of the readers, their int branch "stime" the times; `window` is the
// match window in seconds (a match lies strictly closer). Reads the
// temperature times once, and the alignment times only as far as the first
// one a temperature could match (so, in full, only when none can). The
// branches keep their addresses and hold some entry's time afterwards.
std::string MergeInputWarning(TTree *alignment, const char *alignmentFile, TTree *temperature,
                              const char *temperatureFile, int window);

} // namespace quorvel

#endif
