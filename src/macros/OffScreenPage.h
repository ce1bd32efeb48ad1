#ifndef QUORVEL_OFFSCREENPAGE_H
#define QUORVEL_OFFSCREENPAGE_H
// Pages made for files, never for the screen: a landscape A4 sheet (842 x
// 595 pt) filled by a canvas of its proportions, made and painted with the
// session set aside, so that neither the windows on screen, nor the current
// pad, nor an open PostScript output, nor the session's style notice it.
//
//    quorvel::SessionAside aside(style);
//    aside.OffScreen();
//    std::unique_ptr<TCanvas> page(quorvel::NewA4Canvas("name"));
//    quorvel::NewA4Sheet(*page); ... draw ...; quorvel::WriteA4Pdf(*page, file);

#include <memory>
#include <string>

class TCanvas;
class TPad;
class TStyle;
class TVirtualPS;
class TVirtualPad;
class TVirtualX;

namespace quorvel {

// Landscape A4 in centimetres.
constexpr double kA4Width = 29.7, kA4Height = 21.0;

// Sets aside what a page must not disturb: the session's style (style
// becomes current; null keeps it), the output PostScript is being written
// to, the current pad, and, after OffScreen(), the screen: canvases are
// then made and painted with the display's drawing set aside, as in a batch
// session. All is put back on destruction.
class SessionAside {
public:
   explicit SessionAside(TStyle *style);
   ~SessionAside();
   SessionAside(const SessionAside &) = delete;
   SessionAside &operator=(const SessionAside &) = delete;
   void OffScreen();

private:
   TStyle *fStyle;
   TVirtualPS *fPs;
   TVirtualPad *fPad;
   TVirtualX *fX;
   bool fBatch;
};

// Gives style the paper size that makes the PDF writer's landscape page
// exactly A4 (it keeps the drawing 0.7 cm inside the paper on two sides).
void SetA4Paper(TStyle *style);
// A canvas of exactly the proportions of the A4 sheet, `width` pixels wide;
// the caller owns it. Make it off screen (SessionAside::OffScreen).
std::unique_ptr<TCanvas> NewA4Canvas(const char *name, int width = 1400);
// The part of page that shows on the sheet, less a border of 1 cm all
// around, as a pad made current; page owns it (deleted at its Clear).
TPad *NewA4Sheet(TCanvas &page);
// Writes what page shows as a one-page landscape A4 PDF file at path, in
// the current style's fonts; false when the file could not be written.
bool WriteA4Pdf(TCanvas &page, const std::string &path);

} // namespace quorvel

#endif
