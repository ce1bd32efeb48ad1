#ifndef QUORVEL_REPLACINGWRITE_H
#define QUORVEL_REPLACINGWRITE_H
// Writes an output file through a FileReplacement: the writer fills a work
// file beside the target, which replaces the target only when the writer and
// the close succeeded. The path "-" writes to standard output instead.

#include <cstdio>
#include <functional>
#include <string>

namespace quorvel {

// writer returns false on a failure of its own. Returns false with the
// reason in *error (if given); the target is then untouched.
bool WriteReplacing(const std::string &path, const char *where, const std::function<bool(std::FILE *)> &writer,
                    std::string *error = nullptr);

} // namespace quorvel

#endif
