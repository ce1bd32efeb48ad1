// Following a table while rows arrive: the library's updates and
// `./quorvel follow`, against the private server, which is stopped and
// started again on the way. The rows in the tree at the end are exactly the
// rows of the table: none twice, none lost.
#include "ChannelPlot.h"
#include "PanelTestSupport.h"
#include "Provenance.h"
#include "QuorvelSettings.h"
#include "QuorvelTest.h"
#include "TreeFollower.h"
#include "test_macro_screen.h"

#include "TDatime.h"
#include "TFile.h"
#include "TGButton.h"
#include "TImage.h"
#include "TLeaf.h"
#include "TSystem.h"
#include "TTree.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace quorvel_test;

namespace {

// The batch command and the panel are never given this name, so it has to be the table they select
// from by themselves.
const char *kTable = "data_tbl_onl_4_1";

std::string N(long long v)
{
   return std::to_string(v);
}

// The temperature table of data type 2, emptied.
// The lines of text under the frame of a plot in a PNG file, left of the
// frame's last tenth, where the axis's factor (x10^6) and a title pushed to
// the right end would stand: a calendar axis shows the day, the hour and
// its centred title; -1 when no frame is found.
int TextLinesUnderTheFrame(const std::string &png)
{
   std::unique_ptr<TImage> img(TImage::Open(png.c_str()));
   if (!img || !img->IsValid())
      return -1;
   const UInt_t *argb = img->GetArgbArray();
   const int w = img->GetWidth(), h = img->GetHeight();
   auto dark = [&](int x, int y) {
      const UInt_t c = argb[y * w + x];
      return ((c >> 16) & 0xff) < 128 && ((c >> 8) & 0xff) < 128 && (c & 0xff) < 128;
   };
   // The frame's bottom: the lowest row dark over more than half the width.
   int bottom = -1, left = w, right = -1;
   for (int y = h - 1; y >= 0 && bottom < 0; --y) {
      int n = 0, x0 = w, x1 = -1;
      for (int x = 0; x < w; ++x)
         if (dark(x, y)) {
            ++n;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
         }
      if (n > w / 2) {
         bottom = y;
         left = x0;
         right = x1;
      }
   }
   if (bottom < 0)
      return -1;
   const int end = right - (right - left) / 10;
   int lines = 0;
   bool inLine = false;
   for (int y = bottom + 2; y < h; ++y) {
      bool ink = false;
      for (int x = left + 1; x < end && !ink; ++x)
         ink = dark(x, y);
      lines += ink && !inLine;
      inLine = ink;
   }
   return lines;
}

// The temperature table of data type 2, emptied.
void FreshTable()
{
   ASSERT_EQ(Database().Exec("CREATE DATABASE IF NOT EXISTS cosmics; USE cosmics; DROP TABLE IF EXISTS " +
                             std::string(kTable) + "; CREATE TABLE " + kTable +
                             " (since_t BIGINT UNSIGNED, till_t BIGINT UNSIGNED, chamber VARCHAR(50), seqnr INT,"
                             " stime INT, T00 DOUBLE)"),
             0);
}

// Rows of chamber `ch` with the given reading times.
void Insert(const std::string &ch, const std::vector<long long> &times)
{
   // The counter runs on through all tests of the process and is not reset by FreshTable, so rows
   // with the same chamber and time still differ. The first test relies on starting at 1: its row
   // before the window is number 5.
   static int seqnr = 0;
   std::string sql = "INSERT INTO " + std::string(kTable) + " VALUES ";
   for (std::size_t i = 0; i < times.size(); ++i) {
      ++seqnr;
      sql += (i ? "," : "") + std::string("(1,2,'") + ch + "'," + N(seqnr) + "," + N(times[i]) + "," +
             N(20 + seqnr % 7) + ")";
   }
   ASSERT_EQ(Database().Exec(sql, "cosmics"), 0);
}

// "chamber seqnr stime" of every row of the table, sorted.
std::vector<std::string> ServerRows()
{
   return Lines(Database().Query(
      "SELECT CONCAT(chamber, ' ', seqnr, ' ', stime) FROM " + std::string(kTable) + " ORDER BY 1", "cosmics"));
}

// Gives the same text per row as ServerRows, so the two lists can be compared directly. Sorting
// makes the order of arrival irrelevant, while a row taken twice stays in the list twice and
// breaks the equality.
std::vector<std::string> TreeRows(TTree *t)
{
   std::vector<std::string> rows;
   for (Long64_t e = 0; e < t->GetEntries(); ++e) {
      t->GetEntry(e);
      rows.push_back(std::string(static_cast<const char *>(t->GetLeaf("chamber")->GetValuePointer())) + " " +
                     N(static_cast<long long>(t->GetLeaf("seqnr")->GetValue())) + " " +
                     N(static_cast<long long>(t->GetLeaf("stime")->GetValue())));
   }
   std::sort(rows.begin(), rows.end());
   return rows;
}

// A panel with the temperatures of the hour before end extracted.
std::unique_ptr<panel_test::ScriptedPanel> ExtractedLastHour(long long end)
{
   auto p = panel_test::NewPanel();
   TDatime from(static_cast<UInt_t>(end - 3600)), to(static_cast<UInt_t>(end));
   p->fEntry21->SetTime(from.GetHour(), from.GetMinute(), 0);
   p->fEntry22->SetDate(from.GetYear(), from.GetMonth(), from.GetDay());
   p->fEntry23->SetTime(to.GetHour(), to.GetMinute(), 0);
   p->fEntry24->SetDate(to.GetYear(), to.GetMonth(), to.GetDay());
   panel_test::Choose(*p, PannelQuorvel::kIdRadioTSensors);
   panel_test::Press(*p, PannelQuorvel::kIdExtract);
   return p;
}

class Follow : public ::testing::Test {
protected:
   static void SetUpTestSuite()
   {
      // The panel is set by clock time and the rows by Unix time; a fixed zone keeps the two in
      // step.
      setenv("TZ", "UTC", 1);
      tzset();
      panel_test::WorkDir();
      UseDatabaseSettings();
      setenv("QUORVEL_FOLLOW_SECONDS", "1", 1);
      QuorvelSettings::Reload();
   }
};

} // namespace

TEST_F(Follow, UpdatesAppendEveryNewRowOnceAndAFailureKeepsTheTree)
{
   FreshTable();
   const long long now = std::time(nullptr);
   // The newest second, now - 100, holds two rows, one here and one of Ch2. A third is added to
   // that second after the first look, so a follower that goes by time alone would either miss it
   // or take the first two again.
   Insert("Ch1", {now - 300, now - 200, now - 100});
   Insert("Ch2", {now - 100});
   Insert("Ch3", {now - 5000}); // before the window

   quorvel::ProvenanceRecord source = quorvel::NewProvenanceRecord("extraction");
   quorvel::SetExtractionSource(source, 2, 2, "", "cosmics", kTable, "");
   source.fields = "*";
   quorvel::TreeFollower follower;
   quorvel::FollowUpdate first = follower.Start(source, now - 3600, now);
   ASSERT_TRUE(first.tree) << first.problem;
   EXPECT_EQ(first.added, 4);

   // A row of the newest second that came after the last look (the two of
   // that second already there are not taken again), a later row; then
   // nothing new.
   Insert("Ch3", {now - 100, now - 50});
   quorvel::FollowUpdate second = follower.Update(first.tree.get(), now + 10);
   ASSERT_TRUE(second.tree) << second.problem;
   EXPECT_EQ(second.added, 2);
   EXPECT_EQ(first.tree->GetEntries(), 4); // the tree it was given is untouched
   // An update without new rows still returns a tree, and that tree is the base of the updates
   // below.
   quorvel::FollowUpdate idle = follower.Update(second.tree.get(), now + 20);
   ASSERT_TRUE(idle.tree) << idle.problem;
   EXPECT_EQ(idle.added, 0);

   quorvel::ProvenanceRecord r;
   ASSERT_TRUE(quorvel::ReadProvenance(idle.tree.get(), &r));
   EXPECT_EQ(r.startUnix, now - 3600);
   // The end is exclusive: the last look was asked for now + 20, and the bound is one second later
   // so that rows of that second itself are included.
   EXPECT_EQ(r.endUnix, now + 21);
   // Four rows from the start, two from the second update and none from the idle one.
   EXPECT_EQ(r.entries, 6);
   EXPECT_NE(r.query.find("stime<" + N(now + 21)), std::string::npos) << r.query;

   // The server gone: no tree, and the next update after its return has all.
   Insert("Ch1", {now + 15});
   MariaDB &db = Database();
   const int port = db.port;
   db.Stop();
   {
      Capture quiet(2);
      quorvel::FollowUpdate down = follower.Update(idle.tree.get(), now + 30);
      quiet.Stop();
      EXPECT_FALSE(down.tree);
      EXPECT_NE(down.problem.find("the tree is kept as it was"), std::string::npos) << down.problem;
   }
   db.Start();
   // Nothing sets the connection settings again after the restart, so the follower can only
   // reconnect if the server returns on its old port.
   ASSERT_EQ(db.port, port);
   Insert("Ch2", {now + 25});
   quorvel::FollowUpdate back = follower.Update(idle.tree.get(), now + 40);
   ASSERT_TRUE(back.tree) << back.problem;
   // The row of now + 15 lies before the end of the idle update but was inserted after it, so the
   // next look may not simply begin where the last one ended.
   EXPECT_EQ(back.added, 2);
   std::vector<std::string> want = ServerRows();
   // Takes out the one row that lies before the window. The space after the 5 keeps the prefix
   // from matching numbers such as 50.
   want.erase(std::remove_if(want.begin(), want.end(), [](const std::string &s) { return s.rfind("Ch3 5 ", 0) == 0; }),
              want.end());
   EXPECT_EQ(TreeRows(back.tree.get()), want);
}

TEST_F(Follow, BatchFollowRewritesThePngAndTheTreeAcrossAServerRestart)
{
   FreshTable();
   const long long now = std::time(nullptr);
   Insert("Ch1", {now - 120, now - 60});
   const std::string cmd = "'" + BinaryDir() + "/bin/quorvel-tools' follow --type 2 --select T00:stime --png live.png" +
                           " --save live.root --seconds 1 --hours 1";
   std::string pid;
   ASSERT_EQ(Shell(cmd + " > follow.log 2>&1 </dev/null & echo $!", &pid), 0);
   const int follower = std::atoi(pid.c_str());
   ASSERT_GT(follower, 0);
   auto entries = [] {
      if (!FileExists("live.root"))
         return std::vector<std::string>{};
      TDirectory::TContext ctx;
      TFile f("live.root");
      TTree *t = f.IsZombie() ? nullptr : f.Get<TTree>("tree");
      return t ? TreeRows(t) : std::vector<std::string>{};
   };
   // Waits until the tree file holds the table's rows (at most 60 s).
   auto caughtUp = [&] {
      const std::vector<std::string> want = ServerRows();
      for (int i = 0; i < 600; ++i) {
         if (entries() == want)
            return true;
         std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      return false;
   };
   EXPECT_TRUE(caughtUp()) << ReadFile("follow.log");
   Insert("Ch2", {now - 60, now - 30});
   Insert("Ch1", {std::time(nullptr)});
   EXPECT_TRUE(caughtUp()) << ReadFile("follow.log");

   MariaDB &db = Database();
   db.Stop();
   for (int i = 0; i < 100 && ReadFile("follow.log").find("update failed") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
   db.Start();
   Insert("Ch3", {std::time(nullptr), std::time(nullptr)});
   EXPECT_TRUE(caughtUp()) << ReadFile("follow.log");
   kill(follower, SIGTERM);
   std::this_thread::sleep_for(std::chrono::milliseconds(300));

   const std::string log = ReadFile("follow.log");
   EXPECT_NE(log.find("update failed: "), std::string::npos) << log;
   EXPECT_NE(log.find("; next try in 1 s\n"), std::string::npos) << log;
   EXPECT_NE(log.find(" updated: 2 new rows, 2 entries\n"), std::string::npos) << log;
   // The picture shows the points: far more than one colour.
   std::string colours;
   ASSERT_EQ(Shell("identify -format '%k' live.png", &colours), 0);
   EXPECT_GT(std::atoi(colours.c_str()), 2) << colours;
   // Drawn as " Plot " draws it: the time axis in dates over hours, titled
   // under them, not in a count of seconds.
   EXPECT_EQ(TextLinesUnderTheFrame("live.png"), 3);
   std::string stray;
   Shell("ls | grep -c saving", &stray);
   EXPECT_EQ(std::atoi(stray.c_str()), 0) << "work files left behind";
}

TEST_F(Follow, PanelFollowsTheCurrentTreeRedrawsThePlotAndRetriesAfterAFailure)
{
   FreshTable();
   const long long start = std::time(nullptr);
   Insert("Ch1", {start - 600, start - 300});
   auto p = ExtractedLastHour(start);
   ASSERT_NE(p->CurrentTree, nullptr);
   ASSERT_EQ(p->CurrentTree->GetEntries(), 2);
   p->fTextEntry31->SetText("T00:stime");
   panel_test::Press(*p, PannelQuorvel::kIdPlot);

   // Runs the panel's events until its status line says `what` (at most
   // rounds / 20 s).
   auto waitFor = [&p](const std::string &what, int rounds = 400) {
      for (int i = 0; i < rounds; ++i) {
         Capture quiet(1);
         ProcessEvents(5);
         quiet.Stop();
         if (p->StatusText().find(what) != std::string::npos)
            return true;
      }
      return false;
   };
   Capture drawing(2);
   auto *browser = new ChannelPlot(p->CurrentTree, gClient->GetRoot(), 400, 300);
   drawing.Stop();
   p->fFollowCheck->SetState(kButtonDown);
   panel_test::Send(*p, MK_MSG(kC_COMMAND, kCM_CHECKBUTTON), PannelQuorvel::kIdFollow);
   EXPECT_NE(p->StatusText().find("Follow is on"), std::string::npos) << p->StatusText();
   Insert("Ch2", {std::time(nullptr) - 1, std::time(nullptr) - 1});
   ASSERT_TRUE(waitFor("2 new rows, 4 entries")) << p->StatusText();
   EXPECT_EQ(p->CurrentTree->GetSelectedRows(), 4); // the plot is of the updated tree
   EXPECT_EQ(browser->GetTree(), p->CurrentTree);   // and so is the open browser
   EXPECT_NE(p->StatusText().find("Follow, last update "), std::string::npos);

   MariaDB &db = Database();
   db.Stop();
   ASSERT_TRUE(waitFor("; next try in 1 s")) << p->StatusText();
   ASSERT_NE(p->CurrentTree, nullptr);
   EXPECT_EQ(p->CurrentTree->GetEntries(), 4);
   db.Start();
   Insert("Ch3", {std::time(nullptr)});
   ASSERT_TRUE(waitFor("1 new rows, 5 entries")) << p->StatusText();
   EXPECT_EQ(TreeRows(p->CurrentTree), ServerRows());

   p->fFollowCheck->SetState(kButtonUp);
   panel_test::Send(*p, MK_MSG(kC_COMMAND, kCM_CHECKBUTTON), PannelQuorvel::kIdFollow);
   EXPECT_EQ(p->StatusText(), "Follow is off");
   Insert("Ch3", {std::time(nullptr)});
   EXPECT_FALSE(waitFor("new rows, 6 entries", 60)); // three ticks' time
   browser->CloseWindow();
}

TEST_F(Follow, BatchFollowExitsWithAFailureWhenAnOutputWasNotWritten)
{
   FreshTable();
   Insert("Ch1", {std::time(nullptr) - 60});
   panel_test::WorkDir();
   Shell("rm -rf outputs && mkdir -p outputs/picture.png");
   const struct {
      const char *png, *save;
      int status;
      std::vector<std::string> lines; // on standard error
   } cases[] = {
      {"outputs/one.png", "outputs/one.root", 0, {}},
      {"outputs/picture.png", "outputs/missing/one.root", 1,
       {"quorvel follow: the PNG file outputs/picture.png was not written: ",
        "quorvel follow: the tree file outputs/missing/one.root was not written: "}},
   };
   for (const auto &c : cases) {
      SCOPED_TRACE(c.png);
      const std::string cmd = "'" + BinaryDir() + "/bin/quorvel-tools' follow --type 2 --select T00:stime --png " +
                              c.png + " --save " + c.save + " --ticks 1 --hours 1 2>follow.err >follow.out </dev/null";
      EXPECT_EQ(Shell(cmd), c.status) << ReadFile("follow.out") << ReadFile("follow.err");
      const std::string err = ReadFile("follow.err");
      for (const std::string &line : c.lines)
         EXPECT_NE(err.find(line), std::string::npos) << err;
      if (c.status == 0) {
         EXPECT_TRUE(FileExists(c.png));
         EXPECT_TRUE(FileExists(c.save));
      }
   }
   // The reasons are the causes, not a repetition of what failed.
   const std::string err = ReadFile("follow.err");
   EXPECT_NE(err.find("picture.png was not written: outputs/picture.png is not a regular file"), std::string::npos)
      << err;
   EXPECT_NE(err.find("No such file or directory"), std::string::npos) << err;
}

// An update that comes due while a macro pages through the current tree
// waits until the run ends: the run draws every page from the tree it began
// with, the status line says why nothing changed, and the first tick after
// the run brings the tree up to date.
TEST_F(Follow, UpdatesWaitWhileAMacroPagesThroughTheTree)
{
   FreshTable();
   const long long start = std::time(nullptr);
   Insert("Ch1", {start - 600, start - 300});
   auto p = ExtractedLastHour(start);
   ASSERT_NE(p->CurrentTree, nullptr);
   p->fFollowCheck->SetState(kButtonDown);
   panel_test::Send(*p, MK_MSG(kC_COMMAND, kCM_CHECKBUTTON), PannelQuorvel::kIdFollow);
   Insert("Ch2", {std::time(nullptr) - 1});

   TTree *plotted = p->CurrentTree;
   bool kept = true;
   std::string during;
   {
      macro_screen::StdinPipe in;
      // At every wait, two ticks' time with the session's events going on.
      macro_screen::OnEachWait each(in, [&](int wait) {
         for (int i = 0; i < 250 && wait <= 2; ++i) {
            gSystem->ProcessEvents();
            gSystem->Sleep(10);
         }
         kept = kept && p->CurrentTree == plotted;
         if (wait == 1)
            during = p->StatusText();
         return false;
      });
      Capture noise(2);
      const std::string out = panel_test::Press(*p, PannelQuorvel::kIdPlotPS);
      noise.Stop();
      EXPECT_EQ(each.Waits(), 22);
      EXPECT_NE(out.find("Histograms saved into "), std::string::npos) << out;
   }
   EXPECT_TRUE(kept) << "the tree was replaced under the run";
   EXPECT_NE(during.find("a macro is running; the update waits until it ends"), std::string::npos) << during;
   for (int i = 0; i < 400 && p->StatusText().find("1 new rows, 3 entries") == std::string::npos; ++i) {
      Capture quiet(1);
      ProcessEvents(5);
   }
   EXPECT_NE(p->StatusText().find("1 new rows, 3 entries"), std::string::npos) << p->StatusText();
   p->fFollowCheck->SetState(kButtonUp);
   panel_test::Send(*p, MK_MSG(kC_COMMAND, kCM_CHECKBUTTON), PannelQuorvel::kIdFollow);
}
