#include "TolvenTempaMerge.h"

#include "Macro.h"
#include "MacroWait.h"
#include "QuorvelProgress.h"
#include "QuorvelSettings.h"
#include "qreco.h"
#include "tempa.h"
#include "tolven.h"
#include "tolvenreco.h"

#include "TCanvas.h"
#include "TDatime.h"
#include "TDirectory.h"
#include "TError.h"
#include "TFile.h"
#include "TH1.h"
#include "TPostScript.h"
#include "TROOT.h"
#include "TString.h"
#include "TStyle.h"
#include "TSystem.h"
#include "TTree.h"
#include "TVirtualPad.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <utility>

namespace quorvel_merge {

TemperatureMatcher::TemperatureMatcher(std::vector<int> time, std::vector<int> position, int window)
   : fTime(std::move(time)), fPosition(std::move(position)), fWindow(window)
{
   fPosition.resize(fTime.size(), -1);
   for (size_t e = 0; e < fTime.size(); ++e) {
      if (e > 0 && fTime[e] < fTime[e - 1])
         fOrdered = false;
      if (fPosition[e] >= 0 && fPosition[e] <= 4)
         fByPosition[fPosition[e]].push_back(int(e));
   }
}

int TemperatureMatcher::Match(int t, int p, int *distance)
{
   *distance = int(fWindow);
   if (fOrdered && !fForceWalk)
      return Search(t, p, distance);
   return Walk(t, p, distance);
}

// Entry by entry: the scan stops after the first entry (of any position) at
// or beyond t + window; the entry it starts from is tested before it is read.
int TemperatureMatcher::Walk(long long t, int p, int *distance)
{
   const int m = int(fTime.size());
   int best = -1;
   long long bestDistance = fWindow;
   int e = fStart;
   int last = fStart;   // the entry read last
   if (p >= 0) {
      while (e < m && fTime[last] < t + fWindow) {
         last = e;
         if (fPosition[e] == p) {
            if (fTime[e] < t - fWindow)
               fStart = e;
            const long long d = std::llabs(fTime[e] - t);
            if (d < bestDistance) {
               best = e;
               bestDistance = d;
            }
         }
         ++e;
      }
   }
   if (e >= m - 1)
      fStart = 0;
   *distance = int(bestDistance);
   return best;
}

// The same result for time-ordered entries, found by binary search.
int TemperatureMatcher::Search(long long t, int p, int *distance)
{
   const int m = int(fTime.size());
   const int j = fStart;
   if (m == 0 || p < 0 || fTime[j] >= t + fWindow) {
      // No entry is looked at; the scan ends where it started.
      if (j >= m - 1)
         fStart = 0;
      return -1;
   }
   // The scan reads entries j .. stop, stop being the first entry at or
   // beyond t + window; that entry can neither match nor move the start.
   const int stop = int(std::lower_bound(fTime.begin() + j, fTime.end(), t + fWindow) - fTime.begin());
   const int end = stop < m ? stop + 1 : m;

   if (p > 4) {   // no temperature entry has such a position
      if (end >= m - 1)
         fStart = 0;
      return -1;
   }
   const std::vector<int> &list = fByPosition[p];
   auto a = std::lower_bound(list.begin(), list.end(), j);
   auto b = std::lower_bound(a, list.end(), stop);
   auto byTime = [this](int idx, long long value) { return fTime[idx] < value; };

   // Start index: the last same-position entry older than t - window.
   auto u = std::lower_bound(a, b, t - fWindow, byTime);
   int newStart = u != a ? *(u - 1) : j;

   // Closest entry, the earliest one on equal distance.
   int best = -1;
   long long bestDistance = fWindow;
   auto v = std::lower_bound(a, b, t, byTime);   // first with time >= t
   if (v != a) {
      const int before = fTime[*(v - 1)];
      const long long d = t - before;
      if (d < bestDistance) {
         best = *std::lower_bound(a, v, (long long)before, byTime);
         bestDistance = d;
      }
   }
   if (v != b) {
      const long long d = fTime[*v] - t;
      if (d < bestDistance) {
         best = *v;
         bestDistance = d;
      }
   }
   fStart = end >= m - 1 ? 0 : newStart;
   *distance = int(bestDistance);
   return best;
}

} // namespace quorvel_merge

namespace {

using quorvel_merge::TemperatureMatcher;

enum Kind { kSlotLong, kSlotInt, kSlotDouble, kSlotText };

struct Field {
   char name[20];
   char type[10];
   char leaf[32];
   Kind kind;
   ULong64_t l;
   Int_t i;
   Double_t d;
   char c[50];
};

// Branches of the merged tree, in creation order ("dtime" comes after them).
const char *const kLayout[][2] = {
   {"since_t", "l"},  {"till_t", "l"},    {"name", "C50"},    {"chanid", "I"},   {"seqnr", "I"},
   {"glob_err", "I"}, {"anal_err", "I"},  {"stime", "I"},     {"ctime", "C50"},  {"x", "D"},
   {"y", "D"},        {"scale", "D"},     {"rotZ", "D"},      {"x_err", "D"},    {"y_err", "D"},
   {"scale_err", "D"}, {"rotZ_err", "D"}, {"chapos", "I"},    {"bolnr", "I"},    {"expx", "D"},
   {"sagy", "D"},     {"sagz", "D"},      {"rotxHV", "D"},    {"rotxRO", "D"},   {"rotyHV", "D"},
   {"rotyRO", "D"},   {"texpHV", "D"},    {"texpRO", "D"},    {"sagHV", "D"},    {"sagLS", "D"},
   {"sagRO", "D"},    {"chis", "D"},      {"torqrotz", "D"},  {"sagmsk", "D"},   {"sagccd", "D"},
   {"saglen", "D"},   {"chasag", "D"},    {"chasagz", "D"},   {"temmsk", "D"},   {"temccd", "D"},
   {"roxlen", "D"},   {"torqy", "D"},     {"Tsince_t", "l"},  {"Ttill_t", "l"},  {"chamber", "C50"},
   {"Tseqnr", "I"},   {"Tstime", "I"},    {"T00", "D"},       {"T01", "D"},      {"T02", "D"},
   {"T03", "D"},      {"T04", "D"},       {"T05", "D"},       {"T06", "D"},      {"T07", "D"},
   {"T08", "D"},      {"T09", "D"},       {"T10", "D"},       {"T11", "D"},      {"T12", "D"},
   {"T13", "D"},      {"T14", "D"},       {"T15", "D"},       {"T16", "D"},      {"T17", "D"},
};
constexpr int kNumFields = sizeof(kLayout) / sizeof(kLayout[0]);
static_assert(kNumFields == 65, "42 alignment and 23 temperature fields");
constexpr int kFirstReco = 19;     // expx .. sagRO: r[0..11]
constexpr int kChis = 31;
constexpr int kFirstSys = 32;      // torqrotz .. torqy
constexpr int kFirstTemp = 42;
constexpr int kFirstT = 47;

Double_t tempa::*const kTemperatures[18] = {
   &tempa::T00, &tempa::T01, &tempa::T02, &tempa::T03, &tempa::T04, &tempa::T05,
   &tempa::T06, &tempa::T07, &tempa::T08, &tempa::T09, &tempa::T10, &tempa::T11,
   &tempa::T12, &tempa::T13, &tempa::T14, &tempa::T15, &tempa::T16, &tempa::T17,
};

// First blank-delimited word of a text of at most size bytes into a field
// buffer; a text without a word leaves the buffer as it was.
void CopyWord(char *dest, const char *src, size_t size)
{
   size_t k = 0;
   while (k < size && src[k] && std::isspace((unsigned char)src[k]))
      ++k;
   if (k >= size || !src[k])
      return;
   size_t n = 0;
   while (k < size && src[k] && !std::isspace((unsigned char)src[k]) && n < 49)
      dest[n++] = src[k++];
   dest[n] = '\0';
}

int ChamberPosition(const char *chamber, size_t size)
{
   static const char *const names[5] = {"Ch0", "Ch1", "Ch2", "Ch3", "Ch4"};
   for (int c = 0; c < 5; ++c)
      if (strncmp(chamber, names[c], size) == 0 && strnlen(chamber, size) == 3)
         return c;
   return -1;
}

bool IsGroupStart(int chanid)
{
   static const int starts[] = {2001, 2005, 2009, 2013, 2017, 2021, 2022, 2023, 2024};
   return std::find(std::begin(starts), std::end(starts), chanid) != std::end(starts);
}

// Values of one alignment entry, kept while the group step reads the others.
struct AlignmentEntry {
   ULong64_t since_t, till_t;
   char name[sizeof(tolven::name)], ctime[sizeof(tolven::ctime)];
   Int_t chanid, seqnr, glob_err, anal_err, stime, chapos, bolnr;
   Double_t x, y, scale, rotZ, x_err, y_err, scale_err, rotZ_err;

   void Take(const tolven &t)
   {
      since_t = t.since_t;
      till_t = t.till_t;
      memcpy(name, t.name, sizeof name);
      memcpy(ctime, t.ctime, sizeof ctime);
      chanid = t.chanid;
      seqnr = t.seqnr;
      glob_err = t.glob_err;
      anal_err = t.anal_err;
      stime = t.stime;
      chapos = t.chapos;
      bolnr = t.bolnr;
      x = t.x;
      y = t.y;
      scale = t.scale;
      rotZ = t.rotZ;
      x_err = t.x_err;
      y_err = t.y_err;
      scale_err = t.scale_err;
      rotZ_err = t.rotZ_err;
   }
};

// The alignment entries around the current one, each read from the tree
// once. The group step looks up to twelve entries ahead, and the entry loop
// comes back to every one of them; reading through the reader each time cost
// three quarters of a read more per entry.
class AlignmentWindow {
public:
   AlignmentWindow(tolven &reader, int n) : fReader(reader), fN(n) { std::fill(fIndex, fIndex + kSize, -1); }

   // Entry k, or null outside the tree. Loading an entry beyond the end
   // changes nothing in the reader, so a group reaching past the end would
   // see its previous channel again and fail its test: null says the same.
   const AlignmentEntry *At(int k)
   {
      if (k < 0 || k >= fN)
         return nullptr;
      const int slot = k % kSize;
      if (fIndex[slot] != k) {
         fReader.GetEntry(k);
         fSlot[slot].Take(fReader);
         fIndex[slot] = k;
      }
      return &fSlot[slot];
   }

private:
   static constexpr int kSize = 16;   // more than the 13 entries k .. k + 12
   tolven &fReader;
   int fN;
   AlignmentEntry fSlot[kSize];
   int fIndex[kSize];
};

int LocalTime(int yy, int mm, int dd, int hh, int mi, int ss)
{
   TDatime d(yy, mm, dd, hh, mi, ss);
   return int(d.Convert());
}

// The readers report a missing file in the framework's words; the merge says
// once, in its own, that it has nothing to work on.
template <class Reader>
std::unique_ptr<Reader> OpenReader(const char *file, const char *what)
{
   if (gSystem->AccessPathName(file, kReadPermission)) {
      printf("Macro::MergeTolvenTempa(): %s file %s not found in the current directory; nothing merged\n", what,
             file);
      return nullptr;
   }
   std::unique_ptr<Reader> reader(new Reader(0));
   if (!reader->fChain) {
      printf("Macro::MergeTolvenTempa(): no tree \"tree\" in %s; nothing merged\n", file);
      return nullptr;
   }
   if (!reader->BranchesFit()) {
      printf("Macro::MergeTolvenTempa(): the tree in %s has a branch of another shape; nothing merged\n", file);
      return nullptr;
   }
   return reader;
}

void PrintProductionRow(qreco &q, int stime)
{
   printf("%d %d %d %d %d\n", q.Chamber_Production_Number(0, stime), q.Chamber_Production_Number(1, stime),
          q.Chamber_Production_Number(2, stime), q.Chamber_Production_Number(3, stime),
          q.Chamber_Production_Number(4, stime));
}

int ProductionSum(qreco &q, int stime)
{
   int sum = 0;
   for (int c = 0; c < 5; ++c)
      sum += q.Chamber_Production_Number(c, stime);
   return sum;
}

struct DeformPad {
   const char *expression;
   const char *histogram;
   const char *label;
};

const DeformPad kPads[10] = {
   {"torqrotz:(stime-%d)/(24*3600.)>>htorqrz", "htorqrz", "Torque Rotz"},
   {"torqy:(stime-%d)/(24*3600.)>>htorqy", "htorqy", "Torque y"},
   {"chasag:(stime-%d)/(24*3600.)>>hchasag", "hchasag", "chasag y"},
   {"chasagz:(stime-%d)/(24*3600.)>>hchasagz", "hchasagz", "chasag zglo"},
   {"sagmsk:(stime-%d)/(24*3600.) >> hsagmsk", "hsagmsk", "sagmsk"},
   {"sagccd:(stime-%d)/(24*3600.) >> hsagccd", "hsagccd", "sagccd"},
   {"saglen:(stime-%d)/(24*3600.) >> hsaglen", "hsaglen", "saglen"},
   {"temmsk:(stime-%d)/(24*3600.) >> htemmsk", "htemmsk", "temmsk"},
   {"temccd:(stime-%d)/(24*3600.) >> htemccd", "htemccd", "temccd"},
   {"roxlen:(stime-%d)/(24*3600.) >> hroxlen", "hroxlen", "roxlen"},
};

// Mean and RMS of the vertical axis over the entries the last TTree::Draw
// selected. The histogram on the pad is no help here: a two-variable draw
// shows its points as a graph over an empty frame histogram of that name,
// and a histogram whose values are all equal loses them to its overflow.
struct Spread {
   double mean = 0.0, rms = 0.0;
};

Spread DrawnSpread(TTree *tree)
{
   Spread s;
   const Long64_t n = tree->GetSelectedRows();
   const double *v = tree->GetV1();
   if (n <= 0 || !v)
      return s;
   double sum = 0;
   for (Long64_t i = 0; i < n; ++i)
      sum += v[i];
   s.mean = sum / n;
   double sq = 0;
   for (Long64_t i = 0; i < n; ++i)
      sq += (v[i] - s.mean) * (v[i] - s.mean);
   s.rms = std::sqrt(sq / n);
   return s;
}

// TTree::Draw into a name reuses a histogram of that name already in memory
// and then draws it as a plain histogram instead of the marker plot; the one
// drawn on the pad is only a frame, the filled one stays in the directory.
void DeleteNamed(const char *name)
{
   while (auto *h = dynamic_cast<TH1 *>(gDirectory->GetList()->FindObject(name)))
      delete h;
}

// The summary pages draw, for each chamber position, the entries of its first
// in-plane sensor: a thirty-sixth of the merged tree each. Drawing them from
// the merged tree meant fifty passes over every entry, each reading and
// inflating its baskets again. Instead the entry loop copies the entries of
// those five sensors, with the fifteen fields the pages use, into small
// in-memory trees bound to the same value slots; the draws there select the
// same entries in the same order and make the same histograms and graphs.
class PageTrees {
public:
   explicit PageTrees(std::vector<Field> &fields)
   {
      static const char *const used[] = {"name",    "stime",   "anal_err", "glob_err", "rotZ",
                                         "torqrotz", "torqy",  "chasag",   "chasagz",  "sagmsk",
                                         "sagccd",  "saglen",  "temmsk",   "temccd",   "roxlen"};
      const Int_t ignoreLevel = gErrorIgnoreLevel;   // the "C50" descriptor, as for the merged tree
      gErrorIgnoreLevel = std::max(ignoreLevel, Int_t(kError));
      for (int page = 0; page < 5; ++page) {
         fName[page] = Macro::GetSensorName(4 * page);
         // No directory: the tree and its baskets stay in memory and are
         // never written to "dcs.root".
         fTree[page] = new TTree("tree", "MySql plot", 99, nullptr);
         for (const char *u : used)
            for (int f = 0; f < kNumFields; ++f) {
               Field &fd = fields[f];
               if (strcmp(fd.name, u) != 0)
                  continue;
               void *address = fd.kind == kSlotInt ? (void *)&fd.i : fd.kind == kSlotDouble ? (void *)&fd.d
                                                                                           : (void *)fd.c;
               fTree[page]->Branch(fd.name, address, fd.leaf, 32000);
            }
      }
      gErrorIgnoreLevel = ignoreLevel;
      fNameSlot = fields[2].c;
   }
   ~PageTrees()
   {
      for (TTree *t : fTree)
         delete t;
   }
   PageTrees(const PageTrees &) = delete;
   PageTrees &operator=(const PageTrees &) = delete;

   // After the merged tree's Fill: the same values, if the entry is one of
   // the five sensors (the name as the merged tree holds it).
   void Fill()
   {
      for (int page = 0; page < 5; ++page)
         if (strcmp(fNameSlot, fName[page]) == 0) {
            fTree[page]->Fill();
            return;
         }
   }
   // The tree of sensor number k (0, 4, 8, 12, 16).
   TTree *ForSensor(int k) const { return fTree[k / 4]; }

private:
   TTree *fTree[5] = {};
   const char *fName[5] = {};
   const char *fNameSlot = nullptr;
};

// Makes sure plots/ exists: the PostScript writer and the torque file would
// otherwise fail without a word.
void PreparePlotsDirectory()
{
   const std::string dir = QuorvelSettings::WorkPath("plots");
   if (gSystem->AccessPathName(dir.c_str())) {
      if (gSystem->mkdir(dir.c_str(), kTRUE) == 0)
         printf("Macro::MergeTolvenTempa(): created the directory %s\n", dir.c_str());
      else
         printf("Macro::MergeTolvenTempa(): cannot create the directory %s; no torque and PostScript file\n",
                dir.c_str());
   }
}

// The deformation summary: one page per chamber position, the averages on
// standard output and one torque-file line per position.
void DrawDeformation(TTree *tree, const PageTrees &pages, TCanvas *&canv, int t0, int productionTime, qreco &q)
{
   const char *cut = "anal_err==0 && glob_err==0 && rotZ<0.707 && rotZ>-0.707";
   int P[5];
   for (int c = 0; c < 5; ++c)
      P[c] = q.Chamber_Production_Number(c, productionTime);

   PreparePlotsDirectory();
   const TString torqName = TString::Format("%s/plots/torq_%d_%d_%d_%d_%d.dat", QuorvelSettings::Path(), P[0], P[1],
                                            P[2], P[3], P[4]);
   std::ofstream torq(torqName.Data(), std::ios::out | std::ios::trunc);
   torq << "BOLNR   Torq_rotz   RMSTorq_rotz    TorqDy   RMSTorqy " << std::endl;

   const TString psName = TString::Format("%s/plots/deform_%d_%d_%d_%d_%d.eps", QuorvelSettings::Path(), P[0], P[1],
                                          P[2], P[3], P[4]);
   TPostScript ps(psName.Data(), 111);
   ps.Range(16, 24);

   // The histograms live in memory, not in "dcs.root": the last page must
   // stay on the canvas after the file is closed.
   TDirectory::TContext inMemory(gROOT);

   canv = new TCanvas("DEFORM", "DEFORM INPLANE", 0, 0, 1000, 1000);
   canv->Divide(2, 5, 0.01, 0.01, 0);
   // The marker attributes are saved with the merged tree; the draws take
   // them from the page trees. Every selected value of a draw is kept,
   // however many entries pass.
   tree->SetMarkerStyle(8);
   tree->SetMarkerColor(4);
   for (int k = 0; k < 20; k += 4) {
      TTree *page = pages.ForSensor(k);
      page->SetEstimate(page->GetEntries() + 1);
      page->SetMarkerStyle(8);
      page->SetMarkerColor(4);
   }
   gStyle->SetTitleSize(0.05, "t");
   ps.NewPage();

   for (int k = 0; k < 20; k += 4) {
      int c = 0, isys = 0;
      Macro::get_chamsys(k, c, isys);
      const int bolnr = q.Chamber_Production_Number(c, productionTime);
      const TString timeTitle = TString::Format("time(days) for BOL %d ", bolnr);
      const TString selection = TString::Format("name==\"%s\" && %s", Macro::GetSensorName(k), cut);
      TTree *sensorTree = pages.ForSensor(k);

      TH1 *h[10] = {};
      Spread spread[4];
      for (int pad = 0; pad < 10; ++pad) {
         canv->cd(pad + 1);
         if (pad == 0)
            canv->SetTitle("is this seen? 1 ");
         // A draw that selects nothing leaves the pad as it was: clear it so
         // that no earlier chamber shows on this chamber's page.
         gPad->Clear();
         DeleteNamed(kPads[pad].histogram);
         sensorTree->Draw(TString::Format(kPads[pad].expression, t0), selection, "");
         if (pad < 4)
            spread[pad] = DrawnSpread(sensorTree);
         h[pad] = dynamic_cast<TH1 *>(gPad->GetPrimitive(kPads[pad].histogram));
         if (pad == 0)
            canv->SetTitle("is this seen? 2 ");
         if (h[pad]) {
            h[pad]->SetXTitle(timeTitle);
            h[pad]->SetYTitle(kPads[pad].label);
         }
      }

      printf(" For BOL chamber %d\n", bolnr);
      printf("%s torqrz= %g torqy= %g chasag= %g chasagz= %g\n", Macro::GetSensorName(k), spread[0].mean,
             spread[1].mean, spread[2].mean, spread[3].mean);
      printf("   etorqrz= %g etorqy= %g echasag= %g echasagz= %g\n", spread[0].rms, spread[1].rms, spread[2].rms,
             spread[3].rms);
      torq << bolnr << " " << spread[0].mean << " " << spread[0].rms << " " << spread[1].mean << " "
           << spread[1].rms << std::endl;

      canv->Update();
      ps.NewPage();
      if (c <= 3)
         for (int pad = 0; pad < 10; ++pad) {
            delete h[pad];
            DeleteNamed(kPads[pad].histogram);
         }
      MacroWait::Key();   // at end of input this returns at once
   }
   ps.Close();
   torq.close();
}

} // namespace

void RunTolvenTempaMerge(TCanvas *&canv)
{
   const int t0 = LocalTime(2004, 4, 1, 0, 0, 0);
   const int window = LocalTime(2004, 4, 1, 1, 0, 0) - t0;

   printf("\n");
   std::unique_ptr<tolven> align = OpenReader<tolven>("tolven.root", "alignment");
   if (!align)
      return;
   std::unique_ptr<tempa> temp = OpenReader<tempa>("tempa.root", "temperature");
   if (!temp)
      return;
   const int n = int(align->fChain->GetEntries());
   printf(" ntolvens %d\n", n);
   const int m = int(temp->fChain->GetEntries());
   printf(" ntemps %d\n", m);
   if (n <= 0) {
      printf("Macro::MergeTolvenTempa(): the alignment tree in tolven.root is empty; nothing merged\n");
      return;
   }

   // The field table and the merged tree.
   std::vector<Field> fields(80);
   Double_t dtime = -9999.0;
   for (int f = 0; f < kNumFields; ++f) {
      Field &fd = fields[f];
      snprintf(fd.name, sizeof fd.name, "%s", kLayout[f][0]);
      snprintf(fd.type, sizeof fd.type, "%s", kLayout[f][1]);
      snprintf(fd.leaf, sizeof fd.leaf, "%s/%s", fd.name, fd.type);
      fd.kind = fd.type[0] == 'l' ? kSlotLong : fd.type[0] == 'I' ? kSlotInt : fd.type[0] == 'D' ? kSlotDouble : kSlotText;
   }

   TFile *file = new TFile("dcs.root", "recreate", "", 1);
   TTree *tree = new TTree("tree", "MySql plot", 99, file);
   // The text fields keep the "C50" descriptor of the extraction layouts;
   // the framework reads only the type letter and warns about the rest.
   const Int_t ignoreLevel = gErrorIgnoreLevel;
   gErrorIgnoreLevel = std::max(ignoreLevel, Int_t(kError));
   for (int f = 0; f < kNumFields; ++f) {
      Field &fd = fields[f];
      void *address = fd.kind == kSlotLong ? (void *)&fd.l : fd.kind == kSlotInt ? (void *)&fd.i
                                                      : fd.kind == kSlotDouble ? (void *)&fd.d : (void *)fd.c;
      tree->Branch(fd.name, address, fd.leaf, 32000);
   }
   gErrorIgnoreLevel = ignoreLevel;
   tree->Branch("dtime", &dtime, "dtime/D", 32000);

   for (int f = 0; f < kNumFields; ++f) {
      fields[f].l = ULong64_t(-9999LL);
      fields[f].i = -9999;
      fields[f].d = -9999.0;
      fields[f].c[0] = '\0';
   }

   PageTrees pages(fields);

   // Read the times and positions of the temperature entries once.
   std::vector<int> ttime(m), tpos(m);
   for (int e = 0; e < m; ++e) {
      temp->GetEntry(e);
      ttime[e] = temp->stime;
      tpos[e] = ChamberPosition(temp->chamber, sizeof temp->chamber);
   }
   TemperatureMatcher matcher(std::move(ttime), std::move(tpos), window);
   int loadedTemp = m > 0 ? m - 1 : -1;

   qreco q;
   tolvenreco reco;

   // Chamber check: the same five chambers at the start, middle and end.
   {
      align->GetEntry(0);   // so that a one-entry tree compares the entry with itself
      int times[3];
      const int probes[3] = {1, n / 2, n - 1};
      for (int i = 0; i < 3; ++i) {
         align->GetEntry(probes[i]);
         times[i] = align->stime;
      }
      const int s1 = ProductionSum(q, times[0]), s2 = ProductionSum(q, times[1]), s3 = ProductionSum(q, times[2]);
      if (s1 != s2 || s2 != s3) {
         printf("=============================================\n");
         printf("===========FATAL---------====================\n");
         printf("Set with different BOL number over time \n");
         for (int i = 0; i < 3; ++i)
            PrintProductionRow(q, times[i]);
         printf("===========FATAL---------====================\n");
         printf("=============================================\n");
      }
   }

   int productionTime = 0;
   AlignmentEntry cur;
   double input[16];
   float fx[4], fy[4], fscale[4], frot[4];
   double r[16], s[16];
   double chi2;

   auto storeGroupValues = [&](int i, const AlignmentEntry &t) {
      input[i] = t.y;
      input[4 + i] = t.x;
      input[8 + i] = t.scale;
      input[12 + i] = t.rotZ;
      fx[i] = t.x;
      fy[i] = t.y;
      fscale[i] = t.scale;
      frot[i] = t.rotZ;
   };

   AlignmentWindow entries(*align, n);
   QuorvelProgress progress("Merging alignment with temperatures", n);
   for (int k = 0; k < n; ++k) {
      progress.Tick();
      cur = *entries.At(k);
      if (k <= n / 2.0)
         productionTime = cur.stime;
      std::fill(r, r + 16, -1.0);
      std::fill(s, s + 16, -1.0);
      chi2 = -9999.0;

      const int F = cur.chanid;
      if (IsGroupStart(F)) {
         const bool vertical = F > 2020;
         const int idMdt = vertical ? 200 : cur.bolnr;
         const int step = vertical ? 4 : 1;
         bool good = true;
         storeGroupValues(0, cur);
         for (int i = 1; i < 4 && good; ++i) {
            const AlignmentEntry *e = entries.At(k + step * i);
            if (!e || e->chanid != F + step * i)
               good = false;
            else
               storeGroupValues(i, *e);
         }
         if (!good && vertical) {
            // Some set-ups store the vertical channels one after the other.
            good = true;
            for (int i = 0; i < 4 && good; ++i) {
               const AlignmentEntry *e = entries.At(k + i);
               if (!e || e->chanid != F + 4 * i)
                  good = false;
               else
                  storeGroupValues(i, *e);
            }
         }
         if (good) {
            reco.inplane_rec(idMdt, input, r, chi2);
            q.get_deform_sys(idMdt, fx, fy, fscale, frot, s);
         }
      }

      // Temperature match.
      const int t = cur.stime;
      const int p = cur.chapos;
      int distance = 0;
      const int best = matcher.Match(t, p, &distance);
      dtime = best >= 0 ? double(distance) : -9999.0;
      if (p >= 0 && best < 0) {
         printf(" NO TEMPERATURE for tolven time %d\n", t / 86400);
         printf("   bolnr= %d chapos=%d\n", cur.bolnr, p);
      }

      // Alignment part.
      fields[0].l = cur.since_t;
      fields[1].l = cur.till_t;
      CopyWord(fields[2].c, cur.name, sizeof cur.name);
      fields[3].i = cur.chanid;
      fields[4].i = cur.seqnr;
      fields[5].i = cur.glob_err;
      fields[6].i = cur.anal_err;
      fields[7].i = cur.stime;
      CopyWord(fields[8].c, cur.ctime, sizeof cur.ctime);
      fields[9].d = cur.x;
      fields[10].d = cur.y;
      fields[11].d = cur.scale;
      fields[12].d = cur.rotZ;
      fields[13].d = cur.x_err;
      fields[14].d = cur.y_err;
      fields[15].d = cur.scale_err;
      fields[16].d = cur.rotZ_err;
      fields[17].i = cur.chapos;
      fields[18].i = cur.bolnr;
      for (int i = 0; i < 12; ++i)
         fields[kFirstReco + i].d = r[i];
      fields[kChis].d = chi2;
      fields[kFirstSys].d = -s[0] / 2;
      for (int i = 1; i < 10; ++i)
         fields[kFirstSys + i].d = s[i];

      // Temperature part, from the matched entry.
      if (best >= 0) {
         if (best != loadedTemp) {
            temp->GetEntry(best);
            loadedTemp = best;
         }
         fields[kFirstTemp].l = temp->since_t;
         fields[kFirstTemp + 1].l = temp->till_t;
         CopyWord(fields[kFirstTemp + 2].c, temp->chamber, sizeof temp->chamber);
         fields[kFirstTemp + 3].i = temp->seqnr;
         fields[kFirstTemp + 4].i = temp->stime;
         for (int i = 0; i < 18; ++i)
            fields[kFirstT + i].d = (*temp).*kTemperatures[i];
      }
      tree->Fill();
      pages.Fill();
   }

   progress.Done();
   DrawDeformation(tree, pages, canv, t0, productionTime, q);

   tree->Print("");
   printf(" writing all file now \n");
   fflush(stdout);
   file->Write();
   delete file;
   printf("  now 1 \n");
   printf("  now 2 \n");
   fflush(stdout);
}
