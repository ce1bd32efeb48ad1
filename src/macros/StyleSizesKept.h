#ifndef QUORVEL_STYLESIZESKEPT_H
#define QUORVEL_STYLESIZESKEPT_H
// The macros enlarge the global style's text and histogram-title sizes for
// their pages; what the session had is put back when the run ends, so later
// plots of the session keep their own sizes.

#include "TStyle.h"

namespace quorvel {

class StyleSizesKept {
public:
   StyleSizesKept() : fStyle(gStyle), fText(gStyle->GetTextSize()), fTitle(gStyle->GetTitleFontSize()) {}
   ~StyleSizesKept()
   {
      fStyle->SetTextSize(fText);
      fStyle->SetTitleFontSize(fTitle);
   }
   StyleSizesKept(const StyleSizesKept &) = delete;
   StyleSizesKept &operator=(const StyleSizesKept &) = delete;

private:
   TStyle *fStyle;
   float fText;
   float fTitle;
};

} // namespace quorvel

#endif
