#ifndef QUORVEL_TREETEXTEXPORT_H
#define QUORVEL_TREETEXTEXPORT_H
// Plain-text export of a tree: one line per entry, one blank-led field per
// leaf of type Char_t, Int_t, ULong64_t or Double_t (first value of arrays);
// leaves of any other type are left out. No header, no column names.

#include <cstdio>
#include <string>

class TTree;

namespace quorvel {
namespace TreeTextExport {

// The fields of the entry last read into the tree's leaves, without the
// line end.
std::string FormatEntry(TTree *tree);

// Writes every entry of the tree, one line each. Returns the number of
// lines written, or -1 when an entry could not be read (then *error, if
// given, names it) or the stream reported a write error.
long WriteEntries(TTree *tree, std::FILE *out, std::string *error = nullptr);

// Writes the whole tree to the file `name`, through a work file beside it
// that replaces `name` only when complete. Returns the number of lines, or
// -1 when the file could not be written or an entry not read; then *error
// (if given) says why, and `name` is as it was before.
long WriteFile(TTree *tree, const char *name, std::string *error = nullptr);

} // namespace TreeTextExport
} // namespace quorvel

// The name the export has been reached by, outside the library too.
namespace TreeTextExport = quorvel::TreeTextExport;

#endif
