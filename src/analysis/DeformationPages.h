#ifndef QUORVEL_DEFORMATIONPAGES_H
#define QUORVEL_DEFORMATIONPAGES_H
// The deformation summary of the merge: one page per chamber position on the
// "DEFORM" canvas and in the deform_*.eps file, the averages on standard
// output and the torque file, one line per position.

class TCanvas;
class TTree;
class qreco;

namespace quorvel {

struct DeformationInput {
   TTree *const *pages = nullptr; // the five in-memory trees of the first in-plane sensors, by position
   int t0 = 0;                    // time origin of the axes (UNIX seconds)
   int productionTime = 0;        // time at which the production numbers are taken
};

// Gives tree the marker attributes the pages draw with; the merged tree
// keeps them in its file.
void MarkPageTree(TTree &tree);

// Draws the pages, waits at the terminal after each, writes the torque file.
// canv is replaced by the "DEFORM" canvas (owned by ROOT's list of canvases).
// A canvas closed during the run ends the pages; the torque file is still
// written in full.
void DrawDeformationPages(const DeformationInput &in, TCanvas *&canv, qreco &q);

} // namespace quorvel

#endif
