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
#include <utility>

namespace quorvel {

namespace {

using ROOT::RDF::RNode;

template <class Out, class In>
RNode Convert(RNode node, const std::string &out, const std::string &in)
{
   return node.Define(out, [](In v) { return static_cast<Out>(v); }, {in});
}

// The column in as a new column out of type Out, for the number types a
// leaf can have; refused for any other.
template <class Out>
Result<RNode> DefineAs(RNode node, const std::string &out, const std::string &in)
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
   const std::string type = node.GetColumnType(in);
   for (const auto &[name, define] : kTypes)
      if (type == name)
         return Result<RNode>::Done(define(node, out, in));
   return Result<RNode>::Refused("column " + in + " is of type " + type + ", not a number");
}

// One quantity's readings into its rows, entry by entry in the tree's order.
class QuantityFill : public ROOT::Detail::RDF::RActionImpl<QuantityFill> {
public:
   using Result_t = int; // the figures go into the statistics object

   QuantityFill(ChannelStatistics &stats, std::size_t quantity) : fStats(stats), fQuantity(quantity) {}

   void Initialize() {}
   void InitTask(TTreeReader *, unsigned) {}
   void Exec(unsigned, std::size_t first, double value, long long time, bool good)
   {
      fStats.Row(first + fQuantity).Add(good, value, time);
   }
   void Finalize() {}
   std::shared_ptr<int> GetResultPtr() const { return fDone; }
   std::string GetActionName() const { return "QuantityFill"; }

private:
   ChannelStatistics &fStats;
   std::size_t fQuantity;
   std::shared_ptr<int> fDone = std::make_shared<int>(0);
};

// The column that says whether quantity i's reading passes the kind's cut:
// one for all quantities of an alignment reading, one per sensor.
std::string GoodColumn(const ChannelStatistics::Columns &c, std::size_t i)
{
   return c.kind == ChannelStatistics::EKind::kAlignment ? "__good" : "__good" + std::to_string(i);
}

// The frame with the columns the fills read: __first (the channel's first
// row), __t (the time), per quantity i __q<i> (its value), and the cuts.
Result<RNode> FillColumns(RNode node, ChannelStatistics &stats, const ChannelStatistics::Columns &c)
{
   node = node.Define("__first", [&stats](const std::string &ch) { return stats.RowOf(ch.c_str()); }, {c.channel});
   Result<RNode> r = DefineAs<long long>(node, "__t", "stime");
   for (std::size_t i = 0; i < c.quantities.size() && r; ++i)
      r = DefineAs<double>(r.Value(), "__q" + std::to_string(i), c.quantities[i]);
   if (!r)
      return r;
   if (c.kind == ChannelStatistics::EKind::kAlignment) {
      // __q3 is rotZ, the last of the quantities.
      r = DefineAs<double>(r.Value(), "__anal", "anal_err");
      if (r)
         r = DefineAs<double>(r.Value(), "__glob", "glob_err");
      if (r)
         r = Result<RNode>::Done(r.Value().Define(
            "__good",
            [](double anal, double glob, double rotZ) { return anal == 0 && glob == 0 && rotZ < 0.707 && rotZ > -0.707; },
            {"__anal", "__glob", "__q3"}));
   } else
      for (std::size_t i = 0; i < c.quantities.size() && r; ++i)
         r = Result<RNode>::Done(r.Value().Define(
            GoodColumn(c, i), [](double v) { return v > ChannelStatistics::kTemperatureFloor; },
            {"__q" + std::to_string(i)}));
   return r;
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
   Result<RNode> node = FillColumns(Frame(*tree), stats, columns.Value());
   if (!node)
      return R::Refused(file + ": " + node.Reason());
   // A fill whose result handle is gone would not run.
   std::vector<ROOT::RDF::RResultPtr<int>> fills;
   for (std::size_t i = 0; i < columns.Value().quantities.size(); ++i)
      fills.push_back(node.Value().Book<std::size_t, double, long long, bool>(
         QuantityFill(stats, i), {"__first", "__q" + std::to_string(i), "__t", GoodColumn(columns.Value(), i)}));
   stats.CountEntries(*node.Value().Count());
   stats.End();
   return R::Done(std::move(stats));
}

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
