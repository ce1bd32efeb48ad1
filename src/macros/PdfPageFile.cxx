/*
 * Collects canvases as pages of one PDF: the constructor opens the writer on a work path, AddPage
 * paints into it, and Close commits or discards the result, each putting the caller's gVirtualPS
 * back.
 */
#include "PdfPageFile.h"

#include "FileReplacement.h"
#include "OutputDirectory.h"
#include "ReportPdf.h"

#include "TCanvas.h"
#include "TVirtualPS.h"
#include "TVirtualPad.h"

namespace quorvel {

PdfPageFile::PdfPageFile(const std::string &file, const char *where)
{
   if (!PrepareOutputDirectory(file, where))
      return;
   fOutput = std::make_unique<FileReplacement>(file, where);
   if (!fOutput->Ok())
      return;
   TVirtualPS *open = gVirtualPS;
   fPdf = std::make_unique<ReportPdf>();
   fPdf->SetName(file.c_str());
   fPdf->Open(fOutput->WorkPath().c_str(), 111);
   fPdf->Range(16, 24);
   gVirtualPS = open;
}

PdfPageFile::~PdfPageFile()
{
   Close();
}

void PdfPageFile::AddPage(TCanvas &canvas)
{
   if (!fPdf)
      return;
   TVirtualPS *open = gVirtualPS;
   TVirtualPad *pad = gPad;
   // With no output set, the update computes the layout without painting into the caller's open
   // file.
   gVirtualPS = nullptr;
   canvas.Modified();
   canvas.Update();
   gVirtualPS = fPdf.get();
   fPdf->NewPage();
   canvas.Paint();
   gVirtualPS = open;
   gPad = pad;
   ++fPages;
}

bool PdfPageFile::Close()
{
   // Also makes the destructor's call harmless after an explicit Close, which resets fPdf.
   if (!fPdf)
      return false;
   TVirtualPS *open = gVirtualPS;
   TVirtualPad *pad = gPad;
   gVirtualPS = fPdf.get();
   gPad = nullptr; // closing would paint the current pad once more
   fPdf->Close();
   // Restoring the PDF itself would leave gVirtualPS dangling after the reset below.
   gVirtualPS = open == fPdf.get() ? nullptr : open;
   gPad = pad;
   fPdf.reset();
   if (fPages == 0) {
      fOutput->Discard();
      return false;
   }
   return fOutput->Commit();
}

} // namespace quorvel
