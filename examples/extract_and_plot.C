// A batch job on the library's interface (Quorvel.h): no panel, no display
// and no terminal.
//
//    ./quorvel batch examples/extract_and_plot.C
//
// It extracts one window of alignment data (data type 0, "TolvenDim") and of
// temperature data (2, "T sensors") with quorvel::Extract, keeps them where
// the panel keeps its last extractions (tolven.root and tempa.root in the
// current directory), runs the first macro of each (" Plot PS "), plots one
// expression into a PNG file, and merges the two with quorvel::Merge (the
// panel's " Merger " without its windows: dcs.root here, the torque file and
// the deformation pages as deform.pdf under $QUORVELPATH/plots, where the
// other plots go too).
//
// The window is read from QUORVEL_FROM and QUORVEL_TO ("YYYY-MM-DD HH:MM:SS",
// local time); it defaults to the first day of the demo data. The database
// comes from the settings ($QUORVELPATH/quorvel.rc or ~/.quorvelrc).

// The Quorvel names load on first use (the library directory is on
// LD_LIBRARY_PATH); no include is needed for them.

#include "TCanvas.h"
#include "TFile.h"
#include "TSystem.h"
#include "TTree.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {
std::string WindowEdge(const char *variable, const char *fallback)
{
   const char *text = gSystem->Getenv(variable);
   return text && *text ? text : fallback;
}

// One extraction, kept in `file` as the tree "tree"; null, with the reason
// printed, when nothing was extracted.
std::unique_ptr<TTree> ExtractInto(int dataType, const char *file)
{
   quorvel::ExtractResult r = quorvel::Extract(
      {dataType, WindowEdge("QUORVEL_FROM", "2004-07-01 00:01:00"), WindowEdge("QUORVEL_TO", "2004-07-02 00:00:00")});
   if (!r) {
      printf("extract_and_plot: %s\n", r.Reason().c_str());
      return nullptr;
   }
   std::unique_ptr<TTree> tree = std::move(r.Value().tree);
   TFile out(file, "recreate");
   out.WriteObject(tree.get(), "tree");
   return tree;
}
} // namespace

int extract_and_plot()
{
   const std::string plots = std::string(gSystem->Getenv("QUORVELPATH") ?: ".") + "/plots";
   Macro macro; // the panel's macros, without a panel

   std::unique_ptr<TTree> alignment = ExtractInto(0, "tolven.root");
   if (!alignment)
      return 1;
   printf("extract_and_plot: %lld alignment rows\n", alignment->GetEntries());
   macro.Plot(alignment.get(), 0, 0); // " Plot PS "

   // One expression under a cut, as the panel's "Select" and "Cuts" draw it.
   TCanvas canvas("x_of_2006", "x of channel 2006", 800, 600);
   alignment->Draw("x:(stime-1088640000)/3600.", "chanid==2006");
   canvas.SaveAs((plots + "/x_of_2006.png").c_str());

   std::unique_ptr<TTree> temperatures = ExtractInto(2, "tempa.root");
   if (!temperatures)
      return 1;
   printf("extract_and_plot: %lld temperature rows\n", temperatures->GetEntries());
   macro.Plot(temperatures.get(), 2, 0); // " Plot PS "

   quorvel::MergeOutcome merged = quorvel::Merge({"tolven.root", "tempa.root", "", plots + "/deform.pdf"});
   if (!merged) {
      printf("extract_and_plot: %s\n", merged.Reason().c_str());
      return 1;
   }
   printf("extract_and_plot: merged into %s, torque table %s\n", merged.Value().mergedFile.c_str(),
          merged.Value().torqueFile.c_str());
   return 0;
}
