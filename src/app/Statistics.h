#ifndef QUORVEL_STATISTICS_H
#define QUORVEL_STATISTICS_H
// The channel statistics of any number of files of one kind of tree (the
// files of a list, the slices of a directory), read through RDataFrame in
// one pass, several files at a time. Each file's entries are read in order,
// as ChannelStatistics::Fill reads them, so that one file gives its own
// figures to the last bit; the figures of the files combine exactly
// (ChannelStatistics::Combine), in file order.
//
//    quorvel::StatisticsResult r = quorvel::Statistics({{"slices/"}, 4});
//    if (r) std::cout << r.Value().FormatTable(); else std::cerr << r.Reason();

#include "ChannelStatistics.h"
#include "Result.h"

#include <string>
#include <vector>

namespace quorvel {

struct StatisticsRequest {
   std::vector<std::string> files; // files, or directories of slices (see SliceFiles)
   unsigned threads = 0;           // files read at once; 0: one per core, 1: one after another
   std::string tree = "tree";      // the tree's name in every file
};

using StatisticsResult = Result<ChannelStatistics>;

// Refused, with the file's name, when a path names no file, a file is no
// ROOT file or lacks the tree, a tree is of neither kind, or the trees are
// of different kinds.
StatisticsResult Statistics(const StatisticsRequest &request);

} // namespace quorvel

#endif
