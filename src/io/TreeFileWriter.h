#ifndef QUORVEL_TREEFILEWRITER_H
#define QUORVEL_TREEFILEWRITER_H
// A whole tree written to a ROOT file of its own, replacing the file only
// when the copy is complete (quorvel::FileReplacement): a failure or a
// signal in the middle leaves the previous file as it was.
#include <string>

class TTree;

namespace quorvel {

// Copies every entry of `tree` under its own name into `target` (compression
// level 1, empty title). The name is a plain file name: '#' and '?' in it
// are part of it. Returns false when the file could not be written; the
// reasons ROOT and the replacement know are reported under `where`.
bool WriteTreeFile(TTree *tree, const std::string &target, const char *where);

} // namespace quorvel

#endif
