// quorvel::Merge and `./quorvel merge`, the merge without a panel, on small
// real input files: the numbers it gives agree with the files it writes, the
// pages go to a PDF off screen without a wait, and refused inputs leave every
// file as it was.
#include "Macro.h"
#include "MacroWait.h"
#include "Merge.h"
#include "Provenance.h"
#include "QuorvelSettings.h"
#include "QuorvelTest.h"
#include "test_merge_fixtures.h"

#include "TCanvas.h"
#include "TFile.h"
#include "TImage.h"
#include "TROOT.h"
#include "TTree.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace quorvel_test;

namespace {

// Eight hours of the five in-plane groups read every ten minutes, and the
// chambers' temperatures as often.
void WriteInputs(const std::string &alignment, const std::string &temperature)
{
   const int day = 1088676000; // 2004-07-01 12:00 in Amsterdam: chambers 8 7 6 48 2
   std::vector<AlignRow> rows;
   std::vector<TempRow> temps;
   for (int hour = 0; hour < 8; ++hour)
      for (const AlignRow &r : FiveGroups(day + 3600 * hour))
         rows.push_back(r);
   for (int t = 0; t < 8 * 6; ++t)
      for (int c = 0; c < 5; ++c)
         temps.push_back({"Ch" + std::to_string(c), day + 600 * t - 20, t, 18.0 + 0.01 * t});
   WriteAlignment(rows, alignment);
   WriteTemperature(temps, temperature);
}

class AppMerge : public ::testing::Test {
protected:
   static void SetUpTestSuite()
   {
      setenv("TZ", "Europe/Amsterdam", 1);
      tzset();
      static TempDir dir;
      fWork = new std::string(dir.Path());
      ASSERT_EQ(chdir(fWork->c_str()), 0);
      Shell("mkdir -p plots inputs");
      setenv("QUORVELPATH", fWork->c_str(), 1);
      unsetenv("QUORVEL_REPORTS");
      QuorvelSettings::Reload();
      WriteInputs("inputs/align.root", "inputs/temp.root");
   }
   static std::string Work(const std::string &name) { return *fWork + "/" + name; }
   static std::string *fWork;
};
std::string *AppMerge::fWork = nullptr;

// Mean and RMS of a quantity over the entries the pages select for a
// sensor, read back from the merged file.
struct Figures {
   double mean, rms;
   long n;
};
Figures FromMergedFile(TTree &t, const std::string &sensor, const std::string &quantity)
{
   char name[50];
   int anal = 0, glob = 0;
   double rotZ = 0, chis = 0, v = 0;
   t.SetBranchAddress("name", name);
   t.SetBranchAddress("anal_err", &anal);
   t.SetBranchAddress("glob_err", &glob);
   t.SetBranchAddress("rotZ", &rotZ);
   t.SetBranchAddress("chis", &chis);
   t.SetBranchAddress(quantity.c_str(), &v);
   std::vector<double> values;
   for (Long64_t i = 0; i < t.GetEntries(); ++i) {
      t.GetEntry(i);
      if (sensor == name && anal == 0 && glob == 0 && rotZ < 0.707 && rotZ > -0.707 && chis > -9999)
         values.push_back(v);
   }
   t.ResetBranchAddresses();
   double sum = 0, sq = 0;
   for (double x : values)
      sum += x;
   const double mean = values.empty() ? 0 : sum / values.size();
   for (double x : values)
      sq += (x - mean) * (x - mean);
   return {mean, values.empty() ? 0 : std::sqrt(sq / values.size()), long(values.size())};
}

// Pixels of the markers' blue on each page of a PDF, rendered at 40 dpi.
std::vector<long> BluePerPage(const std::string &pdf, const std::string &prefix)
{
   std::vector<long> pages;
   for (int page = 1;; ++page) {
      const std::string n = std::to_string(page), png = prefix + n;
      if (Shell("pdftoppm -q -r 40 -png -f " + n + " -l " + n + " -singlefile '" + pdf + "' '" + png +
                "' 2>/dev/null") != 0)
         break;
      std::unique_ptr<TImage> img(TImage::Open((png + ".png").c_str()));
      if (!img || !img->IsValid())
         break;
      const UInt_t *argb = img->GetArgbArray();
      long blue = 0;
      for (UInt_t k = 0; k < img->GetWidth() * img->GetHeight(); ++k) {
         const int r = (argb[k] >> 16) & 0xff, g = (argb[k] >> 8) & 0xff, b = argb[k] & 0xff;
         blue += b > 150 && r < 100 && g < 100;
      }
      pages.push_back(blue);
   }
   return pages;
}

int PdfPages(const std::string &pdf)
{
   std::string info;
   Shell("pdfinfo '" + pdf + "' 2>/dev/null | sed -n 's/^Pages: *//p'", &info);
   return std::atoi(info.c_str());
}

} // namespace

// What the call gives is what the files hold: dcs.root in the directory
// asked for, with the inputs named in its record; the torque table with the
// averages of "torqrotz" and "torqy"; the five pages in the PDF, drawn with
// their points; nothing on screen, no wait, nothing where the panel writes.
TEST_F(AppMerge, NumbersAgreeWithTheFilesAndPagesGoToThePdf)
{
   const int canvases = gROOT->GetListOfCanvases()->GetSize();
   const int waits = quorvel::MacroWait::Count();
   Capture out(1);
   quorvel::MergeOutcome r =
      quorvel::Merge({Work("inputs/align.root"), Work("inputs/temp.root"), Work("out"), Work("out/pages.pdf")});
   const std::string printed = out.Stop();
   ASSERT_TRUE(r) << r.Reason() << printed;
   const quorvel::MergedFiles &m = r.Value();
   EXPECT_EQ(quorvel::MacroWait::Count(), waits);
   EXPECT_EQ(gROOT->GetListOfCanvases()->GetSize(), canvases);
   EXPECT_FALSE(FileExists(Work("dcs.root")));
   std::string plots;
   Shell("ls '" + Work("plots") + "'", &plots);
   EXPECT_EQ(plots, "");
   // The lines the panel's merge prints, in its order.
   EXPECT_LT(printed.find(" ntolvens "), printed.find(" For BOL chamber ")) << printed;
   EXPECT_LT(printed.rfind("   etorqrz= "), printed.find(" writing all file now \n")) << printed;

   EXPECT_EQ(m.mergedFile, Work("out/dcs.root"));
   EXPECT_EQ(m.pagesFile, Work("out/pages.pdf"));
   EXPECT_EQ(m.notice, "");
   ASSERT_EQ(m.averages.size(), 20u);

   TFile f(m.mergedFile.c_str());
   TTree *t = f.Get<TTree>("tree");
   ASSERT_NE(t, nullptr);
   TFile in(Work("inputs/align.root").c_str());
   EXPECT_EQ(t->GetEntries(), in.Get<TTree>("tree")->GetEntries());
   quorvel::ProvenanceRecord record;
   ASSERT_TRUE(quorvel::ReadProvenance(t, &record));
   EXPECT_EQ(record.kind, "merge");
   ASSERT_EQ(record.inputs.size(), 2u);
   std::ostringstream names;
   for (const auto &input : record.inputs)
      names << input.file << "\n";
   EXPECT_EQ(names.str(), Work("inputs/align.root") + "\n" + Work("inputs/temp.root") + "\n");

   std::map<int, std::vector<double>> torque; // bolnr: the four numbers of its line
   bool spread = false;
   for (const quorvel::MergeAverage &a : m.averages) {
      SCOPED_TRACE(a.sensor + " " + a.quantity);
      EXPECT_EQ(a.sensor, "ChP" + std::to_string(a.position) + "_Inp1");
      const Figures want = FromMergedFile(*t, a.sensor, a.quantity);
      EXPECT_GT(want.n, 0);
      EXPECT_NEAR(a.mean, want.mean, 1e-9 * (1 + std::fabs(want.mean)));
      EXPECT_NEAR(a.rms, want.rms, 1e-9 * (1 + want.rms));
      spread |= a.rms > 0;
      if (a.quantity == "torqrotz" || a.quantity == "torqy") {
         torque[a.bolnr].push_back(a.mean);
         torque[a.bolnr].push_back(a.rms);
      }
   }
   EXPECT_TRUE(spread) << "the readings vary";

   ASSERT_EQ(m.torqueFile.rfind(Work("out/torq_"), 0), 0u) << m.torqueFile;
   std::istringstream lines(ReadFile(m.torqueFile));
   std::string header;
   std::getline(lines, header);
   EXPECT_EQ(header, "BOLNR   Torq_rotz   RMSTorq_rotz    TorqDy   RMSTorqy ");
   int rows = 0;
   for (int bolnr; lines >> bolnr; ++rows) {
      std::vector<double> v(4);
      for (double &x : v)
         lines >> x;
      ASSERT_EQ(torque.count(bolnr), 1u) << bolnr;
      for (int k = 0; k < 4; ++k)
         EXPECT_NEAR(v[k], torque[bolnr][k], 1e-5 * (1e-6 + std::fabs(torque[bolnr][k]))) << bolnr << " " << k;
   }
   EXPECT_EQ(rows, 5);

   ASSERT_EQ(PdfPages(m.pagesFile), 5);
   const std::vector<long> blue = BluePerPage(m.pagesFile, Work("out/page"));
   ASSERT_EQ(blue.size(), 5u);
   for (size_t p = 0; p < blue.size(); ++p)
      EXPECT_GT(blue[p], 200) << "page " << p + 1 << " shows no points";
}

// Without an output directory the files go where the panel's merge writes
// them, from the panel's copies; without a PDF there are no pages.
TEST_F(AppMerge, DefaultsAreThePanelsFiles)
{
   ASSERT_EQ(Shell("cp inputs/align.root tolven.root && cp inputs/temp.root tempa.root"), 0);
   Capture out(1);
   quorvel::MergeOutcome r = quorvel::Merge({});
   out.Stop();
   ASSERT_TRUE(r) << r.Reason();
   EXPECT_EQ(r.Value().mergedFile, "dcs.root");
   EXPECT_EQ(r.Value().pagesFile, "");
   EXPECT_EQ(r.Value().torqueFile.rfind(Work("plots/torq_"), 0), 0u) << r.Value().torqueFile;
   EXPECT_TRUE(FileExists(Work("dcs.root")));
   EXPECT_TRUE(FileExists(r.Value().torqueFile));
   std::string eps;
   Shell("ls '" + Work("plots") + "' | grep -v '^torq_'", &eps);
   EXPECT_EQ(eps, "");
   Shell("rm -f dcs.root tolven.root tempa.root plots/*");
}

// Pages made for a PDF leave the panel's "DEFORM" canvas showing its last
// page: its histograms have the same names as theirs.
TEST_F(AppMerge, PdfPagesLeaveThePagesOnScreen)
{
   ASSERT_EQ(Shell("cp inputs/align.root tolven.root && cp inputs/temp.root tempa.root"), 0);
   Macro panelMacros;
   Capture out(1);
   panelMacros.MergeTolvenTempa(); // no terminal: the waits return at once
   TCanvas *deform = panelMacros.Canv;
   ASSERT_NE(deform, nullptr);
   TObject *shown = deform->GetPad(1)->GetListOfPrimitives()->FindObject("htorqrz");
   ASSERT_NE(shown, nullptr);
   TObject *listed = gROOT->GetList()->FindObject("htorqrz");
   ASSERT_NE(listed, nullptr);
   quorvel::MergeOutcome r = quorvel::Merge({"tolven.root", "tempa.root", Work("beside"), Work("beside/pages.pdf")});
   out.Stop();
   ASSERT_TRUE(r) << r.Reason();
   EXPECT_EQ(gROOT->GetListOfCanvases()->FindObject("DEFORM"), deform);
   EXPECT_EQ(deform->GetPad(1)->GetListOfPrimitives()->FindObject("htorqrz"), shown);
   EXPECT_EQ(gROOT->GetList()->FindObject("htorqrz"), listed);
   Shell("rm -f dcs.root tolven.root tempa.root plots/*");
}

// A refused merge says why in the merge's own words and writes nothing.
TEST_F(AppMerge, RefusalsWriteNothing)
{
   ASSERT_TRUE(WriteFile(Work("in-the-way"), "a file\n"));
   ASSERT_EQ(Shell("cp inputs/align.root inputs/align-copy.root"), 0);
   {
      TFile treeless(Work("inputs/treeless.root").c_str(), "recreate");
   }
   const std::string a = Work("inputs/align.root"), t = Work("inputs/temp.root"), out = Work("refused");
   const struct {
      const char *what;
      quorvel::MergeRequest request;
      std::string reason;
   } cases[] = {
      {"no alignment file",
       {Work("inputs/none.root"), t, out},
       "alignment file " + Work("inputs/none.root") + " not found; nothing merged"},
      {"no temperature file", {a, Work("inputs/none.root"), out}, "temperature file " + Work("inputs/none.root")},
      {"files the wrong way round",
       {t, a, out},
       "the tree in " + t +
          " is no alignment tree as the extraction writes it (it has no leaf \"name\"); nothing merged"},
      {"temperature file of alignments",
       {a, Work("inputs/align-copy.root"), out},
       "the tree in " + Work("inputs/align-copy.root") + " is no temperature tree"},
      {"one file for both", {a, a, out}, "the alignment and the temperature file are both " + a + "; nothing merged"},
      {"no tree", {Work("inputs/treeless.root"), t, out}, "no tree \"tree\" in " + Work("inputs/treeless.root")},
      {"output is a file", {a, t, Work("in-the-way")}, Work("in-the-way") + " is not a directory; nothing merged"},
      {"output cannot be made",
       {a, t, Work("in-the-way/sub")},
       "cannot create the directory " + Work("in-the-way/sub")},
      {"pages where a directory is", {a, t, out, Work("inputs")}, Work("inputs") + " is not a regular file"},
   };
   for (const auto &c : cases) {
      SCOPED_TRACE(c.what);
      Capture quiet(1);
      quorvel::MergeOutcome r = quorvel::Merge(c.request);
      quiet.Stop();
      ASSERT_FALSE(r);
      EXPECT_NE(r.Reason().find(c.reason), std::string::npos) << r.Reason();
      std::string listing;
      Shell("ls '" + out + "' 2>/dev/null; ls '" + Work("plots") + "'; ls dcs.root 2>/dev/null", &listing);
      EXPECT_EQ(listing, "");
   }
   EXPECT_EQ(ReadFile(Work("in-the-way")), "a file\n");
}

// The batch command prints where the files went and the same averages, and
// fails with the reason.
TEST_F(AppMerge, Command)
{
   const std::string tools = "'" + BinaryDir() + "/bin/quorvel-tools' merge ";
   std::string text;
   ASSERT_EQ(Shell(tools + "inputs/align.root inputs/temp.root --out cmd --pdf cmd/deform.pdf 2>&1 </dev/null", &text),
             0)
      << text;
   EXPECT_NE(text.find("merged tree: cmd/dcs.root\ntorque table: cmd/torq_"), std::string::npos) << text;
   EXPECT_NE(text.find("\npages: cmd/deform.pdf\n"), std::string::npos) << text;
   EXPECT_EQ(PdfPages(Work("cmd/deform.pdf")), 5);

   Capture quiet(1);
   quorvel::MergeOutcome r = quorvel::Merge({"inputs/align.root", "inputs/temp.root", "api"});
   quiet.Stop();
   ASSERT_TRUE(r) << r.Reason();
   const std::size_t table = text.find("position bolnr sensor     quantity");
   ASSERT_NE(table, std::string::npos) << text;
   std::istringstream rows(text.substr(text.find('\n', table) + 1));
   for (const quorvel::MergeAverage &a : r.Value().averages) {
      int position = -1, bolnr = -1;
      std::string sensor, quantity;
      double mean = 0, rms = 0;
      rows >> position >> bolnr >> sensor >> quantity >> mean >> rms;
      EXPECT_EQ(position, a.position);
      EXPECT_EQ(bolnr, a.bolnr);
      EXPECT_EQ(sensor, a.sensor);
      EXPECT_EQ(quantity, a.quantity);
      EXPECT_NEAR(mean, a.mean, 1e-5 * (1e-6 + std::fabs(a.mean))) << a.sensor << " " << a.quantity;
      EXPECT_NEAR(rms, a.rms, 1e-5 * (1e-6 + a.rms)) << a.sensor << " " << a.quantity;
   }

   std::string err;
   EXPECT_EQ(Shell(tools + "inputs/none.root inputs/temp.root --out cmd 2>&1 >/dev/null </dev/null", &err), 1) << err;
   EXPECT_NE(err.find("quorvel merge: alignment file inputs/none.root not found; nothing merged\n"), std::string::npos)
      << err;
   EXPECT_EQ(Shell(tools + "inputs/align.root 2>&1 </dev/null", &err), 2) << err;
   EXPECT_NE(err.find("usage: quorvel merge ALIGNMENT.root TEMPERATURE.root"), std::string::npos) << err;
}
