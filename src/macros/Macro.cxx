/*
 * Draws the readings of a ROOT tree as pages of pads on a canvas and saves them to files. Plot()
 * stores the tree and its data type in the object, then calls one of 54 member functions through a
 * table; the empty ones do nothing. A paged macro fixes a time origin and a file name, opens a
 * divided canvas under the watch of a MacroPages object, then draws, describes and shows its
 * pages, with waits for the user. The canvas can disappear while a page is drawn, so the paged
 * loops draw through DrawInto() and end on a stop, after which ClosePages() still runs.
 * MergeTolvenTempa() stands apart: it needs no current tree and leaves its pages to
 * MergeWithPages().
 */
#include "Macro.h"

#include "AlignmentQuality.h"
#include "ChamberCheck.h"
#include "ChannelBrowserOpener.h"
#include "DeformationPages.h"
#include "DeleteHistogram.h"
#include "MacroPages.h"
#include "PlotTime.h"
#include "qreco.h"
#include "QuorvelSettings.h"
#include "ReadableReport.h"
#include "SensorNaming.h"
#include "StimeBinding.h"
#include "StyleSizesKept.h"
#include "TolvenTempaMerge.h"
#include "WorkFiles.h"

#include "TCanvas.h"
#include "TError.h"
#include "TH1.h"
#include "TString.h"
#include "TStyle.h"
#include "TSystem.h"
#include "TTree.h"
#include "TVirtualPad.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

ClassImp(Macro);

namespace {

// Closes a macro's outputs: the report is named first, so that the
// PostScript file's closing line stays next to the lines that follow it.
void ClosePages(quorvel::MacroPages &pages, const std::string &file)
{
   // The report and the PostScript file are told apart: Close() answers for the latter,
   // ReportWritten() for the former, so either message can appear without the other.
   const bool written = pages.Close();
   if (!pages.ReportWritten().empty())
      printf("Readable report saved into %s\n", pages.ReportWritten().c_str());
   if (written)
      printf("Histograms saved into %s\n", file.c_str());
}

// Report titles of count temperature sensors of a chamber from sensor first.
std::vector<quorvel::ReportPad> TemperaturePads(const char *chamber, int first, int count)
{
   std::vector<quorvel::ReportPad> pads;
   // The entries follow the order of the pads, which the callers fill from pad 1 upwards: first 10
   // and count 10 give T10 to T19 for pads 1 to 10. The number is padded to two digits, so sensor
   // 7 reads T07.
   for (int i = first; i < first + count; ++i)
      pads.push_back({TString::Format("%s T%02d [°C]", chamber, i).Data(), "T [°C]"});
   return pads;
}

// TTree::Draw over all entries with an empty option. The pad is cleared
// first: a draw that selects nothing leaves the pad untouched, and it would
// go on showing the previous chamber's points on this chamber's page. The
// framework handles window events while it draws, so the canvas can go away
// at any draw: false then, and nothing more is drawn.
bool DrawInto(quorvel::MacroPages &pages, int pad, TTree *tree, const TString &expr, const TString &sel)
{
   TCanvas *canv = pages.Canvas();
   if (!canv)
      return false;
   // cd() makes the pad current, and both Clear() and Draw() work on gPad. It is still the current
   // pad for a caller that looks up the drawn histogram after a true result.
   canv->cd(pad);
   gPad->Clear();
   tree->Draw(expr, sel, "", TTree::kMaxEntries, 0);
   return pages.Canvas() != nullptr;
}

// The canvas of a paged macro: its name, title and grid of pads.
struct PagedCanvas {
   const char *name;
   const char *title;
   // Pads count from 1, left to right and then down: with 2 columns and 5 rows, pad 3 starts the
   // second row and pad 10 is the last.
   int columns, rows;
};

// The shared canvas of a paged macro, 1000 x 1000 pixels, divided into the
// macro's pads and watched by its pages (pageCount of them, days counted
// from t0), the tree's markers set as the macros draw them. The canvas
// belongs to ROOT's list of canvases; the user may close it at any time (the
// pages notice).
TCanvas *OpenPagedCanvas(quorvel::MacroPages &pages, int pageCount, int t0, const PagedCanvas &layout, TTree *tree)
{
   pages.SetPageCount(pageCount);
   pages.SetDaysSince(t0);
   // ROOT deletes an existing heap canvas of the same name when a new one is made. Both
   // temperature macros use "Temperature", so running one after the other replaces the first one's
   // canvas.
   TCanvas *canv = new TCanvas(layout.name, layout.title, 0, 0, 1000, 1000);
   pages.Watch(canv);
   canv->Divide(layout.columns, layout.rows, 0.01, 0.01, 0);
   tree->SetMarkerStyle(8);
   return canv;
}

// The tree a macro plots (the macro's caller owns it), or null with the
// reason said as the error of method.
TTree *TreeToPlot(TTree *tree, const char *method)
{
   // The message names the macro that was asked for, such as Macro::DravonMacro1. Callers must
   // return on null, before they make a canvas or a file.
   if (!tree)
      ::Error(TString::Format("Macro::%s", method), "no current tree: run it through Plot() with a tree first");
   return tree;
}

} // namespace

// With no tree set yet, a plotting macro called before Plot() ends in the error of TreeToPlot().
Macro::Macro(TGWindow *mother) : CurrentTree(nullptr), fMain(mother) {}

// Deletes nothing: the tree belongs to the caller of Plot(), the canvases to ROOT's list.
Macro::~Macro() {}

void Macro::Plot(TTree *current_tree, int datatype, int imacro)
{
   // Both members are set before the check, so a refused call also replaces the tree and type of
   // the call before. A null tree stays null here, which is why the macros check it again.
   CurrentTree = current_tree;
   DataType = datatype;
   printf("DataType=%d imacro=%d\n", datatype, imacro);
   if (DataType < 0 || !CurrentTree) {
      printf("Macro::Plot(): Tree has not been charged right now.\n");
      return;
   }
   using Method = void (Macro::*)();
   // The row is the data type and the column the macro number less one: type 2 with imacro 2 runs
   // TemperatureMacro3. The order of the rows is therefore fixed by the type codes of the callers,
   // and a new family needs a new row here as well as a higher limit in the range check below.
   static const Method kFamilies[9][6] = {
      {&Macro::DravonMacro1, &Macro::DravonMacro2, &Macro::DravonMacro3, &Macro::DravonMacro4, &Macro::DravonMacro5,
       &Macro::DravonMacro6},
      {&Macro::EndcapMacro1, &Macro::EndcapMacro2, &Macro::EndcapMacro3, &Macro::EndcapMacro4, &Macro::EndcapMacro5,
       &Macro::EndcapMacro6},
      {&Macro::TemperatureMacro1, &Macro::TemperatureMacro2, &Macro::TemperatureMacro3, &Macro::TemperatureMacro4,
       &Macro::TemperatureMacro5, &Macro::TemperatureMacro6},
      {&Macro::BSensorMacro1, &Macro::BSensorMacro2, &Macro::BSensorMacro3, &Macro::BSensorMacro4,
       &Macro::BSensorMacro5, &Macro::BSensorMacro6},
      {&Macro::IrvoMacro1, &Macro::IrvoMacro2, &Macro::IrvoMacro3, &Macro::IrvoMacro4, &Macro::IrvoMacro5,
       &Macro::IrvoMacro6},
      {&Macro::LorvexMacro1, &Macro::LorvexMacro2, &Macro::LorvexMacro3, &Macro::LorvexMacro4, &Macro::LorvexMacro5,
       &Macro::LorvexMacro6},
      {&Macro::RPCMacro1, &Macro::RPCMacro2, &Macro::RPCMacro3, &Macro::RPCMacro4, &Macro::RPCMacro5,
       &Macro::RPCMacro6},
      {&Macro::TGCMacro1, &Macro::TGCMacro2, &Macro::TGCMacro3, &Macro::TGCMacro4, &Macro::TGCMacro5,
       &Macro::TGCMacro6},
      {&Macro::CalibMacro1, &Macro::CalibMacro2, &Macro::CalibMacro3, &Macro::CalibMacro4, &Macro::CalibMacro5,
       &Macro::CalibMacro6},
   };
   // Negative types have been refused above, so the upper limit is enough for DataType. A number
   // outside the table ends the call without a message.
   if (DataType > 8 || imacro < 0 || imacro > 5)
      return;
   (this->*kFamilies[DataType][imacro])();
}

void Macro::MergeTolvenTempa()
{
   // MergeWithPages() replaces Canv by the "DEFORM" canvas when the merge succeeds; otherwise Canv
   // keeps its value. With screen set no PDF file is made.
   quorvel::MergePages onScreen;
   onScreen.screen = &Canv;
   quorvel::MergeWithPages(quorvel::MergeFiles(), onScreen);
}

// ---------------------------------------------------------------------------
// Alignment family

void Macro::DravonMacro1()
{
   TTree *tree = TreeToPlot(CurrentTree, "DravonMacro1");
   if (!tree)
      return;

   // The same origin goes into the axis expression and, through OpenPagedCanvas(), into the pages,
   // so that the plots and the report count their days from one date.
   const int t0 = quorvel::PlotTime::Origin(2004, 4, 1);
   printf(" t0 of 1 april 2004 %d\n", t0);

   qreco reco;
   quorvel::StimeBinding stime(tree);
   const int n = static_cast<int>(tree->GetEntries());

   // The five chambers must stay the same over the whole span of the tree.
   const Long64_t probes[3] = {1, n / 2, n - 1};
   int times[3];
   // Samples near the start, in the middle and at the end: a tree of 1000 entries is probed at 1,
   // 500 and 999.
   for (int p = 0; p < 3; ++p)
      times[p] = stime.Read(probes[p]);
   quorvel::CheckSameChambers(reco, times);

   // Has to come after the probes: they leave the last entry loaded, and the first position takes
   // its production number from the entry that stime holds, which must be entry 1.
   const int first = stime.Read(1);
   printf(" check stime %d\n", first);
   // Without a time there are no production numbers to look up, so the macro ends before a file
   // name, a canvas or pages exist.
   if (first == 0)
      return;

   int P[5];
   for (int c = 0; c < 5; ++c)
      P[c] = reco.Chamber_Production_Number(c, first);
   const std::string file = quorvel::StepPlotFile("tolven", P);
   printf(" BOLS %d %d %d %d %d\n", P[0], P[1], P[2], P[3], P[4]);

   quorvel::MacroPages pages(file, "Macro");
   Canv = OpenPagedCanvas(pages, 5, t0, {"Alignment", "Barrel Dravon Data", 4, 4}, tree);
   // TTree::Draw takes marker style and colour from the tree, so both must be set before the first
   // drawing. They stay on the caller's tree afterwards.
   tree->SetMarkerColor(4);
   const char *cut = quorvel::kAlignmentQualityCut;
   Canv->SetTitle("This is not seen"); // odd, but the title users know; part of the output
   // The enlarged texts are for these pages only, not for later plots.
   quorvel::StyleSizesKept sessionSizes;
   gStyle->SetTextSize(0.08);
   gStyle->SetTitleSize(0.08, "t");
   // Opens the first page. The loop opens the following one right after Show(), before it waits,
   // unlike the temperature macros, which open a page at the top of their loops.
   pages.NewPage();

   const std::string axis = quorvel::PlotTime::Axis(t0);
   struct Quantity {
      const char *format; // expression with the place number m
      const char *hist;
      const char *ytitle;
      const char *readable; // quantity and unit in the report
   };
   // Each format takes the time axis first and the place number second; place 3 of the first row
   // gives "x:<axis> >> hx3". The name after >> must agree with hist, since the histogram is
   // deleted and looked up by that name.
   const Quantity quantities[4] = {
      {"x:%s >> hx%d", "hx%d", "x (mm)", "x [mm]"},
      {"y:%s >> hy%d ", "hy%d", "y (mm)", "y [mm]"},
      {"scale:%s >> hs%d", "hs%d", "scale", "scale"},
      {"rotZ:%s>> hr%d ", "hr%d", "rotZ (urad)", "rotZ [µrad]"},
   };

   for (int c = 0; c < 5; ++c) {
      // Left over from an earlier run, or filled by the previous position.
      for (int m = 1; m <= 4; ++m)
         for (const auto &q : quantities)
            quorvel::DeleteHistogram(TString::Format(q.hist, m));
      // Holds the histograms found on this page, to be deleted once it has been shown.
      std::vector<TH1 *> page;
      std::vector<quorvel::ReportPad> readable;
      TString xtitle;
      int bolnr = 0;
      for (int s = 0; s < 4 && !pages.Stopped(); ++s) {
         // Four sensors in a row belong to one position: c = 2 and s = 3 give sensor 11, and the
         // five positions cover 0 to 19.
         const int k = 4 * c + s;
         const TString sel = TString::Format("name==\"%s\" && %s", GetSensorName(k), cut);
         int icham = 0, isys = 0;
         get_chamsys(k, icham, isys);
         // Done once per position. The sensor with isys 0 has to come first of the four, because
         // the others reuse its axis title and the page title uses its number.
         if (isys == 0) {
            // The time of the last entry the previous position's drawings
            // read, or entry 1's for the first position.
            bolnr = reco.Chamber_Production_Number(icham, stime.Value());
            xtitle = TString::Format("time(days) for BOL %d ", bolnr);
         }
         const int m = isys + 1;
         // Added before the drawing, so that a pad left empty by the selection still has its entry
         // in the description.
         for (const auto &q : quantities)
            readable.push_back({std::string(GetSensorName(k)) + " " + q.readable, q.readable});
         for (int q = 0; q < 4; ++q) {
            // One row of the 4 x 4 grid per place, one column per quantity: isys 2 and q 1 draw y
            // into pad 10 as hy3. isys must stay within 0 to 3 to remain on the grid.
            const TString expr = TString::Format(quantities[q].format, axis.c_str(), m);
            // Leaves the loop over the quantities only; the loop over the sensors ends by its own
            // test of Stopped().
            if (!DrawInto(pages, 4 * isys + q + 1, tree, expr, sel))
               break;
            // Null when the selection passed no entry, as the pad was cleared before the draw;
            // such a pad gets no titles.
            auto *h = dynamic_cast<TH1 *>(gPad->GetPrimitive(TString::Format(quantities[q].hist, m)));
            if (h) {
               h->SetXTitle(xtitle);
               h->SetYTitle(quantities[q].ytitle);
               page.push_back(h);
            }
         }
      }
      pages.Describe(TString::Format("Barrel Dravon Data: position %d, BOL %d", c, bolnr).Data(), readable);
      if (!pages.Show())
         break;
      pages.NewPage();
      // The histograms of the fifth position are spared, so that they are not taken off the canvas
      // that remains after the macro.
      if (c <= 3) {
         // The next position draws into new histograms of the same names.
         for (TH1 *h : page)
            delete h;
      }
      printf(" type a character please + return \n");
      if (!pages.Wait())
         break;
   }

   // A stop in the loop leads here too, so the outputs are closed after a run that was cut short.
   ClosePages(pages, file);
   printf(" hallo at end of dravon macro \n"); // part of the output, as is
}

void Macro::DravonMacro2()
{
   if (!TreeToPlot(CurrentTree, "DravonMacro2"))
      return;
   // The window does not own the tree and can stay open after this call has returned. False means
   // that no opener was installed.
   if (!quorvel::OpenChannelBrowser(CurrentTree))
      Error("DravonMacro2", "no channel browser in this library");
}

// The table in Plot() takes the address of these functions, so they must exist; choosing one does
// nothing.
void Macro::DravonMacro3() {}
void Macro::DravonMacro4() {}
void Macro::DravonMacro5() {}
void Macro::DravonMacro6() {}

// ---------------------------------------------------------------------------
// Temperature family

void Macro::TemperatureMacro1()
{
   TTree *tree = TreeToPlot(CurrentTree, "TemperatureMacro1");
   if (!tree)
      return;
   const int t0 = quorvel::PlotTime::Origin(2004, 6, 1);
   const std::string axis = quorvel::PlotTime::Axis(t0);
   const std::string file = quorvel::PlotFile("temperature_macro1.eps");

   quorvel::MacroPages pages(file, "Macro");
   int pageCount = 0;
   // Must use the same limit as the loop below, or the announced number of pages would be wrong:
   // 10 sensors take one page, 11 take two.
   for (int c = 0; c < 12; ++c)
      pageCount += GetNumberTSensor(c) > 10 ? 2 : 1;
   Canv = OpenPagedCanvas(pages, pageCount, t0, {"Temperature", "Ostra MDT temperature", 2, 5}, tree);

   for (int c = 0; c < 12; ++c) {
      // Red for even and magenta for odd chambers, to tell successive pages apart.
      tree->SetMarkerColor(c % 2 == 0 ? 2 : 6);
      const int ns = GetNumberTSensor(c);
      const char *name = GetChamberName(c);
      printf("chamber==%s Nb of sensors %2d\n", name, ns);

      pages.NewPage();
      // Sensor i goes to pad i + 1 and its leaf has a leading zero: i = 7 draws T07 into pad 8.
      // Readings of 0.5 or less are cut. DrawInto()'s result can be ignored, since without a
      // canvas the remaining calls return at once.
      for (int i = 0; i < 10; ++i)
         DrawInto(pages, i + 1, tree, TString::Format("T0%1d:%s", i, axis.c_str()),
                  TString::Format("chamber==\"%s\" && T0%1d>0.5", name, i));
      pages.Describe(TString::Format("Ostra MDT temperature: chamber %s, sensors T00 to T09", name).Data(),
                     TemperaturePads(name, 0, 10));
      if (!pages.Show() || !pages.Wait())
         break;

      // The count only decides whether there is a second page; the page itself takes the ten
      // leaves T10 to T19. i + 10 has two digits throughout, so %2d adds no blank to the leaf
      // name.
      if (ns > 10) {
         pages.NewPage();
         for (int i = 0; i < 10; ++i)
            DrawInto(pages, i + 1, tree, TString::Format("T%2d:%s", i + 10, axis.c_str()),
                     TString::Format("chamber==\"%s\" && T%2d>0.5", name, i + 10));
         pages.Describe(TString::Format("Ostra MDT temperature: chamber %s, sensors T10 to T19", name).Data(),
                        TemperaturePads(name, 10, 10));
         if (!pages.Show() || !pages.Wait())
            break;
      }
   }
   ClosePages(pages, file);
}

void Macro::TemperatureMacro2() {}

void Macro::TemperatureMacro3()
{
   TTree *tree = TreeToPlot(CurrentTree, "TemperatureMacro3");
   if (!tree)
      return;
   // The greeting and the t0 line (no blank before the number) are part of
   // the output as users know it.
   printf(" macro 3 attempt by Kesp \n");
   const int t0 = quorvel::PlotTime::Origin(2004, 4, 1);
   printf(" t0 of 1 april 2004 (-t0)/24/3600%d\n", t0);
   const std::string axis = quorvel::PlotTime::Axis(t0);

   qreco reco;
   quorvel::StimeBinding stime(tree);
   const int first = stime.Read(1);
   printf(" check stime %d\n", first);

   int P[5];
   // The production numbers serve the file name alone; the pages select their data by chamber
   // name.
   for (int c = 0; c < 5; ++c)
      P[c] = reco.Chamber_Production_Number(c, first);
   const std::string file = quorvel::StepPlotFile("temperature", P);

   quorvel::MacroPages pages(file, "Macro");
   Canv = OpenPagedCanvas(pages, 5, t0, {"Temperature", "Kolva Zentor temperature", 3, 6}, tree);

   for (int c = 0; c < 5; ++c) {
      tree->SetMarkerColor(c % 2 == 0 ? 2 : 6);
      const char *name = GetChamberName(c);
      pages.NewPage();
      // T00 to T17 fill the 3 x 6 grid on one page. The two formats keep the leaf names at two
      // digits: i = 9 gives T09 in pad 10, i = 10 gives T10 in pad 11.
      for (int i = 0; i < 18; ++i) {
         TString expr, sel;
         if (i <= 9) {
            expr = TString::Format("T0%1d:%s", i, axis.c_str());
            sel = TString::Format("chamber==\"%s\" && T0%1d>0.5", name, i);
         } else {
            expr = TString::Format("T%2d:%s", i, axis.c_str());
            sel = TString::Format("chamber==\"%s\" && T%2d>0.5", name, i);
         }
         DrawInto(pages, i + 1, tree, expr, sel);
      }
      pages.Describe(TString::Format("Kolva Zentor temperature: chamber %s", name).Data(),
                     TemperaturePads(name, 0, 18));
      if (!pages.Show())
         break;
      printf(" Type a character please \n");
      if (!pages.Wait())
         break;
   }
   ClosePages(pages, file);
   printf(" end of Macro3 \n");
}

void Macro::TemperatureMacro4() {}
void Macro::TemperatureMacro5() {}
void Macro::TemperatureMacro6() {}

// ---------------------------------------------------------------------------
// Magnetic-field family

void Macro::BSensorMacro1()
{
   TTree *tree = TreeToPlot(CurrentTree, "BSensorMacro1");
   if (!tree)
      return;
   const int t0 = quorvel::PlotTime::Origin(2004, 8, 1);
   const std::string axis = quorvel::PlotTime::Axis(t0);
   const std::string file = quorvel::PlotFile("bfields_macro1.eps");

   quorvel::MacroPages pages(file, "Macro");
   Canv = OpenPagedCanvas(pages, 4, t0, {"BField", "Ostra MDT B-Field", 2, 2}, tree);

   const char *readings[4] = {"H1", "H2", "H3", "Tb"};
   for (int c = 0; c < 2 && !pages.Stopped(); ++c) {
      for (int s = 0; s < 2; ++s) {
         tree->SetMarkerColor(c == 0 ? 2 : 6);
         // The two chambers are numbers 6 and 7 of the naming table; with two sensors each they
         // make the four pages announced above.
         const char *name = GetChamberName(c + 6);
         printf("chamber==%s    sensors %d\n", name, s);
         pages.NewPage();
         const TString sel = TString::Format("chamber==\"%s\" && sensor==%d", name, s);
         std::vector<quorvel::ReportPad> readable;
         for (int r = 0; r < 4; ++r) {
            DrawInto(pages, r + 1, tree, TString::Format("%s:%s", readings[r], axis.c_str()), sel);
            readable.push_back({TString::Format("%s sensor %d %s", name, s, readings[r]).Data(), readings[r]});
         }
         pages.Describe(TString::Format("Ostra MDT B-Field: chamber %s, sensor %d", name, s).Data(), readable);
         // Ends the sensors of this chamber; the condition of the outer loop then ends the
         // chambers.
         if (!pages.Show())
            break;
      }
   }
   // The pages follow one another without a pause, and the one wait comes after the last. It is
   // left out when the run has been stopped.
   if (!pages.Stopped())
      pages.Wait();
   ClosePages(pages, file);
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
   TTree *tree = TreeToPlot(CurrentTree, "IrvoMacro1");
   if (!tree)
      return;
   const char *chambers[6] = {"bil1", "bil2", "bml1", "bml2", "bol1", "bol2"};
   const char *quantities[6] = {"x", "tx", "y", "ty", "z", "tz"};

   c1 = new TCanvas("c1", "Irvo", 300, 1, 1000, 800);
   // With no file name, the pages serve here to watch the canvas and to wait; the files are
   // printed from the canvas at the end.
   quorvel::MacroPages pages("", "Macro");
   pages.SetPageCount(6);
   pages.Watch(c1);
   c1->cd(0);
   c1->Divide(2, 3, 0.001, 0.001, 0);
   for (int e = 0; e < 6; ++e) {
      for (int q = 0; q < 6; ++q) {
         c1->cd(q + 1);
         gPad->Clear();
         // Leaf names join quantity and chamber, so q = 1 and e = 2 draw "tx_bml1:date" into pad
         // 2.
         tree->Draw(TString::Format("%s_%s:date", quantities[q], chambers[e]));
      }
      pages.Show();
      printf("Plot %d %s", e, chambers[e]);
      // A stop ends the macro before any file is printed, and c1, which the user may have closed,
      // is not used again.
      if (!pages.Wait())
         return;
   }
   // The two outputs are switched separately, so neither, one or both may be printed.
   const QuorvelSettings::ReportOutputs outputs = QuorvelSettings::Reports();
   if (outputs.ps)
      quorvel::MacroPages::PrintCanvas(c1, QuorvelSettings::IrvoPlotFile(), "Macro");
   if (outputs.pdf) {
      // The file shows the last chamber.
      std::vector<quorvel::ReportPad> readable;
      for (const char *q : quantities)
         readable.push_back({std::string(chambers[5]) + " " + q, q});
      quorvel::MacroPages::PrintReport(c1, QuorvelSettings::IrvoPlotFile(), "Macro",
                                       std::string("Irvo: chamber ") + chambers[5], readable, "date");
   }
}

void Macro::IrvoMacro2() {}
void Macro::IrvoMacro3() {}
void Macro::IrvoMacro4() {}
void Macro::IrvoMacro5() {}
void Macro::IrvoMacro6() {}

// ---------------------------------------------------------------------------
// Families without working macros yet

#define QUORVEL_EMPTY_FAMILY(F)                                                                                        \
   void Macro::F##1() {}                                                                                               \
   void Macro::F##2() {}                                                                                               \
   void Macro::F##3() {}                                                                                               \
   void Macro::F##4() {}                                                                                               \
   void Macro::F##5() {}                                                                                               \
   void Macro::F##6() {}
// Defines the six functions that the table in Plot() refers to. A family that gets its first
// working macro must leave this list and define all six itself, or that function would be defined
// twice.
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
   // Both results come back through the references; DravonMacro1 turns isys into a row of pads and
   // icham into a production number.
   quorvel::ChamberSystem(isensor, icham, isys);
}

const char *Macro::GetSensorName(int isensor)
{
   // The number goes on as it is; DravonMacro1 asks for 0 to 19.
   return quorvel::SensorName(isensor);
}

const char *Macro::GetChamberName(int ichamber)
{
   // The macros above ask for 0 to 11, and the name they get must match the tree's chamber leaf,
   // as it goes into their selections.
   return quorvel::ChamberName(ichamber);
}

int Macro::GetNumberTSensor(int ichamber)
{
   return quorvel::TemperatureSensorCount(ichamber);
}

const char *Macro::GetBarrelElementName(int ielement)
{
   return quorvel::BarrelElementName(ielement);
}
