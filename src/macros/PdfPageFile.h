#ifndef QUORVEL_PDFPAGEFILE_H
#define QUORVEL_PDFPAGEFILE_H
// A PDF file of canvas pages made without a screen: each AddPage paints the
// canvas as one portrait page of 16 x 24 cm, the PostScript pages' size. The
// file is written beside its target and renamed into place by Close, so a
// run that fails or is stopped leaves the previous file as it was.
//
//    quorvel::PdfPageFile pdf(file, "Merge");
//    for (each page) { draw on canvas; pdf.AddPage(canvas); }
//    if (!pdf.Close()) ... // the reason was reported

#include <memory>
#include <string>

class TCanvas;

namespace quorvel {

class FileReplacement;
class ReportPdf;

class PdfPageFile {
public:
   // where: the function name the messages start with. A file that cannot
   // be written is reported at once; Ok() is false then.
   PdfPageFile(const std::string &file, const char *where);
   ~PdfPageFile();
   PdfPageFile(const PdfPageFile &) = delete;
   PdfPageFile &operator=(const PdfPageFile &) = delete;

   bool Ok() const { return fPdf != nullptr; }
   int Pages() const { return fPages; }
   // Paints what canvas shows as the next page; the output is set aside
   // again afterwards, so nothing else painted reaches the file.
   void AddPage(TCanvas &canvas);
   // Completes the file and moves it into place; true when it was written
   // with at least one page.
   bool Close();

private:
   std::unique_ptr<FileReplacement> fOutput;
   std::unique_ptr<ReportPdf> fPdf;
   int fPages = 0;
};

} // namespace quorvel

#endif
