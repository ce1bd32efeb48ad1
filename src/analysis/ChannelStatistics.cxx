#include "ChannelStatistics.h"

#include "CsvField.h"
#include "IsoTime.h"
#include "ReplacingWrite.h"

#include "TBranch.h"
#include "TError.h"
#include "TLeaf.h"
#include "TLeafC.h"
#include "TTree.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>

namespace quorvel {

namespace {

// The extraction's mark of a database NULL in a number column.
constexpr double kMissing = -100000.0;

// The temperature macros keep readings above this value.
constexpr double kTemperatureFloor = 0.5;

const char *const kAlignmentQuantities[] = {"x", "y", "scale", "rotZ"};

// The leaves one statistic needs, read branch by branch so that the other
// branches of a wide tree cost nothing.
class LeafReader {
public:
   explicit LeafReader(TTree *tree) : fTree(tree) {}

   // The tree's leaf (owned by the tree), or null when it has none of that name.
   TLeaf *Need(const char *name)
   {
      TLeaf *leaf = fTree->GetLeaf(name);
      if (!leaf)
         return nullptr;
      TBranch *b = leaf->GetBranch();
      if (std::find(fBranches.begin(), fBranches.end(), b) == fBranches.end())
         fBranches.push_back(b);
      return leaf;
   }

   bool Read(Long64_t entry)
   {
      for (TBranch *b : fBranches)
         if (b->GetEntry(entry) < 0)
            return false;
      return true;
   }

private:
   TTree *fTree;
   std::vector<TBranch *> fBranches;
};

// The text of a string leaf, in the leaf's buffer until the next read; "" for
// any other leaf.
const char *Text(TLeaf *leaf)
{
   auto *c = dynamic_cast<TLeafC *>(leaf);
   const char *s = c ? c->GetValueString() : nullptr;
   return s ? s : "";
}

bool IsSensorColumn(const char *name)
{
   return std::strlen(name) == 3 && name[0] == 'T' && std::isdigit(static_cast<unsigned char>(name[1])) &&
          std::isdigit(static_cast<unsigned char>(name[2]));
}

// Rows of one channel are made together; the first call for a channel makes
// one row per quantity and returns the index of the first.
class ChannelIndex {
public:
   ChannelIndex(std::vector<ChannelQuantity> &rows, std::vector<std::string> quantities)
      : fRows(rows), fQuantities(std::move(quantities))
   {}

   std::size_t First(const char *channel)
   {
      auto it = fIndex.find(channel);
      if (it != fIndex.end())
         return it->second;
      const std::size_t first = fRows.size();
      for (const std::string &q : fQuantities) {
         fRows.emplace_back();
         fRows.back().channel = channel;
         fRows.back().quantity = q;
      }
      fIndex.emplace(channel, first);
      return first;
   }

private:
   std::vector<ChannelQuantity> &fRows;
   std::vector<std::string> fQuantities;
   std::map<std::string, std::size_t, std::less<>> fIndex;
};

void AppendCsvCount(std::string &line, long long n)
{
   line += ',';
   AppendCsvInteger(line, n);
}

std::string Number(double v)
{
   char buf[32];
   std::snprintf(buf, sizeof buf, "%.6g", v);
   return buf;
}

} // namespace

void ChannelQuantity::Add(bool isGood, double value, long long time)
{
   ++readings;
   if (value == kMissing)
      ++missing;
   if (time > 0) {
      first = first > 0 ? std::min(first, time) : time;
      last = std::max(last, time);
   }
   if (!isGood)
      return;
   ++good;
   if (value == kMissing)
      return;
   // Welford's update: stable for a million readings near a large offset.
   ++values;
   const double delta = value - mean;
   mean += delta / values;
   m2 += delta * (value - mean);
   rms = std::sqrt(m2 / values);
   min = values == 1 ? value : std::min(min, value);
   max = values == 1 ? value : std::max(max, value);
}

const char *ChannelStatistics::AlignmentCut()
{
   return "anal_err==0 && glob_err==0 && rotZ<0.707 && rotZ>-0.707";
}

bool ChannelStatistics::Fill(TTree *tree)
{
   fRows.clear();
   fEntries = 0;
   fKind = EKind::kNone;
   if (!tree) {
      Error("ChannelStatistics", "no tree");
      return false;
   }
   bool ok;
   if (tree->GetLeaf("name") && tree->GetLeaf("anal_err"))
      ok = FillAlignment(tree);
   else if (tree->GetLeaf("chamber") && tree->GetLeaf("T00"))
      ok = FillTemperature(tree);
   else {
      Error("ChannelStatistics",
            "tree %s is neither an alignment tree (name, anal_err, ...) nor a temperature "
            "tree (chamber, T00, ...)",
            tree->GetName());
      return false;
   }
   std::stable_sort(fRows.begin(), fRows.end(),
                    [](const ChannelQuantity &a, const ChannelQuantity &b) { return a.channel < b.channel; });
   return ok;
}

bool ChannelStatistics::FillAlignment(TTree *tree)
{
   LeafReader reader(tree);
   TLeaf *name = reader.Need("name"), *stime = reader.Need("stime");
   TLeaf *anal = reader.Need("anal_err"), *glob = reader.Need("glob_err");
   TLeaf *q[4];
   for (int i = 0; i < 4; ++i)
      q[i] = reader.Need(kAlignmentQuantities[i]);
   if (!stime || !glob || !q[0] || !q[1] || !q[2] || !q[3]) {
      Error("ChannelStatistics", "alignment tree %s lacks stime, glob_err, x, y, scale or rotZ", tree->GetName());
      return false;
   }
   fKind = EKind::kAlignment;
   ChannelIndex index(fRows, {std::begin(kAlignmentQuantities), std::end(kAlignmentQuantities)});
   const Long64_t n = tree->GetEntries();
   for (Long64_t e = 0; e < n; ++e) {
      if (!reader.Read(e)) {
         Error("ChannelStatistics", "entry %lld of %s cannot be read", e, tree->GetName());
         return false;
      }
      const double rotZ = q[3]->GetValue(0);
      const bool good = anal->GetValue(0) == 0 && glob->GetValue(0) == 0 && rotZ < 0.707 && rotZ > -0.707;
      const long long t = stime->GetValueLong64(0);
      const std::size_t first = index.First(Text(name));
      for (int i = 0; i < 4; ++i)
         fRows[first + i].Add(good, q[i]->GetValue(0), t);
      ++fEntries;
   }
   return true;
}

bool ChannelStatistics::FillTemperature(TTree *tree)
{
   LeafReader reader(tree);
   TLeaf *chamber = reader.Need("chamber"), *stime = reader.Need("stime");
   if (!stime) {
      Error("ChannelStatistics", "temperature tree %s lacks stime", tree->GetName());
      return false;
   }
   std::vector<TLeaf *> sensors;
   std::vector<std::string> names;
   for (TObject *o : *tree->GetListOfLeaves())
      if (IsSensorColumn(o->GetName())) {
         sensors.push_back(reader.Need(o->GetName()));
         names.push_back(o->GetName());
      }
   fKind = EKind::kTemperature;
   ChannelIndex index(fRows, names);
   const Long64_t n = tree->GetEntries();
   for (Long64_t e = 0; e < n; ++e) {
      if (!reader.Read(e)) {
         Error("ChannelStatistics", "entry %lld of %s cannot be read", e, tree->GetName());
         return false;
      }
      const long long t = stime->GetValueLong64(0);
      const std::size_t first = index.First(Text(chamber));
      for (std::size_t i = 0; i < sensors.size(); ++i) {
         const double v = sensors[i]->GetValue(0);
         fRows[first + i].Add(v > kTemperatureFloor, v, t);
      }
      ++fEntries;
   }
   // A chamber with fewer sensors than the tree has columns gets the mark in
   // the others: those are no failed readings.
   for (ChannelQuantity &r : fRows)
      r.absent = r.readings > 0 && r.missing == r.readings;
   return true;
}

std::string ChannelStatistics::FormatTable() const
{
   std::string out;
   char buf[512];
   const char *kind = fKind == EKind::kAlignment ? "alignment" : "temperature";
   const std::string cut = fKind == EKind::kAlignment ? AlignmentCut() : "T > 0.5";
   std::snprintf(buf, sizeof buf, "Channel statistics of %lld %s readings; good: %s; times in %s\n", fEntries, kind,
                 cut.c_str(), LocalZoneName().c_str());
   out += buf;
   std::snprintf(buf, sizeof buf, "%-16s %-8s %9s %9s %9s %9s %13s %13s %13s %13s  %-19s  %s\n", "channel", "quantity",
                 "readings", "good", "failed", "values", "mean", "rms", "min", "max", "first", "last");
   out += buf;
   for (const ChannelQuantity &r : fRows) {
      const bool v = r.values > 0;
      std::snprintf(buf, sizeof buf, "%-16s %-8s %9lld %9lld %9s %9lld %13s %13s %13s %13s  %-19s  %s\n",
                    r.channel.c_str(), r.quantity.c_str(), r.readings, r.good,
                    r.absent ? "absent" : std::to_string(r.Failed()).c_str(), r.values,
                    v ? Number(r.mean).c_str() : "-", v ? Number(r.rms).c_str() : "-", v ? Number(r.min).c_str() : "-",
                    v ? Number(r.max).c_str() : "-", r.first > 0 ? LocalDateTime(r.first).substr(0, 19).c_str() : "-",
                    r.last > 0 ? LocalDateTime(r.last).substr(0, 19).c_str() : "-");
      out += buf;
   }
   return out;
}

bool ChannelStatistics::WriteCsv(std::FILE *out) const
{
   std::string line = "channel,quantity,readings,good,failed,values,mean,rms,min,max,first,last,first_iso,last_iso";
   line += kCsvLineEnd;
   for (const ChannelQuantity &r : fRows) {
      AppendCsvText(line, r.channel.c_str());
      line += ',';
      AppendCsvText(line, r.quantity.c_str());
      AppendCsvCount(line, r.readings);
      AppendCsvCount(line, r.good);
      line += ',';
      if (!r.absent)
         AppendCsvInteger(line, r.Failed());
      AppendCsvCount(line, r.values);
      for (double s : {r.mean, r.rms, r.min, r.max}) {
         line += ',';
         if (r.values > 0)
            AppendCsvDouble(line, s);
      }
      for (long long t : {r.first, r.last}) {
         line += ',';
         if (t > 0)
            AppendCsvInteger(line, t);
      }
      for (long long t : {r.first, r.last}) {
         line += ',';
         if (t > 0)
            line += LocalIso8601(t);
      }
      line += kCsvLineEnd;
   }
   return std::fwrite(line.data(), 1, line.size(), out) == line.size();
}

bool ChannelStatistics::WriteCsvFile(const std::string &path, std::string *error) const
{
   return WriteReplacing(
      path, "ChannelStatistics", [this](std::FILE *out) { return WriteCsv(out); }, error);
}

} // namespace quorvel
