#include "Statistics.h"

#include "Frame.h"

#include "ROOT/RDataFrame.hxx"
#include "ROOT/TSeq.hxx"
#include "ROOT/TThreadExecutor.hxx"
#include "TFile.h"
#include "TROOT.h"
#include "TTree.h"

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace quorvel {

namespace {

using ROOT::RDF::RNode;
// The booked fills of one tree, or why they cannot be.
using Fills = Result<std::vector<ROOT::RDF::RResultPtr<int>>>;

template <class Out, class In>
RNode Convert(RNode node, const std::string &out, const std::string &in)
{
   return node.Define(out, [](In v) { return static_cast<Out>(v); }, {in});
}

template <class Out>
bool IsOfType(const std::string &type)
{
   if constexpr (std::is_same_v<Out, double>)
      return type == "Double_t" || type == "double";
   else
      return type == "Long64_t" || type == "long long";
}

// The values of the column as type Out, for the number types a leaf can
// have: the column itself when it has that type, else a converted copy
// "__<column>", whose name column then holds. Refused for other types.
template <class Out>
Result<RNode> AsColumn(RNode node, std::string &column)
{
   using Definer = RNode (*)(RNode, const std::string &, const std::string &);
   static const std::pair<const char *, Definer> kTypes[] = {
      {"Double_t", Convert<Out, Double_t>},   {"double", Convert<Out, double>},
      {"Float_t", Convert<Out, Float_t>},     {"float", Convert<Out, float>},
      {"Int_t", Convert<Out, Int_t>},         {"int", Convert<Out, int>},
      {"UInt_t", Convert<Out, UInt_t>},       {"unsigned int", Convert<Out, unsigned>},
      {"Long64_t", Convert<Out, Long64_t>},   {"ULong64_t", Convert<Out, ULong64_t>},
      {"Long_t", Convert<Out, Long_t>},       {"ULong_t", Convert<Out, ULong_t>},
      {"Short_t", Convert<Out, Short_t>},     {"UShort_t", Convert<Out, UShort_t>},
      {"Char_t", Convert<Out, Char_t>},       {"UChar_t", Convert<Out, UChar_t>},
      {"Bool_t", Convert<Out, Bool_t>},       {"bool", Convert<Out, bool>},
   };
   const std::string type = node.GetColumnType(column);
   if (IsOfType<Out>(type))
      return Result<RNode>::Done(node);
   for (const auto &[name, define] : kTypes)
      if (type == name) {
         const std::string in = column;
         column = "__" + in;
         return Result<RNode>::Done(define(node, column, in));
      }
   return Result<RNode>::Refused("column " + column + " is of type " + type + ", not a number");
}

// The fills put each reading into its rows, entry by entry in the tree's
// order; their results are the statistics object they fill.
template <class Fill>
class FillAction : public ROOT::Detail::RDF::RActionImpl<FillAction<Fill>> {
public:
   using Result_t = int;

   explicit FillAction(Fill fill) : fFill(std::move(fill)) {}

   void Initialize() {}
   void InitTask(TTreeReader *, unsigned) {}
   template <class... Columns>
   void Exec(unsigned, Columns... values)
   {
      fFill(values...);
   }
   void Finalize() {}
   std::shared_ptr<int> GetResultPtr() const { return fDone; }
   std::string GetActionName() const { return "ChannelFill"; }

private:
   Fill fFill;
   std::shared_ptr<int> fDone = std::make_shared<int>(0);
};

template <class... Columns, class Fill>
ROOT::RDF::RResultPtr<int> BookFill(RNode &node, Fill fill, const std::vector<std::string> &columns)
{
   return node.Book<Columns...>(FillAction<Fill>(std::move(fill)), columns);
}

// The columns as numbers the fills read: names[i] becomes the column that
// holds them.
Result<RNode> NumberColumns(RNode node, std::vector<std::string> &names)
{
   Result<RNode> r = Result<RNode>::Done(node);
   for (std::size_t i = 0; i < names.size() && r; ++i)
      r = AsColumn<double>(r.Value(), names[i]);
   return r;
}

// One alignment reading into the rows of its channel, from the first.
template <class Flag>
void AddAlignment(ChannelStatistics &stats, std::size_t first, long long t, Flag anal, Flag glob, double x, double y,
                  double scale, double rotZ)
{
   const bool good = anal == 0 && glob == 0 && rotZ < 0.707 && rotZ > -0.707;
   const double v[] = {x, y, scale, rotZ};
   for (int i = 0; i < 4; ++i)
      stats.Row(first + i).Add(good, v[i], t);
}

// Books the fills of an alignment tree of any number types: one action for
// the four quantities.
Fills BookAlignment(RNode node, ChannelStatistics &stats, const std::string &time)
{
   std::vector<std::string> columns = {"anal_err", "glob_err", "x", "y", "scale", "rotZ"};
   Result<RNode> r = NumberColumns(node, columns);
   if (!r)
      return Fills::Refused(r.Reason());
   columns.insert(columns.begin(), {"__first", time});
   return Fills::Done({BookFill<std::size_t, long long, double, double, double, double, double, double>(
      r.Value(), [&stats](auto... reading) { AddAlignment(stats, reading...); }, columns)});
}

// Books the fills of a temperature tree: one action per sensor.
Fills BookTemperatures(RNode node, ChannelStatistics &stats, const std::string &time,
                       std::vector<std::string> sensors)
{
   Result<RNode> r = NumberColumns(node, sensors);
   if (!r)
      return Fills::Refused(r.Reason());
   std::vector<ROOT::RDF::RResultPtr<int>> fills;
   for (std::size_t i = 0; i < sensors.size(); ++i) {
      const auto fill = [&stats, i](std::size_t first, long long t, double v) {
         stats.Row(first + i).Add(v > ChannelStatistics::kTemperatureFloor, v, t);
      };
      fills.push_back(BookFill<std::size_t, long long, double>(r.Value(), fill, {"__first", time, sensors[i]}));
   }
   return Fills::Done(std::move(fills));
}

// The first row of the channel of a text leaf's value, as the leaf's
// buffer holds it, NUL-ended (see Frame).
std::size_t RowOfText(ChannelStatistics &stats, const ROOT::RVec<char> &channel)
{
   return stats.RowOf(channel.data() ? channel.data() : "");
}

// The alignment tree as the extraction writes it (stime and the error
// flags Int_t, the quantities Double_t) is read with no column defined in
// between: one action reads the leaves themselves.
bool HasExtractionTypes(RNode &node)
{
   for (const char *c : {"stime", "anal_err", "glob_err"})
      if (node.GetColumnType(c) != "Int_t")
         return false;
   for (const char *c : {"x", "y", "scale", "rotZ"})
      if (node.GetColumnType(c) != "Double_t")
         return false;
   return true;
}

Fills BookExtractedAlignment(RNode node, ChannelStatistics &stats, const std::string &channel)
{
   const auto fill = [&stats](const ROOT::RVec<char> &name, int stime, int anal, int glob, double x, double y,
                              double scale, double rotZ) {
      AddAlignment(stats, RowOfText(stats, name), stime, anal, glob, x, y, scale, rotZ);
   };
   return Fills::Done({BookFill<ROOT::RVec<char>, int, int, int, double, double, double, double>(
      node, fill, {channel, "stime", "anal_err", "glob_err", "x", "y", "scale", "rotZ"})});
}

// The fills of the tree's readings into stats, booked on its frame; they
// run when the frame's first result is asked for. A fill whose result
// handle is gone would not run.
Fills BookFills(RNode node, ChannelStatistics &stats, const ChannelStatistics::Columns &c)
{
   const bool alignment = c.kind == ChannelStatistics::EKind::kAlignment;
   if (alignment && HasExtractionTypes(node))
      return BookExtractedAlignment(node, stats, c.channel);
   node = node.Define(
      "__first", [&stats](const ROOT::RVec<char> &ch) { return RowOfText(stats, ch); }, {c.channel});
   std::string time = "stime";
   Result<RNode> r = AsColumn<long long>(node, time);
   if (!r)
      return Fills::Refused(r.Reason());
   if (alignment)
      return BookAlignment(r.Value(), stats, time);
   return BookTemperatures(r.Value(), stats, time, c.quantities);
}

// ROOT's implicit multi-threading is off while the files are read: each
// file's frame then reads its entries in order. A pool the session runs is
// started again afterwards with its size.
class SequentialFrames {
public:
   SequentialFrames() : fPool(ROOT::IsImplicitMTEnabled() ? ROOT::GetThreadPoolSize() : 0)
   {
      if (fPool)
         ROOT::DisableImplicitMT();
   }
   ~SequentialFrames()
   {
      if (fPool)
         ROOT::EnableImplicitMT(fPool);
   }
   SequentialFrames(const SequentialFrames &) = delete;
   SequentialFrames &operator=(const SequentialFrames &) = delete;

private:
   unsigned fPool;
};

// The figures of the tree of one file, its entries in order (with ROOT's
// implicit multi-threading off).
StatisticsResult FileStatistics(const std::string &file, const std::string &treeName)
{
   using R = StatisticsResult;
   std::unique_ptr<TFile> f(TFile::Open(file.c_str(), "READ"));
   if (!f || f->IsZombie())
      return R::Refused(file + " cannot be read as a ROOT file");
   TTree *tree = f->Get<TTree>(treeName.c_str());
   if (!tree)
      return R::Refused(file + " holds no tree \"" + treeName + "\"");
   const Result<ChannelStatistics::Columns> columns = ChannelStatistics::ColumnsOf(tree);
   if (!columns)
      return R::Refused(file + ": " + columns.Reason());
   ChannelStatistics stats;
   stats.Begin(columns.Value());
   ROOT::RDF::RNode frame = ROOT::RDataFrame(*tree);
   const auto fills = BookFills(frame, stats, columns.Value());
   if (!fills)
      return R::Refused(file + ": " + fills.Reason());
   stats.CountEntries(*frame.Count());
   stats.End();
   return R::Done(std::move(stats));
}

std::vector<StatisticsResult> EachFile(const std::vector<std::string> &files, const StatisticsRequest &q)
{
   std::vector<std::optional<StatisticsResult>> each(files.size());
   const auto one = [&](unsigned i) { each[i].emplace(FileStatistics(files[i], q.tree)); };
   if (q.threads == 1 || files.size() == 1) {
      for (unsigned i = 0; i < files.size(); ++i)
         one(i);
   } else {
      ROOT::EnableThreadSafety();
      ROOT::TThreadExecutor pool(q.threads);
      pool.Foreach(one, ROOT::TSeqU(files.size()));
   }
   std::vector<StatisticsResult> out;
   for (std::optional<StatisticsResult> &r : each)
      out.push_back(std::move(*r));
   return out;
}

const char *KindName(ChannelStatistics::EKind kind)
{
   return kind == ChannelStatistics::EKind::kAlignment ? "alignment" : "temperature";
}

} // namespace

StatisticsResult Statistics(const StatisticsRequest &request)
{
   using R = StatisticsResult;
   const Result<std::vector<std::string>> files = SliceFiles(request.files);
   if (!files)
      return R::Refused(files.Reason());
   SequentialFrames sequential;
   std::vector<StatisticsResult> each = EachFile(files.Value(), request);
   ChannelStatistics all;
   for (std::size_t i = 0; i < each.size(); ++i) {
      if (!each[i])
         return R::Refused(each[i].Reason());
      const ChannelStatistics &one = each[i].Value();
      if (!all.Combine(one))
         return R::Refused(files.Value()[i] + " holds " + KindName(one.Kind()) + " readings, " +
                           files.Value()[0] + " " + KindName(all.Kind()) +
                           " readings: statistics combine trees of one kind");
   }
   return R::Done(std::move(all));
}

} // namespace quorvel
