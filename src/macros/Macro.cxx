#include "Macro.h"

#include "BranchShape.h"
#include "ChannelPlot.h"
#include "MacroWait.h"
#include "PlotTime.h"
#include "QuorvelSettings.h"
#include "TolvenTempaMerge.h"
#include "qreco.h"

#include "TBranch.h"
#include "TDirectory.h"
#include "TCanvas.h"
#include "TError.h"
#include "TGClient.h"
#include "TH1.h"
#include "TPostScript.h"
#include "TString.h"
#include "TStyle.h"
#include "TSystem.h"
#include "TTree.h"
#include "TVirtualPad.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

ClassImp(Macro);

namespace {

// Makes sure an output file can be written. A fresh working directory
// usually has no plots/ yet, so it is created; when that fails, or the file
// cannot be opened, the file is skipped with a message and the pages go to
// the screen only (the PostScript writer itself fails silently).
bool PrepareOutputFile(const std::string &file)
{
   TString dir = gSystem->GetDirName(file.c_str());
   FileStat_t st;
   if (gSystem->GetPathInfo(dir, st) != 0) {
      if (gSystem->mkdir(dir, kTRUE) != 0) {
         printf("Macro: cannot create the directory %s, %s is not written\n", dir.Data(), file.c_str());
         return false;
      }
      printf("Macro: created the directory %s\n", dir.Data());
   } else if (!R_ISDIR(st.fMode)) {
      printf("Macro: %s is not a directory, %s is not written\n", dir.Data(), file.c_str());
      return false;
   }
   FILE *probe = fopen(file.c_str(), "w");
   if (!probe) {
      printf("Macro: cannot write %s: %s\n", file.c_str(), strerror(errno));
      return false;
   }
   fclose(probe);
   return true;
}

// PostScript output of a page-by-page macro: portrait, 16 x 24 cm pages.
TPostScript *OpenPostScript(const std::string &file)
{
   if (!PrepareOutputFile(file))
      return nullptr;
   auto *ps = new TPostScript(file.c_str(), 111);
   ps->Range(16, 24);
   return ps;
}

void NewPage(TPostScript *ps)
{
   if (ps)
      ps->NewPage();
}

void ClosePostScript(TPostScript *&ps, const std::string &file)
{
   if (!ps)
      return;
   ps->Close();
   delete ps;
   ps = nullptr;
   printf("Histograms saved into %s\n", file.c_str());
}

// TTree::Draw over all entries with an empty option. The pad is cleared
// first: a draw that selects nothing leaves the pad untouched, and it would
// go on showing the previous chamber's points on this chamber's page.
void DrawInto(TCanvas *canv, int pad, TTree *tree, const TString &expr, const TString &sel)
{
   canv->cd(pad);
   gPad->Clear();
   tree->Draw(expr, sel, "", TTree::kMaxEntries, 0);
}

// The macros read "stime" into a variable of their own; the binding is
// undone before they return so the tree never writes into a dead frame.
class StimeBinding {
public:
   explicit StimeBinding(TTree *tree) : fTree(tree)
   {
      fBranch = tree->GetBranch("stime");
      if (fBranch)
         fBound = quorvel::BindScalarBranch(tree, "stime", &fStime, "Macro"); // an array would overrun fStime
      else
         tree->SetBranchAddress("stime", &fStime); // lets the framework report the missing branch
   }
   ~StimeBinding()
   {
      if (fBranch && fBound)
         fTree->ResetBranchAddress(fBranch);
   }
   // Reads entry i of the "stime" branch only (other branches may be bound
   // to memory of their own readers); a missing entry gives 0.
   int Read(Long64_t i)
   {
      if (!fBranch || !fBound || fBranch->GetEntry(i) <= 0)
         fStime = 0;
      return fStime;
   }
   int Value() const { return fStime; }

private:
   TTree *fTree;
   TBranch *fBranch = nullptr;
   bool fBound = false;
   Int_t fStime = 0;
};

// TTree::Draw into "name" reuses a histogram of that name already in the
// current directory and then draws it as a plain histogram instead of the
// marker plot; the histogram drawn on the pad is only a frame, the filled one
// stays in the directory. Removing both makes every position start afresh.
void DeleteHistogram(const char *name)
{
   if (!gDirectory || !gDirectory->GetList())
      return;
   while (auto *h = dynamic_cast<TH1 *>(gDirectory->GetList()->FindObject(name)))
      delete h;
}

bool HaveTree(TTree *tree, const char *method)
{
   if (tree)
      return true;
   ::Error(TString::Format("Macro::%s", method), "no current tree: run it through Plot() with a tree first");
   return false;
}

} // namespace

Macro::Macro(TGWindow *mother) : CurrentTree(nullptr), fMain(mother) {}

Macro::~Macro() {}

void Macro::Plot(TTree *current_tree, int datatype, int imacro)
{
   CurrentTree = current_tree;
   DataType = datatype;
   printf("DataType=%d imacro=%d\n", datatype, imacro);
   if (DataType < 0 || !CurrentTree) {
      printf("Macro::Plot(): Tree has not been charged right now.\n");
      return;
   }
   using Method = void (Macro::*)();
   static const Method kFamilies[9][6] = {
      {&Macro::DravonMacro1, &Macro::DravonMacro2, &Macro::DravonMacro3, &Macro::DravonMacro4,
       &Macro::DravonMacro5, &Macro::DravonMacro6},
      {&Macro::EndcapMacro1, &Macro::EndcapMacro2, &Macro::EndcapMacro3, &Macro::EndcapMacro4,
       &Macro::EndcapMacro5, &Macro::EndcapMacro6},
      {&Macro::TemperatureMacro1, &Macro::TemperatureMacro2, &Macro::TemperatureMacro3,
       &Macro::TemperatureMacro4, &Macro::TemperatureMacro5, &Macro::TemperatureMacro6},
      {&Macro::BSensorMacro1, &Macro::BSensorMacro2, &Macro::BSensorMacro3, &Macro::BSensorMacro4,
       &Macro::BSensorMacro5, &Macro::BSensorMacro6},
      {&Macro::IrvoMacro1, &Macro::IrvoMacro2, &Macro::IrvoMacro3, &Macro::IrvoMacro4, &Macro::IrvoMacro5,
       &Macro::IrvoMacro6},
      {&Macro::LorvexMacro1, &Macro::LorvexMacro2, &Macro::LorvexMacro3, &Macro::LorvexMacro4,
       &Macro::LorvexMacro5, &Macro::LorvexMacro6},
      {&Macro::RPCMacro1, &Macro::RPCMacro2, &Macro::RPCMacro3, &Macro::RPCMacro4, &Macro::RPCMacro5,
       &Macro::RPCMacro6},
      {&Macro::TGCMacro1, &Macro::TGCMacro2, &Macro::TGCMacro3, &Macro::TGCMacro4, &Macro::TGCMacro5,
       &Macro::TGCMacro6},
      {&Macro::CalibMacro1, &Macro::CalibMacro2, &Macro::CalibMacro3, &Macro::CalibMacro4,
       &Macro::CalibMacro5, &Macro::CalibMacro6},
   };
   if (DataType > 8 || imacro < 0 || imacro > 5)
      return;
   (this->*kFamilies[DataType][imacro])();
}

void Macro::MergeTolvenTempa()
{
   RunTolvenTempaMerge(Canv);
}

// ---------------------------------------------------------------------------
// Alignment family

void Macro::DravonMacro1()
{
   if (!HaveTree(CurrentTree, "DravonMacro1"))
      return;
   TTree *tree = CurrentTree;

   const int t0 = PlotTime::Origin(2004, 4, 1);
   printf(" t0 of 1 april 2004 %d\n", t0);

   qreco reco;
   StimeBinding stime(tree);
   const int n = static_cast<int>(tree->GetEntries());

   // The five chambers must stay the same over the whole span of the tree.
   const Long64_t probes[3] = {1, n / 2, n - 1};
   int numbers[3][5];
   int sums[3];
   for (int p = 0; p < 3; ++p) {
      const int t = stime.Read(probes[p]);
      sums[p] = 0;
      for (int c = 0; c < 5; ++c) {
         numbers[p][c] = reco.Chamber_Production_Number(c, t);
         sums[p] += numbers[p][c];
      }
   }
   if (sums[0] != sums[1] || sums[1] != sums[2]) {
      printf("=============================================\n");
      printf("===========FATAL---------====================\n");
      printf("Set with different BOL number over time \n");
      for (auto &row : numbers)
         printf("%d %d %d %d %d\n", row[0], row[1], row[2], row[3], row[4]);
      printf("===========FATAL---------====================\n");
      printf("=============================================\n");
   }

   const int first = stime.Read(1);
   printf(" check stime %d\n", first);
   if (first == 0)
      return;

   int P[5];
   for (int c = 0; c < 5; ++c)
      P[c] = reco.Chamber_Production_Number(c, first);
   const std::string file =
      QuorvelSettings::WorkPath(TString::Format("plots/tolven_%d_%d_%d_%d_%d.eps", P[0], P[1], P[2], P[3], P[4]).Data());
   printf(" BOLS %d %d %d %d %d\n", P[0], P[1], P[2], P[3], P[4]);

   TPostScript *ps = OpenPostScript(file);
   Canv = new TCanvas("Alignment", "Barrel Dravon Data", 0, 0, 1000, 1000);
   Canv->Divide(4, 4, 0.01, 0.01, 0);
   tree->SetMarkerStyle(8);
   tree->SetMarkerColor(4);
   const char *cut = "anal_err==0 && glob_err==0 && rotZ<0.707 && rotZ>-0.707";
   Canv->SetTitle("This is not seen");
   gStyle->SetTextSize(0.08);
   gStyle->SetTitleSize(0.08, "t");
   NewPage(ps);

   const std::string axis = PlotTime::Axis(t0);
   struct Quantity {
      const char *format; // expression with the place number m
      const char *hist;
      const char *ytitle;
   };
   const Quantity quantities[4] = {
      {"x:%s >> hx%d", "hx%d", "x (mm)"},
      {"y:%s >> hy%d ", "hy%d", "y (mm)"},
      {"scale:%s >> hs%d", "hs%d", "scale"},
      {"rotZ:%s>> hr%d ", "hr%d", "rotZ (urad)"},
   };

   for (int c = 0; c < 5; ++c) {
      // Left over from an earlier run, or filled by the previous position.
      for (int m = 1; m <= 4; ++m)
         for (const auto &q : quantities)
            DeleteHistogram(TString::Format(q.hist, m));
      std::vector<TH1 *> page;
      TString xtitle;
      for (int s = 0; s < 4; ++s) {
         const int k = 4 * c + s;
         const TString sel = TString::Format("name==\"%s\" && %s", GetSensorName(k), cut);
         int icham = 0, isys = 0;
         get_chamsys(k, icham, isys);
         if (isys == 0) {
            // The time of the last entry the previous position's drawings
            // read, or entry 1's for the first position.
            const int bolnr = reco.Chamber_Production_Number(icham, stime.Value());
            xtitle = TString::Format("time(days) for BOL %d ", bolnr);
         }
         const int m = isys + 1;
         for (int q = 0; q < 4; ++q) {
            const TString expr = TString::Format(quantities[q].format, axis.c_str(), m);
            DrawInto(Canv, 4 * isys + q + 1, tree, expr, sel);
            auto *h = dynamic_cast<TH1 *>(gPad->GetPrimitive(TString::Format(quantities[q].hist, m)));
            if (h) {
               h->SetXTitle(xtitle);
               h->SetYTitle(quantities[q].ytitle);
               page.push_back(h);
            }
         }
      }
      Canv->Update();
      NewPage(ps);
      if (c <= 3) {
         // The next position draws into new histograms of the same names.
         for (TH1 *h : page)
            delete h;
      }
      printf(" type a character please + return \n");
      MacroWait::Key();
   }

   ClosePostScript(ps, file);
   printf(" hallo at end of dravon macro \n");
}

void Macro::DravonMacro2()
{
   if (!HaveTree(CurrentTree, "DravonMacro2"))
      return;
   // The browser window deletes itself when the user closes it.
   new ChannelPlot(CurrentTree, gClient->GetRoot(), 200, 200);
}

void Macro::DravonMacro3() {}
void Macro::DravonMacro4() {}
void Macro::DravonMacro5() {}
void Macro::DravonMacro6() {}

// ---------------------------------------------------------------------------
// Temperature family

void Macro::TemperatureMacro1()
{
   if (!HaveTree(CurrentTree, "TemperatureMacro1"))
      return;
   TTree *tree = CurrentTree;
   const int t0 = PlotTime::Origin(2004, 6, 1);
   const std::string axis = PlotTime::Axis(t0);
   const std::string file = QuorvelSettings::WorkPath("plots/temperature_macro1.eps");

   TPostScript *ps = OpenPostScript(file);
   Canv = new TCanvas("Temperature", "Ostra MDT temperature", 0, 0, 1000, 1000);
   Canv->Divide(2, 5, 0.01, 0.01, 0);
   tree->SetMarkerStyle(8);

   for (int c = 0; c < 12; ++c) {
      tree->SetMarkerColor(c % 2 == 0 ? 2 : 6);
      const int ns = GetNumberTSensor(c);
      const char *name = GetChamberName(c);
      printf("chamber==%s Nb of sensors %2d\n", name, ns);

      NewPage(ps);
      for (int i = 0; i < 10; ++i)
         DrawInto(Canv, i + 1, tree, TString::Format("T0%1d:%s", i, axis.c_str()),
                  TString::Format("chamber==\"%s\" && T0%1d>0.5", name, i));
      Canv->Update();
      MacroWait::Key();

      if (ns > 10) {
         NewPage(ps);
         for (int i = 0; i < 10; ++i)
            DrawInto(Canv, i + 1, tree, TString::Format("T%2d:%s", i + 10, axis.c_str()),
                     TString::Format("chamber==\"%s\" && T%2d>0.5", name, i + 10));
         Canv->Update();
         MacroWait::Key();
      }
   }
   ClosePostScript(ps, file);
}

void Macro::TemperatureMacro2() {}

void Macro::TemperatureMacro3()
{
   if (!HaveTree(CurrentTree, "TemperatureMacro3"))
      return;
   TTree *tree = CurrentTree;
   printf(" macro 3 attempt by Kesp \n");
   const int t0 = PlotTime::Origin(2004, 4, 1);
   printf(" t0 of 1 april 2004 (-t0)/24/3600%d\n", t0);
   const std::string axis = PlotTime::Axis(t0);

   qreco reco;
   StimeBinding stime(tree);
   const int first = stime.Read(1);
   printf(" check stime %d\n", first);

   int P[5];
   for (int c = 0; c < 5; ++c)
      P[c] = reco.Chamber_Production_Number(c, first);
   const std::string file = QuorvelSettings::WorkPath(
      TString::Format("plots/temperature_%d_%d_%d_%d_%d.eps", P[0], P[1], P[2], P[3], P[4]).Data());

   TPostScript *ps = OpenPostScript(file);
   Canv = new TCanvas("Temperature", "Kolva Zentor temperature", 0, 0, 1000, 1000);
   Canv->Divide(3, 6, 0.01, 0.01, 0);
   tree->SetMarkerStyle(8);

   for (int c = 0; c < 5; ++c) {
      tree->SetMarkerColor(c % 2 == 0 ? 2 : 6);
      const char *name = GetChamberName(c);
      NewPage(ps);
      for (int i = 0; i < 18; ++i) {
         TString expr, sel;
         if (i <= 9) {
            expr = TString::Format("T0%1d:%s", i, axis.c_str());
            sel = TString::Format("chamber==\"%s\" && T0%1d>0.5", name, i);
         } else {
            expr = TString::Format("T%2d:%s", i, axis.c_str());
            sel = TString::Format("chamber==\"%s\" && T%2d>0.5", name, i);
         }
         DrawInto(Canv, i + 1, tree, expr, sel);
      }
      Canv->Update();
      printf(" Type a character please \n");
      MacroWait::Key();
   }
   ClosePostScript(ps, file);
   printf(" end of Macro3 \n");
}

void Macro::TemperatureMacro4() {}
void Macro::TemperatureMacro5() {}
void Macro::TemperatureMacro6() {}

// ---------------------------------------------------------------------------
// Magnetic-field family

void Macro::BSensorMacro1()
{
   if (!HaveTree(CurrentTree, "BSensorMacro1"))
      return;
   TTree *tree = CurrentTree;
   const int t0 = PlotTime::Origin(2004, 8, 1);
   const std::string axis = PlotTime::Axis(t0);
   const std::string file = QuorvelSettings::WorkPath("plots/bfields_macro1.eps");

   TPostScript *ps = OpenPostScript(file);
   Canv = new TCanvas("BField", "Ostra MDT B-Field", 0, 0, 1000, 1000);
   Canv->Divide(2, 2, 0.01, 0.01, 0);
   tree->SetMarkerStyle(8);

   const char *readings[4] = {"H1", "H2", "H3", "Tb"};
   for (int c = 0; c < 2; ++c) {
      for (int s = 0; s < 2; ++s) {
         tree->SetMarkerColor(c == 0 ? 2 : 6);
         const char *name = GetChamberName(c + 6);
         printf("chamber==%s    sensors %d\n", name, s);
         NewPage(ps);
         const TString sel = TString::Format("chamber==\"%s\" && sensor==%d", name, s);
         for (int r = 0; r < 4; ++r)
            DrawInto(Canv, r + 1, tree, TString::Format("%s:%s", readings[r], axis.c_str()), sel);
         Canv->Update();
      }
   }
   MacroWait::Key();
   ClosePostScript(ps, file);
}

void Macro::BSensorMacro2() {}
void Macro::BSensorMacro3() {}
void Macro::BSensorMacro4() {}
void Macro::BSensorMacro5() {}
void Macro::BSensorMacro6() {}

// ---------------------------------------------------------------------------
// Irvo reconstruction family

void Macro::IrvoMacro1()
{
   if (!HaveTree(CurrentTree, "IrvoMacro1"))
      return;
   TTree *tree = CurrentTree;
   const char *chambers[6] = {"bil1", "bil2", "bml1", "bml2", "bol1", "bol2"};
   const char *quantities[6] = {"x", "tx", "y", "ty", "z", "tz"};

   c1 = new TCanvas("c1", "Irvo", 300, 1, 1000, 800);
   c1->cd(0);
   c1->Divide(2, 3, 0.001, 0.001, 0);
   for (int e = 0; e < 6; ++e) {
      for (int q = 0; q < 6; ++q) {
         c1->cd(q + 1);
         gPad->Clear();
         tree->Draw(TString::Format("%s_%s:date", quantities[q], chambers[e]));
      }
      c1->Update();
      printf("Plot %d %s", e, chambers[e]);
      MacroWait::Key();
   }
   const std::string file = QuorvelSettings::IrvoPlotFile();
   if (PrepareOutputFile(file))
      c1->Print(file.c_str(), "ps");
}

void Macro::IrvoMacro2() {}
void Macro::IrvoMacro3() {}
void Macro::IrvoMacro4() {}
void Macro::IrvoMacro5() {}
void Macro::IrvoMacro6() {}

// ---------------------------------------------------------------------------
// Families without working macros yet

#define QUORVEL_EMPTY_FAMILY(F)                                                                       \
   void Macro::F##1() {}                                                                              \
   void Macro::F##2() {}                                                                              \
   void Macro::F##3() {}                                                                              \
   void Macro::F##4() {}                                                                              \
   void Macro::F##5() {}                                                                              \
   void Macro::F##6() {}
QUORVEL_EMPTY_FAMILY(EndcapMacro)
QUORVEL_EMPTY_FAMILY(LorvexMacro)
QUORVEL_EMPTY_FAMILY(RPCMacro)
QUORVEL_EMPTY_FAMILY(TGCMacro)
QUORVEL_EMPTY_FAMILY(CalibMacro)
#undef QUORVEL_EMPTY_FAMILY

// ---------------------------------------------------------------------------
// Naming tables

void Macro::get_chamsys(int isensor, int &icham, int &isys)
{
   if (isensor <= 35)
      icham = isensor <= 3 ? 0 : isensor / 4;
   isys = isensor - 4 * icham;
   if (icham == 9)
      isys = 0;
}

const char *Macro::GetSensorName(int isensor)
{
   static const char *const kNames[36] = {
      "ChP0_Inp1", "ChP0_Inp2", "ChP0_Inp3", "ChP0_Inp4", "ChP1_Inp1", "ChP1_Inp2", "ChP1_Inp3", "ChP1_Inp4",
      "ChP2_Inp1", "ChP2_Inp2", "ChP2_Inp3", "ChP2_Inp4", "ChP3_Inp1", "ChP3_Inp2", "ChP3_Inp3", "ChP3_Inp4",
      "ChP4_Inp1", "ChP4_Inp2", "ChP4_Inp3", "ChP4_Inp4", "NE_012",    "NE_024",    "NE_123",    "NE_234",
      "NW_012",    "NW_024",    "NW_123",    "NW_234",    "SE_012",    "SE_024",    "SE_123",    "SE_234",
      "SW_012",    "SW_024",    "SW_123",    "SW_234"};
   return isensor >= 0 && isensor < 36 ? kNames[isensor] : "";
}

const char *Macro::GetChamberName(int ichamber)
{
   static const char *const kNames[12] = {"Ch0", "Ch1", "Ch2", "Ch3", "Ch4", "BOL",
                                          "EIL", "EIS", "EML", "EMS", "EOL", "EOS"};
   return ichamber >= 0 && ichamber < 12 ? kNames[ichamber] : "None";
}

int Macro::GetNumberTSensor(int ichamber)
{
   if (ichamber >= 0 && ichamber <= 5)
      return 15;
   if (ichamber >= 6 && ichamber <= 9)
      return 20;
   if (ichamber == 10 || ichamber == 11)
      return 9;
   if (ichamber == 12)
      return 6;
   if (ichamber == 13)
      return 20;
   return 0;
}

const char *Macro::GetBarrelElementName(int ielement)
{
   static const char *const kNames[6] = {"BIL1A05", "BIL2A05", "BML1A05", "BML2A05", "BOL1A05", "BOL2A05"};
   return ielement >= 0 && ielement < 6 ? kNames[ielement] : "None";
}
