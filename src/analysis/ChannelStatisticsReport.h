#ifndef QUORVEL_CHANNELSTATISTICSREPORT_H
#define QUORVEL_CHANNELSTATISTICSREPORT_H
// The channel statistics of a tree as the windows give them: the table on
// the terminal, the CSV file if one is named, and a line for a status bar.

#include <string>

class TTree;

namespace quorvel {

// Prints the table of `tree` to standard output and writes it as CSV to
// `csv` unless that is empty. Returns what happened, in one line.
std::string ReportChannelStatistics(TTree *tree, const std::string &csv);

} // namespace quorvel

#endif
