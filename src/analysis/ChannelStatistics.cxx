/*
 * Gathers counts, mean, RMS, range and time span per channel and quantity from an alignment or
 * temperature tree, and writes them as a table or CSV. Fill() has ColumnsOf() recognise the tree,
 * resets the rows with Begin(), sends each reading through RowOf() to ChannelQuantity::Add(), and
 * lets End() finish and sort the rows. Combine() joins results already filled, without going back
 * to a tree. While readings are being added, mean and m2 carry the state; rms is worked out only
 * in End() and Merge().
 */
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

constexpr double kMissing = ChannelStatistics::kMissing;

// The order matters: FillAlignment() takes index 3 as rotZ, and the rows of a channel follow the
// same order.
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
      // Several leaves can share one branch; listing it once keeps Read() from reading it again
      // for each leaf.
      if (std::find(fBranches.begin(), fBranches.end(), b) == fBranches.end())
         fBranches.push_back(b);
      return leaf;
   }

   bool Read(Long64_t entry)
   {
      // A negative byte count is a read error; the leaves may then hold a mix of two entries, so
      // the caller must not use them.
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
   // Accepts T00 to T99 and nothing longer or shorter. The cast is needed because isdigit is
   // undefined for a negative char.
   return std::strlen(name) == 3 && name[0] == 'T' && std::isdigit(static_cast<unsigned char>(name[1])) &&
          std::isdigit(static_cast<unsigned char>(name[2]));
}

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
   // Zero stands for no time yet, so times of zero or less are left out. Readings at 100, 0 and 50
   // give first 50 and last 100. Bad readings count towards the span too, as the quality test
   // comes later.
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
   // The second factor uses the mean after its update, so the order of these lines matters. For 2
   // then 4: the mean goes from 2 to 3, m2 becomes 2 * (4 - 3) = 2, and the RMS is sqrt(2 / 2) =
   // 1.
   const double delta = value - mean;
   mean += delta / values;
   m2 += delta * (value - mean);
   // The first value sets both limits; comparing it with the initial ones could keep a number that
   // was never read.
   min = values == 1 ? value : std::min(min, value);
   max = values == 1 ? value : std::max(max, value);
}

void ChannelQuantity::Merge(const ChannelQuantity &other)
{
   readings += other.readings;
   good += other.good;
   missing += other.missing;
   // One side with real readings is enough to make the quantity present.
   absent = absent && other.absent;
   // A first of zero means no time, and a plain minimum would pick it.
   if (other.first > 0)
      first = first > 0 ? std::min(first, other.first) : other.first;
   last = std::max(last, other.last);
   if (other.values == 0)
      return;
   // With no values on this side its limits mean nothing, so the other side's figures are taken
   // whole.
   if (values == 0) {
      values = other.values;
      mean = other.mean;
      m2 = other.m2;
      rms = other.rms;
      min = other.min;
      max = other.max;
      return;
   }
   const long long n = values + other.values;
   // Joins two means and sums of squares without the readings. For {2, 4} and {9}: delta is 6, the
   // mean 3 + 6 * 1/3 = 5, and m2 is 2 + 0 + 36 * 2/3 = 26, the same as over 2, 4, 9 directly. n
   // must be stored in values only after m2, which needs the old count; the casts avoid integer
   // division and an overflowing product.
   const double delta = other.mean - mean;
   mean += delta * (static_cast<double>(other.values) / n);
   m2 += other.m2 + delta * delta * (static_cast<double>(values) * other.values / n);
   values = n;
   rms = std::sqrt(m2 / values);
   min = std::min(min, other.min);
   max = std::max(max, other.max);
}

const char *ChannelStatistics::AlignmentCut()
{
   // FillAlignment() codes this test by hand, and FormatTable() prints this text as the rule
   // applied: change them together.
   return "anal_err==0 && glob_err==0 && rotZ<0.707 && rotZ>-0.707";
}

Result<ChannelStatistics::Columns> ChannelStatistics::ColumnsOf(TTree *tree)
{
   using R = Result<Columns>;
   if (!tree)
      return R::Refused("no tree");
   Columns c;
   const auto lacks = [tree](const char *name) { return !tree->GetLeaf(name); };
   // The alignment test comes first, so a tree with the marker columns of both kinds counts as
   // alignment. Checking the remaining columns here lets the fill loops use their leaves without
   // null tests.
   if (!lacks("name") && !lacks("anal_err")) {
      c.kind = EKind::kAlignment;
      c.channel = "name";
      c.quantities.assign(std::begin(kAlignmentQuantities), std::end(kAlignmentQuantities));
      if (lacks("stime") || lacks("glob_err") || lacks("x") || lacks("y") || lacks("scale") || lacks("rotZ"))
         return R::Refused(std::string("alignment tree ") + tree->GetName() +
                           " lacks stime, glob_err, x, y, scale or rotZ");
      return R::Done(c);
   }
   if (!lacks("chamber") && !lacks("T00")) {
      c.kind = EKind::kTemperature;
      c.channel = "chamber";
      for (TObject *o : *tree->GetListOfLeaves())
         if (IsSensorColumn(o->GetName()))
            c.quantities.push_back(o->GetName());
      if (lacks("stime"))
         return R::Refused(std::string("temperature tree ") + tree->GetName() + " lacks stime");
      return R::Done(c);
   }
   return R::Refused(std::string("tree ") + tree->GetName() +
                     " is neither an alignment tree (name, anal_err, ...) nor a temperature tree (chamber, T00, ...)");
}

void ChannelStatistics::Begin(const Columns &columns)
{
   fKind = columns.kind;
   fQuantities = columns.quantities;
   fEntries = 0;
   fRows.clear();
   fChannels.clear();
}

// Returns the index of the channel's first row. Its rows are created together in the order of
// fQuantities, so quantity i is at first + i until End() sorts. An index stays valid when fRows
// grows, where a reference would not.
std::size_t ChannelStatistics::RowOf(const char *channel)
{
   auto it = fChannels.find(channel);
   if (it != fChannels.end())
      return it->second;
   const std::size_t first = fRows.size();
   for (const std::string &q : fQuantities) {
      fRows.emplace_back();
      fRows.back().channel = channel;
      fRows.back().quantity = q;
   }
   fChannels.emplace(channel, first);
   return first;
}

namespace {

void SortByChannel(std::vector<ChannelQuantity> &rows)
{
   // Stable, so the quantities of a channel keep their order.
   std::stable_sort(rows.begin(), rows.end(),
                    [](const ChannelQuantity &a, const ChannelQuantity &b) { return a.channel < b.channel; });
}

} // namespace

void ChannelStatistics::End()
{
   for (ChannelQuantity &r : fRows) {
      // The RMS once at the end: a square root per reading costs more than
      // the rest of the update.
      r.rms = r.values > 0 ? std::sqrt(r.m2 / r.values) : 0;
      // A chamber with fewer sensors than the tree has columns gets the mark
      // in the others: those are no failed readings.
      if (fKind == EKind::kTemperature)
         r.absent = r.readings > 0 && r.missing == r.readings;
   }
   SortByChannel(fRows);
   // Sorting has moved the rows, so the stored indices no longer hold.
   fChannels.clear();
}

bool ChannelStatistics::Combine(const ChannelStatistics &other)
{
   // A mismatch of kinds is refused before anything is changed. A result without a kind takes over
   // the other's.
   if (fKind == EKind::kNone)
      fKind = other.fKind;
   else if (other.fKind != EKind::kNone && other.fKind != fKind)
      return false;
   fEntries += other.fEntries;
   // Rows are matched by channel and quantity, not by position, since the two sides may hold
   // different channels or sensors.
   std::map<std::pair<std::string, std::string>, std::size_t> at;
   for (std::size_t i = 0; i < fRows.size(); ++i)
      at.emplace(std::make_pair(fRows[i].channel, fRows[i].quantity), i);
   for (const ChannelQuantity &r : other.fRows) {
      // The size is taken before the push, so it is the index the new row will get.
      const auto [it, added] = at.emplace(std::make_pair(r.channel, r.quantity), fRows.size());
      if (added)
         fRows.push_back(r);
      else
         fRows[it->second].Merge(r);
   }
   SortByChannel(fRows);
   return true;
}

bool ChannelStatistics::Fill(TTree *tree)
{
   // Earlier results go first, so a refused tree leaves an empty object rather than old figures.
   fRows.clear();
   fEntries = 0;
   fKind = EKind::kNone;
   if (!tree) {
      Error("ChannelStatistics", "no tree");
      return false;
   }
   const Result<Columns> columns = ColumnsOf(tree);
   if (!columns) {
      Error("ChannelStatistics", "%s", columns.Reason().c_str());
      return false;
   }
   Begin(columns.Value());
   const bool ok = fKind == EKind::kAlignment ? FillAlignment(tree) : FillTemperature(tree);
   // Runs after a failed read as well: the rows gathered up to that entry are finished and sorted,
   // while the return value reports the failure.
   End();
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
   const Long64_t n = tree->GetEntries();
   for (Long64_t e = 0; e < n; ++e) {
      if (!reader.Read(e)) {
         Error("ChannelStatistics", "entry %lld of %s cannot be read", e, tree->GetName());
         return false;
      }
      const double rotZ = q[3]->GetValue(0);
      // A NaN rotation fails both comparisons and counts as not good.
      const bool good = anal->GetValue(0) == 0 && glob->GetValue(0) == 0 && rotZ < 0.707 && rotZ > -0.707;
      const long long t = stime->GetValueLong64(0);
      const std::size_t first = RowOf(Text(name));
      // The four quantities share one verdict, but each checks its own value for the missing mark,
      // so values can differ between them while good does not.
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
   std::vector<TLeaf *> sensors;
   for (const std::string &q : fQuantities)
      sensors.push_back(reader.Need(q.c_str()));
   const Long64_t n = tree->GetEntries();
   for (Long64_t e = 0; e < n; ++e) {
      if (!reader.Read(e)) {
         Error("ChannelStatistics", "entry %lld of %s cannot be read", e, tree->GetName());
         return false;
      }
      const long long t = stime->GetValueLong64(0);
      const std::size_t first = RowOf(Text(chamber));
      for (std::size_t i = 0; i < sensors.size(); ++i) {
         const double v = sensors[i]->GetValue(0);
         // Each sensor is judged by its own value, so one bad sensor does not spoil the others of
         // the same entry.
         fRows[first + i].Add(v > kTemperatureFloor, v, t);
      }
      ++fEntries;
   }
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
      // The temporary strings behind the c_str() calls live until the end of this statement, so
      // they must stay inside the call. The times are cut to 19 characters, the width of the first
      // column of times.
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
      // Figures that do not exist are left as empty fields, where the table shows a dash or the
      // word absent; a zero would read as a measurement.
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
   // The text is built whole and written in one call, so a short count shows a failed write.
   return std::fwrite(line.data(), 1, line.size(), out) == line.size();
}

bool ChannelStatistics::WriteCsvFile(const std::string &path, std::string *error) const
{
   return WriteReplacing(
      path, "ChannelStatistics", [this](std::FILE *out) { return WriteCsv(out); }, error);
}

} // namespace quorvel
