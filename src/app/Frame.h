#ifndef QUORVEL_FRAME_H
#define QUORVEL_FRAME_H
// The trees the system writes as RDataFrame nodes. A text leaf ("name/C")
// reaches RDataFrame as an array of characters, which a filter cannot
// compare with a text; in these frames each one is a std::string column of
// the same name, so that
//
//    quorvel::Frame({"slices/"}).Filter("name == \"SE_234\"").Count();
//
// works as it reads. The other columns are the tree's own.

#include "Result.h"

#include <ROOT/RDataFrame.hxx>

#include <string>
#include <vector>

class TTree;

namespace quorvel {

// The files that a list of paths names: a file as it is, a directory as
// its *.root files in name order (the slices of one window, which sort in
// time). Refused when the list is empty, a path is neither a file nor a
// directory, or a directory holds no *.root file.
Result<std::vector<std::string>> SliceFiles(const std::vector<std::string> &paths);

// The tree (or chain) read through RDataFrame; the node reads the tree,
// which must outlive it.
ROOT::RDF::RNode Frame(TTree &tree);

// The trees named treeName of the files (see SliceFiles) as one frame, in
// file order. The node owns what it reads. Throws std::invalid_argument with
// the reason when the paths name no files or the first has no such tree.
ROOT::RDF::RNode Frame(const std::vector<std::string> &files, const std::string &treeName = "tree");

} // namespace quorvel

#endif
