#ifndef QUORVEL_CHANNELSTATISTICS_H
#define QUORVEL_CHANNELSTATISTICS_H
// Per-channel statistics of an alignment or temperature tree, in one pass
// over the entries.
//
// Channels and quantities:
// - Alignment trees (branches name, stime, anal_err, glob_err, x, y, scale,
//   rotZ: the extracted alignment tree and the merged tree): a channel is a
//   `name`; its quantities are x, y, scale and rotZ. A reading is good when it
//   passes the macros' quality cut AlignmentCut().
// - Temperature trees (branches chamber, stime and T00, T01, ...): a channel
//   is a chamber and one sensor column; the quantity is that column. A
//   reading is good when the temperature is above 0.5, the selection of the
//   temperature macros.
//
// One row per channel and quantity: readings (entries of the channel), good
// and failed ones; over the good readings that carry a value (not the
// extraction's missing mark -100000): their number, mean, RMS (standard
// deviation about the mean, as ROOT's histograms give it), minimum and
// maximum; first and last time (stime) over all readings with a time. Rows
// are sorted by channel, quantities in tree order.
//
// A sensor column that holds the missing mark in every reading of a chamber
// is a sensor the chamber does not have (a BOL chamber has no T15 to T29):
// its row is absent, with no good and no failed readings; the table shows
// "absent" as its failed count, the CSV leaves the field empty.
//
// Figures of several trees combine exactly (Combine): counts add, mean and
// RMS merge by count, mean and sum of squared deviations, so that a window
// cut into files gives the figures of the whole window.
//
//    quorvel::ChannelStatistics stats;
//    if (stats.Fill(tree)) { std::cout << stats.FormatTable(); stats.WriteCsvFile("s.csv", &why); }

#include "Result.h"

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

class TTree;

namespace quorvel {

struct ChannelQuantity {
   std::string channel;
   std::string quantity;
   long long readings = 0;
   long long good = 0;
   long long values = 0;                       // good readings with a value
   long long missing = 0;                      // readings at the missing mark
   bool absent = false;                        // a sensor the chamber does not have
   double mean = 0, rms = 0, min = 0, max = 0; // meaningful when values > 0 (rms once the fill ended)
   long long first = 0, last = 0;              // 0 when no reading had a time
   double m2 = 0;                              // running sum of squared deviations

   long long Failed() const { return absent ? 0 : readings - good; }
   void Add(bool isGood, double value, long long time);
   // The figures of this quantity's readings and of other's together, as if
   // one pass had seen both (Chan's update of mean and m2).
   void Merge(const ChannelQuantity &other);
};

class ChannelStatistics {
public:
   enum class EKind { kNone, kAlignment, kTemperature };

   // What a tree's statistics read: the channel column, the quantities in
   // tree order, and for alignment the leaves of the quality cut.
   struct Columns {
      EKind kind = EKind::kNone;
      std::string channel; // "name" or "chamber"
      std::vector<std::string> quantities;
   };

   // The quality cut of the alignment macros, as they write it.
   static const char *AlignmentCut();
   // The temperature macros keep readings above this value.
   static constexpr double kTemperatureFloor = 0.5;
   // The extraction's mark of a database NULL in a number column.
   static constexpr double kMissing = -100000.0;

   // The columns of the tree, or why it has no statistics (neither kind,
   // or a kind's leaf missing).
   static Result<Columns> ColumnsOf(TTree *tree);

   // Reads every entry of the tree once. False, with a message, when the tree
   // is neither an alignment nor a temperature tree or cannot be read. The
   // tree's branch addresses are left as they were.
   bool Fill(TTree *tree);

   // Filling by another reader of the entries: Begin with the tree's
   // columns, then per entry RowOf its channel (the index of the channel's
   // first row; its quantities follow in order), Add each quantity's reading
   // to Row(RowOf + i), CountEntries; End sorts the rows.
   void Begin(const Columns &columns);
   std::size_t RowOf(const char *channel);
   ChannelQuantity &Row(std::size_t i) { return fRows[i]; }
   void CountEntries(long long n) { fEntries += n; }
   void End();

   // Adds the figures of other, a tree of the same kind (the rows of a
   // channel or quantity only other has are added as they are). False when
   // the kinds differ; a statistics object never filled takes other's kind.
   bool Combine(const ChannelStatistics &other);

   EKind Kind() const { return fKind; }
   long long Entries() const { return fEntries; }
   const std::vector<ChannelQuantity> &Rows() const { return fRows; }

   // A table for people: one line per row, times in the process's zone.
   std::string FormatTable() const;

   // CSV (RFC 4180): header channel,quantity,readings,good,failed,values,
   // mean,rms,min,max,first,last,first_iso,last_iso; the statistics fields
   // are empty when values is 0, the times when there is none, failed when
   // the row is absent.
   bool WriteCsv(std::FILE *out) const;
   // The same to `path` through a work file ("-": standard output); false
   // with the reason in *error.
   bool WriteCsvFile(const std::string &path, std::string *error = nullptr) const;

private:
   bool FillAlignment(TTree *tree);
   bool FillTemperature(TTree *tree);

   EKind fKind = EKind::kNone;
   long long fEntries = 0;
   std::vector<ChannelQuantity> fRows;
   std::vector<std::string> fQuantities;                      // of the tree being filled
   std::map<std::string, std::size_t, std::less<>> fChannels; // channel: its first row
};

} // namespace quorvel

#endif
