#ifndef QUORVEL_MACROPAGES_H
#define QUORVEL_MACROPAGES_H
// The pages of a paging macro: each page is painted into its PostScript file
// and onto the canvas on screen, and the user steps from page to page at the
// terminal or with the buttons of the run's bar (MacroWaitBar), the
// session's events going on meanwhile. The file is written beside its target and renamed into place
// when closed, so an interrupted run never leaves a cut-off file in place of
// the previous one. A canvas the user closes ends the run, as "Stop" and
// Ctrl-C at the terminal do: the pages made so far are kept in a complete
// file. Whatever else paints meanwhile (other canvases, a save of the
// canvas to a file of its own) never reaches the run's file. Beside the PostScript file goes its
// readable PDF report (ReadableReport), as the setting Quorvel.Reports
// chooses; the macro describes its pages for it (Describe), and a file
// given as "" writes neither.
//
//    quorvel::MacroPages pages(file, "Macro::DravonMacro1");
//    canvas = new TCanvas(...);
//    pages.SetPageCount(n);
//    pages.Watch(canvas);
//    pages.NewPage();
//    for (each page) { draw; if (!pages.Show() || !pages.Wait()) break; pages.NewPage(); }
//    pages.Close();

#include "ReadableReport.h"

#include <memory>
#include <string>
#include <vector>

class MacroWaitBar;
class TCanvas;
class TObject;
class TPostScript;

namespace quorvel {

class FileReplacement;

class MacroPages {
public:
   // file: the PostScript file to write (portrait, 16 x 24 cm pages), or ""
   // for pages on screen only. A file that cannot be written is reported and
   // the pages go to the screen only. The report's name is made from file.
   MacroPages(const std::string &file, const char *where);
   // Closes an output still open, so the pages so far form a complete file.
   ~MacroPages();
   MacroPages(const MacroPages &) = delete;
   MacroPages &operator=(const MacroPages &) = delete;

   bool HasFile() const { return fPs != nullptr; }
   // The canvas the pages are drawn on; not owned. Its deletion (the user
   // closing its window) is noticed through ROOT's cleanup list.
   void Watch(TCanvas *canvas);
   // The watched canvas, or null once it is gone or the run was stopped.
   // Owned by ROOT's list of canvases; invalidated when the user closes its
   // window.
   TCanvas *Canvas() const;
   // True once the watched canvas went away, or the user stopped the run;
   // the run stops drawing then.
   bool Stopped() const;
   // How many pages the run shows, for the bar's "page k of n"; 0 (the
   // default) when not known beforehand.
   void SetPageCount(int pages) { fPageCount = pages; }
   // The bar beside the watched canvas, or null (batch sessions, or once
   // closed). Owned by the pages.
   MacroWaitBar *Bar() const { return fBar.get(); }

   // The horizontal values of the report's pads are days since t0.
   void SetDaysSince(int t0);
   // The report's heading, pad titles and note of the pages that follow.
   void Describe(const std::string &heading, const std::vector<ReportPad> &pads, const std::string &note = "");

   void NewPage();
   // Paints the page into the PostScript file and onto the screen. False
   // (and the stop message) when the canvas is gone.
   bool Show();
   // One pause for the user (MacroWait). False, with the stop message,
   // when the run was stopped or its canvas closed meanwhile.
   bool Wait();
   // Completes the file and moves it into place. True when a PostScript
   // file was written; the caller prints its own closing line. The report
   // is completed too (ReportWritten).
   bool Close();
   // The report's file once Close() wrote it, else "".
   const std::string &ReportWritten() const { return fReportWritten; }

   // Writes what canvas shows as a one-page PostScript file, as the
   // canvas's Print with option "ps" does, beside file and renamed into
   // place. True when the file was written.
   static bool PrintCanvas(TCanvas *canvas, const std::string &file, const char *where);
   // What canvas shows as the one page of a readable report, the
   // horizontal axes titled xtitle; the file name is made from file. True
   // when written.
   static bool PrintReport(TCanvas *canvas, const std::string &file, const char *where, const std::string &heading,
                           const std::vector<ReportPad> &pads, const std::string &xtitle);

private:
   void OpenPostScript();
   void ReportStop();
   const char *StopCause() const;

   std::string fFile;
   const char *fWhere;
   std::unique_ptr<FileReplacement> fOutput;
   TPostScript *fPs = nullptr;
   std::unique_ptr<TObject> fWatch;
   std::unique_ptr<MacroWaitBar> fBar;
   bool fInterrupted = false;
   int fPageCount = 0;
   int fShown = 0;
   std::unique_ptr<ReadableReport> fReport;
   std::string fReportWritten;
   bool fReported = false;
   int fPages = 0;
};

} // namespace quorvel

#endif
