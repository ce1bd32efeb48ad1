#ifndef QUORVEL_REPORTPDF_H
#define QUORVEL_REPORTPDF_H
// The PDF writer of the readable reports. A report page can carry a million
// points; the framework's writer draws each filled circle as two curves of
// twelve numbers and then compresses all of them, which makes the report
// cost more than the work it reports on. This writer paints the filled
// circles of one call as a single path of zero-length round-capped
// strokes, a line width across: PDF paints each as a disc of that
// diameter. Diameter, colour and position are those the framework's writer
// paints; every other marker, and markers of transparent colours, are left
// to it unchanged.

#include "TPDF.h"

namespace quorvel {

class ReportPdf final : public TPDF {
public:
   ReportPdf() = default;

   void DrawPolyMarker(Int_t n, Float_t *x, Float_t *y) override;
   void DrawPolyMarker(Int_t n, Double_t *x, Double_t *y) override;

private:
   // The diameter in points of the disc the framework's writer paints for
   // the current marker attributes in the current pad; 0 when the current
   // marker is no filled circle or is left to that writer.
   double DiscDiameter();
   template <typename T>
   void DrawMarkers(Int_t n, T *x, T *y);
   template <typename T>
   void DrawDiscs(Int_t n, const T *x, const T *y, double diameter);
};

} // namespace quorvel

#endif
