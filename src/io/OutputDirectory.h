#ifndef QUORVEL_OUTPUTDIRECTORY_H
#define QUORVEL_OUTPUTDIRECTORY_H
// The directory an output file goes to: plots/ is usually missing in a fresh
// working directory.

#include <string>

namespace quorvel {

// Ensures the directory of file exists, saying so when it creates it;
// reports and returns false when it cannot. where: the function name the
// messages start with.
bool PrepareOutputDirectory(const std::string &file, const char *where);

} // namespace quorvel

#endif
