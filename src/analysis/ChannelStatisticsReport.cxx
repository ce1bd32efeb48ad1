/*
 * Fills a ChannelStatistics from the tree, prints its table, then writes the CSV if one is named;
 * each outcome, failures included, becomes the returned text.
 */
#include "ChannelStatisticsReport.h"

#include "ChannelStatistics.h"

#include <cstdio>

namespace quorvel {

std::string ReportChannelStatistics(TTree *tree, const std::string &csv)
{
   if (!tree)
      return "no tree: extract or load one first";
   ChannelStatistics stats;
   if (!stats.Fill(tree))
      return "no channel statistics for this tree (see the terminal)";
   std::fputs(stats.FormatTable().c_str(), stdout);
   std::fflush(stdout);
   // One row per channel and quantity: three alignment channels with four quantities count as 12.
   const std::string shown = "statistics of " + std::to_string(stats.Rows().size()) + " channel quantities";
   if (csv.empty())
      return shown + " printed on the terminal";
   std::string why;
   if (!stats.WriteCsvFile(csv, &why))
      return shown + " printed; " + csv + " could not be written: " + why;
   return shown + " printed and written to " + csv;
}

} // namespace quorvel
