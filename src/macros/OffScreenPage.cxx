#include "OffScreenPage.h"

#include "TCanvas.h"
#include "TPDF.h"
#include "TPad.h"
#include "TROOT.h"
#include "TStyle.h"
#include "TSystem.h"
#include "TVirtualPS.h"
#include "TVirtualPad.h"
#include "TVirtualX.h"

#include <cmath>

namespace quorvel {

SessionAside::SessionAside(TStyle *style)
   : fStyle(gStyle), fPs(gVirtualPS), fPad(gPad), fX(gVirtualX), fBatch(gROOT->IsBatch())
{
   if (style)
      gStyle = style;
   gVirtualPS = nullptr;
}

SessionAside::~SessionAside()
{
   gStyle = fStyle;
   gVirtualPS = fPs;
   gPad = fPad;
   gVirtualX = fX;
   gROOT->SetBatch(fBatch);
}

void SessionAside::OffScreen()
{
   gROOT->SetBatch(kTRUE);
   if (gGXBatch)
      gVirtualX = gGXBatch;
}

void SetA4Paper(TStyle *style)
{
   // The landscape page is the paper turned, less 0.7 cm on each side.
   style->SetPaperSize(kA4Width + 0.7, kA4Height + 0.7);
}

std::unique_ptr<TCanvas> NewA4Canvas(const char *name, int width)
{
   const int height = static_cast<int>(std::lround(width * kA4Height / kA4Width));
   auto page = std::make_unique<TCanvas>(name, name, width, height);
   // The size asked of a canvas includes its window's borders; the PDF
   // writer takes the proportions of what is left.
   page->SetCanvasSize(width, height);
   return page;
}

TPad *NewA4Sheet(TCanvas &page)
{
   // The PDF writer moves the drawing its border (0.7 cm) down and left
   // from the sheet's corner: that strip of the canvas falls off the sheet,
   // and as much stays white at the top and right.
   constexpr double kShift = 0.7, kBorder = 1.0; // cm
   page.cd();
   auto *sheet = new TPad("sheet", "A4 sheet", (kShift + kBorder) / kA4Width, (kShift + kBorder) / kA4Height,
                          (kA4Width + kShift - kBorder) / kA4Width, (kA4Height + kShift - kBorder) / kA4Height);
   sheet->SetBit(kCanDelete);
   sheet->SetFillStyle(0);
   sheet->SetBorderMode(0);
   sheet->Draw();
   sheet->cd();
   return sheet;
}

bool WriteA4Pdf(TCanvas &page, const std::string &path)
{
   float paperX = 0, paperY = 0;
   gStyle->GetPaperSize(paperX, paperY);
   SetA4Paper(gStyle);
   page.Modified();
   page.Update();
   page.cd();
   {
      TPDF pdf;
      pdf.Open(path.c_str(), 112);
      pdf.NewPage();
      page.Paint();
      gPad = nullptr; // closing would paint the current pad once more
      pdf.Close();
   }
   gVirtualPS = nullptr;
   gStyle->SetPaperSize(paperX, paperY);
   FileStat_t st;
   return gSystem->GetPathInfo(path.c_str(), st) == 0 && st.fSize > 0;
}

} // namespace quorvel
