#ifndef QUORVEL_DEFORMATIONPAGES_H
#define QUORVEL_DEFORMATIONPAGES_H
// The deformation summary of the merge: one page per chamber position on the
// "DEFORM" canvas and in the deform_*.eps file, and the averages on standard
// output.

class TCanvas;

namespace quorvel {

class MergeResult;

// Draws the pages of a merge that has run and waits at the terminal after
// each. canv is replaced by the "DEFORM" canvas (owned by ROOT's list of
// canvases). A canvas closed during the run ends the pages; the averages
// are still printed for every position.
void DrawDeformationPages(const MergeResult &merge, TCanvas *&canv);

} // namespace quorvel

#endif
