#include "MacroPages.h"

#include "FileReplacement.h"
#include "MacroWait.h"
#include "MacroWaitBar.h"
#include "OutputDirectory.h"
#include "QuorvelSettings.h"

#include "TCanvas.h"
#include "TCanvasImp.h"
#include "TGFrame.h"
#include "TError.h"
#include "TList.h"
#include "TObject.h"
#include "TPostScript.h"
#include "TROOT.h"
#include "TSystem.h"
#include "TVirtualPS.h"
#include "TVirtualX.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quorvel {

namespace {

// Forgets the canvas when ROOT deletes it: a canvas is deleted when the user
// closes its window, and every TObject marked for cleanup is announced to
// the objects of gROOT's cleanup list first.
class CanvasWatch final : public TObject {
public:
   explicit CanvasWatch(TCanvas *canvas) : fCanvas(canvas) { gROOT->GetListOfCleanups()->Add(this); }
   ~CanvasWatch() override
   {
      if (gROOT && gROOT->GetListOfCleanups())
         gROOT->GetListOfCleanups()->Remove(this);
   }
   void RecursiveRemove(TObject *obj) override
   {
      if (obj == fCanvas)
         fCanvas = nullptr;
   }
   TCanvas *Canvas() const { return fCanvas; }

private:
   TCanvas *fCanvas;
};

// The bit TGFrame sets on a window whose deletion is under way.
struct FrameBits : TGFrame {
   static constexpr UInt_t kDeleting = kDeleteWindowCalled;
};

// A window closed by the user is deleted by the framework a little later,
// then the canvas; for the run the canvas is gone at the close already.
bool WindowClosing(TCanvas *canvas)
{
   TCanvasImp *imp = canvas->GetCanvasImp();
   if (!imp)
      return true;
   auto *frame = dynamic_cast<TGFrame *>(imp);
   return frame && frame->TestBit(FrameBits::kDeleting);
}

void MarkModified(TVirtualPad *pad)
{
   pad->Modified();
   for (TObject *obj : *pad->GetListOfPrimitives())
      if (obj->InheritsFrom(TVirtualPad::Class()))
         MarkModified(static_cast<TVirtualPad *>(obj));
}

// While a PostScript output is open the framework paints a canvas into that
// output instead of onto its window, so the screen would stay blank for the
// whole run. The page goes to the file first, then, with the output set
// aside, every pad is painted again onto the window.
void PaintOnScreen(TCanvas *canvas)
{
   TVirtualPS *open = gVirtualPS;
   gVirtualPS = nullptr;
   MarkModified(canvas);
   canvas->Update();
   gVirtualPS = open;
}

// While the run waits, the session paints other canvases, and may save the
// run's canvas to a file of its own; with the run's output set aside none of
// it reaches the run's file.
class OutputAside {
public:
   OutputAside() : fOpen(gVirtualPS) { gVirtualPS = nullptr; }
   ~OutputAside() { gVirtualPS = fOpen; }
   OutputAside(const OutputAside &) = delete;
   OutputAside &operator=(const OutputAside &) = delete;

private:
   TVirtualPS *fOpen;
};

// A close of the window clicked during the wait is queued at the X server;
// the framework takes the window away in more than one round of events.
// Each round first makes sure that what the server holds has arrived.
void HandleQueuedEvents()
{
   for (int round = 0; round < 20; ++round) {
      gVirtualX->Update(1);
      if (!gVirtualX->EventsPending())
         return;
      gSystem->ProcessEvents();
   }
}

bool CanWrite(const std::string &path, const char *where)
{
   FILE *probe = std::fopen(path.c_str(), "w");
   if (!probe) {
      std::printf("%s: cannot write %s: %s\n", where, path.c_str(), std::strerror(errno));
      return false;
   }
   std::fclose(probe);
   return true;
}

// The framework removes a closed window a moment later, from a timer; a
// canvas of the same name made before that (the next run) would be deleted
// under the pending removal. Let the removal happen now.
void LetClosedWindowGo(CanvasWatch *watch)
{
   const bool closing = watch && watch->Canvas() && WindowClosing(watch->Canvas());
   for (int i = 0; i < 300 && closing && watch->Canvas() && watch->Canvas()->GetCanvasImp(); ++i) {
      OutputAside aside;
      gSystem->ProcessEvents();
      gSystem->Sleep(10);
   }
}

} // namespace

bool MacroPages::PrintCanvas(TCanvas *canvas, const std::string &file, const char *where)
{
   if (!canvas || !PrepareOutputDirectory(file, where))
      return false;
   FileReplacement output(file, where);
   if (!output.Ok() || !CanWrite(output.WorkPath(), where))
      return false;
   TVirtualPS *open = gVirtualPS;
   {
      // Landscape for a wide canvas, as the canvas's own Print chooses.
      TPostScript ps;
      ps.SetName(file.c_str());
      ps.Open(output.WorkPath().c_str(), canvas->GetWw() > canvas->GetWh() ? 112 : 111);
      ps.NewPage();
      canvas->Paint();
      ps.Close();
   }
   gVirtualPS = open;
   if (!output.Commit())
      return false;
   Info(where, "ps file %s has been created", file.c_str());
   return true;
}

bool MacroPages::PrintReport(TCanvas *canvas, const std::string &file, const char *where, const std::string &heading,
                             const std::vector<ReportPad> &pads, const std::string &xtitle)
{
   if (!canvas)
      return false;
   ReadableReport report(ReadableReport::PathBeside(file), where);
   report.SetXTitle(xtitle);
   report.Describe(heading, pads);
   report.AddPage(canvas);
   if (!report.Close())
      return false;
   Info(where, "pdf file %s has been created", report.File().c_str());
   return true;
}

MacroPages::MacroPages(const std::string &file, const char *where) : fFile(file), fWhere(where)
{
   if (file.empty())
      return;
   const QuorvelSettings::ReportOutputs outputs = QuorvelSettings::Reports();
   if (outputs.ps)
      OpenPostScript();
   if (outputs.pdf) {
      fReport = std::make_unique<ReadableReport>(ReadableReport::PathBeside(file), where);
      if (!fReport->Ok())
         fReport.reset();
   }
}

void MacroPages::OpenPostScript()
{
   if (!PrepareOutputDirectory(fFile, fWhere))
      return;
   fOutput = std::make_unique<FileReplacement>(fFile, fWhere);
   if (!fOutput->Ok() || !CanWrite(fOutput->WorkPath(), fWhere)) {
      fOutput.reset();
      return;
   }
   // The file's title line names the target, not the work file.
   fPs = new TPostScript();
   fPs->SetName(fFile.c_str());
   fPs->Open(fOutput->WorkPath().c_str(), 111);
   fPs->Range(16, 24);
}

MacroPages::~MacroPages()
{
   Close();
}

void MacroPages::Watch(TCanvas *canvas)
{
   fWatch = std::make_unique<CanvasWatch>(canvas);
   fBar.reset();
   if (canvas && !canvas->IsBatch() && dynamic_cast<TGFrame *>(canvas->GetCanvasImp()))
      fBar = std::make_unique<MacroWaitBar>(canvas);
}

TCanvas *MacroPages::Canvas() const
{
   if (fInterrupted || (fBar && fBar->StopPressed()))
      return nullptr;
   TCanvas *canvas = fWatch ? static_cast<CanvasWatch *>(fWatch.get())->Canvas() : nullptr;
   return canvas && !WindowClosing(canvas) ? canvas : nullptr;
}

bool MacroPages::Stopped() const
{
   return fInterrupted || (fBar && fBar->StopPressed()) || (fWatch && !Canvas());
}

const char *MacroPages::StopCause() const
{
   if (fInterrupted)
      return "interrupted at the terminal";
   if (fBar && fBar->StopPressed())
      return "Stop was pressed";
   return "the canvas was closed";
}

void MacroPages::ReportStop()
{
   if (fReported)
      return;
   fReported = true;
   LetClosedWindowGo(static_cast<CanvasWatch *>(fWatch.get()));
   const char *cause = StopCause();
   if (fPs)
      std::printf("%s: %s; the run is stopped, the %d pages so far are kept in %s\n", fWhere, cause, fPages,
                  fFile.c_str());
   else if (fReport)
      std::printf("%s: %s; the run is stopped, the %d pages so far are kept in %s\n", fWhere, cause,
                  fReport->Pages(), fReport->File().c_str());
   else
      std::printf("%s: %s; the run is stopped\n", fWhere, cause);
}

void MacroPages::NewPage()
{
   if (fPs && !Stopped())
      fPs->NewPage();
}

bool MacroPages::Show()
{
   TCanvas *canvas = Canvas();
   if (!canvas) {
      ReportStop();
      return false;
   }
   canvas->Update();
   if (fPs) {
      ++fPages;
      PaintOnScreen(canvas);
   }
   if (fReport)
      fReport->AddPage(canvas);
   ++fShown;
   if (fBar)
      fBar->ShowPage(fShown, fPageCount, false);
   return true;
}

bool MacroPages::Wait()
{
   if (fBar)
      fBar->ShowPage(fShown, fPageCount, true);
   {
      OutputAside aside;
      fInterrupted = MacroWait::ForPage(fBar.get(), [this] { return Stopped(); }) == MacroWait::kInterrupt;
      HandleQueuedEvents();
   }
   if (fBar)
      fBar->ShowPage(fShown, fPageCount, false);
   if (Stopped()) {
      ReportStop();
      return false;
   }
   // A plot made meanwhile left its own canvas current; the next page, and
   // the page size of the file, go by the run's canvas.
   if (TCanvas *canvas = Canvas())
      canvas->cd();
   return true;
}

void MacroPages::SetDaysSince(int t0)
{
   if (fReport)
      fReport->SetDaysSince(t0);
}

void MacroPages::Describe(const std::string &heading, const std::vector<ReportPad> &pads, const std::string &note)
{
   if (fReport)
      fReport->Describe(heading, pads, note);
}

bool MacroPages::Close()
{
   // The PostScript file is complete before the report is: nothing done to
   // finish the report can reach it.
   bool written = false;
   if (fPs) {
      fPs->Close();
      if (gVirtualPS == fPs)
         gVirtualPS = nullptr;
      delete fPs;
      fPs = nullptr;
      written = fOutput->Commit();
   }
   if (fReport) {
      if (fReport->Close())
         fReportWritten = fReport->File();
      fReport.reset();
   }
   fBar.reset();
   return written;
}

} // namespace quorvel
