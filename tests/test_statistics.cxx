// Statistics and Frame over many files: real ROOT files in the extraction's
// layouts, cut into files at chosen entries, against the statistics of the
// whole tree in one file; and through `quorvel stats`.
#include "ChannelStatistics.h"
#include "ExtractionLayouts.h"
#include "Frame.h"
#include "QuorvelTest.h"
#include "Statistics.h"

#include "TFile.h"
#include "TTree.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace quorvel_test;

namespace {

constexpr int kReadings = 6000;
// The readings of the odd channel, a longer name than the others, lie in
// this range only.
constexpr int kOddFrom = 4000, kOddTo = 4300;
const char *const kOdd = "Only,here and longer";

// Readings of the alignment layout: a few channels, x near a large offset
// with a small spread (where a sum of squares would lose the RMS), y missing
// at times, failed readings of each kind, a few without a time.
std::vector<AlignmentEntry> Readings()
{
   std::mt19937 random(20040701);
   std::normal_distribution<double> noise(0, 1);
   std::uniform_real_distribution<double> unit(0, 1);
   const char *const names[] = {"SE_1", "SE_234", "SE_77"};
   std::vector<AlignmentEntry> all(kReadings);
   for (int i = 0; i < kReadings; ++i) {
      AlignmentEntry &e = all[i];
      const bool odd = i >= kOddFrom && i < kOddTo && i % 2 == 0;
      std::snprintf(e.name, sizeof e.name, "%s", odd ? kOdd : names[random() % 3]);
      e.anal_err = unit(random) < 0.05;
      e.glob_err = unit(random) < 0.05;
      e.stime = i % 500 == 7 ? 0 : 1088640000 + 10 * i;
      e.x = 4000.0 + 1e-4 * noise(random);
      e.y = unit(random) < 0.03 ? quorvel::kMissingNumber : -2.0 + 0.5 * noise(random);
      e.scale = 1e-4 * noise(random);
      e.rotZ = 0.5 * noise(random);
   }
   return all;
}

// The readings [from, to) as the tree of a file, baskets of ~500 entries so
// that a file holds several clusters.
void WriteAlignment(const std::string &path, const std::vector<AlignmentEntry> &all, int from, int to)
{
   TFile f(path.c_str(), "RECREATE");
   TTree t("tree", "alignment");
   AlignmentEntry e;
   BranchAlignment(t, e);
   t.SetAutoFlush(500);
   for (int i = from; i < to; ++i) {
      e = all[i];
      t.Fill();
   }
   t.Write();
}

void WriteTemperatures(const std::string &path)
{
   TFile f(path.c_str(), "RECREATE");
   TTree t("tree", "temperatures");
   TemperatureEntry e;
   BranchTemperature(t, e);
   for (int i = 0; i < 40; ++i) {
      std::snprintf(e.chamber, sizeof e.chamber, "%s", i % 2 ? "BOL" : "BML");
      e.stime = 1088640000 + 60 * i;
      for (int s = 0; s < 30; ++s)
         e.T[s] = i % 2 && s >= 15 ? quorvel::kMissingNumber : 18.0 + 0.01 * i + (i % 7 == 0 ? -20 : 0);
      t.Fill();
   }
   t.Write();
}

// The readings in a tree of other number types than the extraction's
// (single precision, 64-bit times, short flags), as a user's tool may write.
void WriteOtherTypes(const std::string &path, const std::vector<AlignmentEntry> &all)
{
   TFile f(path.c_str(), "RECREATE");
   TTree t("tree", "alignment");
   char name[50];
   Long64_t stime;
   Short_t anal, glob;
   Float_t q[4];
   t.Branch("name", name, "name/C");
   t.Branch("stime", &stime, "stime/L");
   t.Branch("anal_err", &anal, "anal_err/S");
   t.Branch("glob_err", &glob, "glob_err/S");
   const char *names[] = {"x", "y", "scale", "rotZ"};
   for (int i = 0; i < 4; ++i)
      t.Branch(names[i], &q[i], (std::string(names[i]) + "/F").c_str());
   for (const AlignmentEntry &e : all) {
      std::snprintf(name, sizeof name, "%s", e.name);
      stime = e.stime;
      anal = e.anal_err;
      glob = e.glob_err;
      const double v[] = {e.x - 4000.0, e.y, e.scale, e.rotZ};
      for (int i = 0; i < 4; ++i)
         q[i] = v[i];
      t.Fill();
   }
   t.Write();
}

std::string Csv(const quorvel::ChannelStatistics &s, const std::string &path)
{
   std::string why;
   EXPECT_TRUE(s.WriteCsvFile(path, &why)) << why;
   return ReadFile(path);
}

// The figures of a file by the tree reader of one file at a time.
quorvel::ChannelStatistics Filled(const std::string &path)
{
   TFile f(path.c_str());
   quorvel::ChannelStatistics s;
   EXPECT_TRUE(s.Fill(f.Get<TTree>("tree")));
   return s;
}

class Statistics : public ::testing::Test {
protected:
   static void SetUpTestSuite()
   {
      setenv("TZ", "UTC", 1);
      static TempDir dir;
      ASSERT_EQ(chdir(dir.Path().c_str()), 0);
      fAll = new std::vector<AlignmentEntry>(Readings());
      WriteAlignment("whole.root", *fAll, 0, kReadings);
      WriteTemperatures("temperatures.root");
      WriteOtherTypes("other_types.root", *fAll);
   }

   // The readings cut at the given entries into files cut/<name>_NN.root.
   static std::vector<std::string> Cut(const std::string &name, std::vector<int> cuts)
   {
      cuts.insert(cuts.begin(), 0);
      cuts.push_back(kReadings);
      std::vector<std::string> files;
      Shell("mkdir -p cut/" + name);
      for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
         char path[256];
         std::snprintf(path, sizeof path, "cut/%s/slice_%02zu.root", name.c_str(), i);
         WriteAlignment(path, *fAll, cuts[i], cuts[i + 1]);
         files.push_back(path);
      }
      return files;
   }

   static std::vector<AlignmentEntry> *fAll;
};

std::vector<AlignmentEntry> *Statistics::fAll = nullptr;

} // namespace

TEST_F(Statistics, OneFileGivesItsOwnFiguresToTheLastBit)
{
   for (const char *file : {"whole.root", "other_types.root", "temperatures.root"}) {
      SCOPED_TRACE(file);
      const std::string want = Csv(Filled(file), "filled.csv");
      for (unsigned threads : {0u, 1u}) {
         quorvel::StatisticsResult r = quorvel::Statistics({{file}, threads});
         ASSERT_TRUE(r) << r.Reason();
         EXPECT_EQ(Csv(r.Value(), "frame.csv"), want);
         EXPECT_EQ(r.Value().FormatTable(), Filled(file).FormatTable());
      }
   }
   // The temperature tree's absent sensors stay absent.
   EXPECT_NE(ReadFile("frame.csv").find("\nBOL,T15,20,0,,0,"), std::string::npos) << ReadFile("frame.csv");
}

TEST_F(Statistics, ManyFilesCombineToTheFiguresOfTheWhole)
{
   const quorvel::ChannelStatistics whole = Filled("whole.root");
   const struct {
      const char *name;
      std::vector<int> cuts;
   } splits[] = {
      {"halves", {kReadings / 2}},
      {"an_empty_file_between", {2500, 2500}},
      {"the_odd_channel_in_one_file", {kOddFrom, kOddTo}},
      {"single_readings_and_many_files", {1, 2, 3, 700, 1400, 2100, 2800, 3500, 4200, 4900, 5600, 5999}},
   };
   for (const auto &split : splits) {
      SCOPED_TRACE(split.name);
      const std::vector<std::string> files = Cut(split.name, split.cuts);
      quorvel::StatisticsResult r = quorvel::Statistics({files, 4});
      ASSERT_TRUE(r) << r.Reason();
      const quorvel::ChannelStatistics &got = r.Value();
      EXPECT_EQ(got.Entries(), kReadings);
      ASSERT_EQ(got.Rows().size(), whole.Rows().size());
      for (std::size_t i = 0; i < got.Rows().size(); ++i) {
         const quorvel::ChannelQuantity &a = got.Rows()[i], &b = whole.Rows()[i];
         SCOPED_TRACE(b.channel + " " + b.quantity);
         EXPECT_EQ(a.channel, b.channel);
         EXPECT_EQ(a.quantity, b.quantity);
         EXPECT_EQ(a.readings, b.readings);
         EXPECT_EQ(a.good, b.good);
         EXPECT_EQ(a.values, b.values);
         EXPECT_EQ(a.min, b.min);
         EXPECT_EQ(a.max, b.max);
         EXPECT_EQ(a.first, b.first);
         EXPECT_EQ(a.last, b.last);
         EXPECT_NEAR(a.mean, b.mean, 1e-13 * std::fabs(b.mean));
         EXPECT_NEAR(a.rms, b.rms, 1e-9 * b.rms);
      }
      // However the files fall on the threads, they combine in file order;
      // a directory of slices is its files in name order.
      const std::string csv = Csv(got, "many.csv");
      quorvel::StatisticsResult oneByOne = quorvel::Statistics({files, 1});
      quorvel::StatisticsResult directory = quorvel::Statistics({{std::string("cut/") + split.name}});
      ASSERT_TRUE(oneByOne && directory);
      EXPECT_EQ(Csv(oneByOne.Value(), "one.csv"), csv);
      EXPECT_EQ(Csv(directory.Value(), "dir.csv"), csv);
   }
}

TEST_F(Statistics, TheCommandTakesFilesAndDirectories)
{
   const std::vector<std::string> files = Cut("command", {1000, 3000});
   quorvel::StatisticsResult r = quorvel::Statistics({{"cut/command"}});
   ASSERT_TRUE(r) << r.Reason();
   std::string out;
   const std::string tools = "'" + BinaryDir() + "/bin/quorvel-tools' stats ";
   ASSERT_EQ(Shell(tools + files[0] + " cut/command/slice_01.root " + files[2] + " --csv cmd.csv --threads 2 </dev/null",
                   &out),
             0)
      << out;
   EXPECT_EQ(ReadFile("cmd.csv"), Csv(r.Value(), "api.csv"));
   EXPECT_EQ(out, r.Value().FormatTable() + "statistics of " + std::to_string(r.Value().Rows().size()) +
                     " channel quantities written to cmd.csv\n");
}

TEST_F(Statistics, RefusalsNameTheFileAndTheReason)
{
   Shell("mkdir -p empty_dir && printf 'not root' > text.root");
   {
      TFile f("other_tree.root", "RECREATE");
      TTree t("other", "");
      t.Write();
      TFile g("neither.root", "RECREATE");
      TTree n("tree", "");
      int v = 0;
      n.Branch("v", &v, "v/I");
      n.Write();
   }
   const struct {
      std::vector<std::string> files;
      const char *reason;
   } cases[] = {
      {{}, "no files named"},
      {{"whole.root", "missing.root"}, "missing.root is no readable file"},
      {{"empty_dir"}, "directory empty_dir holds no .root files"},
      {{"text.root"}, "text.root cannot be read as a ROOT file"},
      {{"other_tree.root"}, "other_tree.root holds no tree \"tree\""},
      {{"neither.root"}, "neither.root: tree tree is neither an alignment tree"},
      {{"whole.root", "temperatures.root"},
       "temperatures.root holds temperature readings, whole.root alignment readings: statistics combine trees of "
       "one kind"},
   };
   for (const auto &c : cases) {
      SCOPED_TRACE(c.reason);
      quorvel::StatisticsResult r = quorvel::Statistics({c.files});
      EXPECT_FALSE(r);
      EXPECT_NE(r.Reason().find(c.reason), std::string::npos) << r.Reason();
   }
}

TEST_F(Statistics, FrameShowsTextLeavesAsTexts)
{
   TFile f("whole.root");
   TTree *tree = f.Get<TTree>("tree");
   long long se234 = 0, odd = 0;
   for (const AlignmentEntry &e : *fAll) {
      se234 += std::string(e.name) == "SE_234";
      odd += std::string(e.name) == kOdd;
   }
   EXPECT_EQ(*quorvel::Frame(*tree).Filter("name == \"SE_234\"").Count(), se234);
   EXPECT_EQ(quorvel::Frame(*tree).GetColumnType("name"), "string");
   // Over files whose first holds only shorter names: the odd channel's
   // name is whole in the later ones.
   const std::vector<std::string> files = Cut("frame", {kOddFrom - 10});
   ROOT::RDF::RNode frame = quorvel::Frame({"cut/frame"});
   EXPECT_EQ(*frame.Filter("name == \"SE_234\"").Count(), se234);
   EXPECT_EQ(*frame.Filter([](const std::string &n) { return n == kOdd; }, {"name"}).Count(), odd);
   EXPECT_THROW(quorvel::Frame(std::vector<std::string>{}), std::invalid_argument);
   EXPECT_THROW(quorvel::Frame({"whole.root"}, "nosuch"), std::invalid_argument);
}
