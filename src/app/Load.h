#ifndef QUORVEL_LOAD_H
#define QUORVEL_LOAD_H
// A tree read from a ROOT file (" Load Tree "), or from a directory of
// such files as one TChain: every "*.root" file in it, in the order of
// their names (slice files are named so that this is their order in time),
// of the tree the first of them holds.
//
//    quorvel::LoadResult r = quorvel::Load({"slices/"});
//    if (r && r.Value().tree) r.Value().tree.Value()->Draw("x");

#include "Result.h"

#include <memory>
#include <string>

class TChain;
class TFile;
class TTree;

namespace quorvel {

struct LoadRequest {
   std::string path; // a plain file name ('#' and '?' are part of it), or a directory
   // Whose name the framework's messages of a refusal carry.
   const char *where = "LoadCurrentTree";
};

struct LoadedTree {
   std::string name; // as the request gave it
   // The file read, open, owned by whoever holds this; null for a directory.
   std::unique_ptr<TFile> file;
   // A directory's files as one tree, owned by whoever holds this.
   std::unique_ptr<TChain> chain;
   // The tree, owned by the file or the chain; or, for a file that opened
   // but holds none, why (the file stays open: it may hold other things).
   Result<TTree *> tree = Result<TTree *>::Refused("no tree was loaded");

   // What the status line shows: "NAME loaded: N entries" or
   // "NAME: no tree was loaded: WHY".
   std::string Status() const;
};

// Refused, with the status line's text, when nothing could be opened.
using LoadResult = Result<LoadedTree>;

LoadResult Load(const LoadRequest &request);

} // namespace quorvel

#endif
