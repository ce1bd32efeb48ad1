#ifndef QUORVEL_READABLEREPORT_H
#define QUORVEL_READABLEREPORT_H
// The readable PDF report beside a macro's PostScript file: one landscape A4
// page for each page the macro shows, with the same pads and points, laid
// out for reading: titles naming the channel, quantity and unit, calendar
// time axes in the local time of the process, axis titles inside the pads.
// The page is made from what the macro's canvas shows, on a canvas of its
// own in a style of its own, so neither the canvas on screen nor the
// session's style is touched.
//
//    quorvel::ReadableReport report(ReadableReport::PathBeside(psFile), "Macro");
//    report.SetDaysSince(t0);
//    for (each page) { draw on canvas; report.Describe(heading, pads); report.AddPage(canvas); }
//    report.Close();

#include <memory>
#include <string>
#include <vector>

class TCanvas;

namespace quorvel {

class FileReplacement;
class ReportPdf;

// How one pad reads in the report. Texts are UTF-8; the PDF's standard
// fonts show the Latin-1 part of it ("°C", "µrad"), which stays plain text
// for a reader's search and copy.
struct ReportPad {
   std::string title;  // "Ch0 T00 [°C]"
   std::string ytitle; // "T [°C]"
   double scale = 1;   // the values are shown multiplied by it (1e6: rad as µrad)
};

class ReadableReport {
public:
   // file: the PDF to write, beside its target and renamed into place by
   // Close(). A file that cannot be written is reported; no pages follow.
   ReadableReport(const std::string &file, const char *where);
   // Closes a report still open, so the pages so far form a complete file.
   ~ReadableReport();
   ReadableReport(const ReadableReport &) = delete;
   ReadableReport &operator=(const ReadableReport &) = delete;

   bool Ok() const { return fOutput != nullptr; }
   const std::string &File() const { return fFile; }
   int Pages() const { return fPages; }

   // The horizontal values of the pads are days since t0 (UNIX seconds):
   // the report shows them as dates and hours. Without it they are shown
   // as they are, under the title xtitle.
   void SetDaysSince(int t0)
   {
      fT0 = t0;
      fTime = true;
   }
   void SetXTitle(const std::string &xtitle) { fXTitle = xtitle; }
   // The heading and pad titles of the pages that follow, and a line under
   // the pads saying what their names mean ("" for none).
   void Describe(const std::string &heading, const std::vector<ReportPad> &pads, const std::string &note = "");
   // Adds one page made from what the pads of source show.
   void AddPage(TCanvas *source);
   // Completes the file and moves it into place; true when written.
   bool Close();

   // The report's name for a PostScript file: its base name with ".pdf".
   static std::string PathBeside(const std::string &psFile);

private:
   bool Open(TCanvas *page);
   void ReleasePage();
   void PaintPage(TCanvas *page);

   std::string fFile;
   const char *fWhere;
   std::unique_ptr<FileReplacement> fOutput;
   ReportPdf *fPdf = nullptr;
   std::unique_ptr<TCanvas> fPage; // the page being made; never on screen
   bool fTime = false;
   int fT0 = 0;
   std::string fXTitle;
   std::string fHeading;
   std::vector<ReportPad> fPads;
   std::string fNote;
   int fPages = 0;
};

} // namespace quorvel

#endif
