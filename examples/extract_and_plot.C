// A batch job: the same work as a session at the control panel, with no
// display and no terminal.
//
//    ./quorvel batch examples/extract_and_plot.C
//
// It extracts one window of alignment data ("TolvenDim") and of temperature
// data ("T sensors"), runs the first macro of each (" Plot PS "), plots one
// expression into a PNG file, and merges the two (" Merger "). It writes
// what the panel writes: tolven.root and tempa.root in the current
// directory, data/tree_temporary.dat, the plot files under plots/ and, from
// the merge, dcs.root and the torque file, all under $QUORVELPATH.
//
// The window is read from QUORVEL_FROM and QUORVEL_TO ("YYYY-MM-DD HH:MM:SS",
// local time); it defaults to the first day of the demo data. The database
// comes from the settings ($QUORVELPATH/quorvel.rc or ~/.quorvelrc).

// The Quorvel classes load on first use (the library directory is on
// LD_LIBRARY_PATH); no include is needed for them.

#include "TCanvas.h"
#include "TDatime.h"
#include "TGClient.h"
#include "TGNumberEntry.h"
#include "TGTextEntry.h"
#include "TSystem.h"
#include "TTree.h"

#include <cstdio>

namespace {
TDatime WindowEdge(const char *variable, const char *fallback)
{
   const char *text = gSystem->Getenv(variable);
   return TDatime(text && *text ? text : fallback);
}

// The panel's two time entries of one edge of the window.
void SetEdge(TGNumberEntry *time, TGNumberEntry *date, const TDatime &t)
{
   time->SetTime(t.GetHour(), t.GetMinute(), t.GetSecond());
   date->SetDate(t.GetYear(), t.GetMonth(), t.GetDay());
}
} // namespace

int extract_and_plot()
{
   const TDatime from = WindowEdge("QUORVEL_FROM", "2004-07-01 00:01:00");
   const TDatime to = WindowEdge("QUORVEL_TO", "2004-07-02 00:00:00");

   // The panel object without a window: in batch mode nothing is shown, and
   // every command does what its button does.
   auto *panel = new PannelQuorvel(gClient ? gClient->GetRoot() : nullptr, 400, 300);
   SetEdge(panel->fEntry21, panel->fEntry22, from);
   SetEdge(panel->fEntry23, panel->fEntry24, to);

   // Alignment: "TolvenDim", "Extract Tree from CDB" (writes tolven.root).
   panel->SetDataType(0);
   panel->ExtractTree();
   if (!panel->CurrentTree) {
      printf("extract_and_plot: no alignment data\n");
      return 1;
   }
   printf("extract_and_plot: %lld alignment rows\n", panel->CurrentTree->GetEntries());
   panel->macro.Plot(panel->CurrentTree, panel->DataType, 0); // " Plot PS "

   // One expression under a cut, as typed into "Select" and "Cuts".
   panel->fTextEntry31->SetText("x:(stime-1088640000)/3600.");
   panel->fTextEntry32->SetText("chanid==2006");
   panel->DrawCurrentTree();
   if (panel->Canv)
      panel->Canv->SaveAs(TString::Format("%s/plots/x_of_2006.png", gSystem->Getenv("QUORVELPATH") ?: "."));

   // Temperatures: "T sensors", "Extract Tree from CDB" (writes tempa.root).
   panel->SetDataType(2);
   panel->ExtractTree();
   if (!panel->CurrentTree) {
      printf("extract_and_plot: no temperature data\n");
      return 1;
   }
   printf("extract_and_plot: %lld temperature rows\n", panel->CurrentTree->GetEntries());
   panel->macro.Plot(panel->CurrentTree, panel->DataType, 0); // " Plot PS "

   // " Merger ": tolven.root with tempa.root into dcs.root and the torque file.
   panel->macro.MergeTolvenTempa();
   return 0;
}
