#ifndef QUORVEL_CDBVALUESLOTS_H
#define QUORVEL_CDBVALUESLOTS_H
// The value slots of an extraction and the conversion of a database text
// into a tree value.
//
// The conversions give the same values as the C library's scanf
// conversions "%Lu", "%d", "%lf", "%f" and "%s" (cut to 49 characters), but
// without scanf's per-call cost: an extraction converts every field of up to
// millions of rows.

#include "TreeLayouts.h"

#include "Rtypes.h"

#include <cstddef>

namespace quorvel {
namespace CdbValueSlots {

// The kinds and text size are those of the tree layouts.
using quorvel::kDouble;
using quorvel::kFloat;
using quorvel::kInt;
using quorvel::kString;
using quorvel::kULong64;
using Kind = quorvel::LeafKind;
constexpr int kTextSize = quorvel::kTreeTextSize;
constexpr int kMaxText = kTextSize - 1;
// The layouts under the names their first users know; their home is
// TreeLayouts.h.
using Entry = quorvel::LeafSpec;
using Layout = quorvel::TreeLayout;
inline Layout LayoutOf(int itable)
{
   return quorvel::ExtractionLayout(itable);
}
// Points into a static table.
inline const Entry *Find(const Layout &layout, const char *name)
{
   return quorvel::FindLeaf(layout, name);
}

// Value slots of each kind per extraction: result columns plus derived fields.
constexpr int kMaxSlots = 40;

// Each conversion returns false, leaving *out untouched, when the text holds
// no value of its kind (what scanf reports as a failed conversion).
// ToNumber is there for ULong64_t, Int_t, Float_t and Double_t.
template <typename T>
bool ToNumber(const char *text, T *out);
// The first white-space-delimited word, cut to kMaxText characters. A text of
// white space only gives the empty string.
bool ToWord(const char *text, char (&out)[kTextSize]);

// The value slots of an extraction: one of each kind per result column, the
// derived fields after the last column. Bound to the branches once, for all
// rows.
struct Slots {
   ULong64_t l[kMaxSlots] = {};
   Int_t i[kMaxSlots] = {};
   Float_t f[kMaxSlots] = {};
   Double_t d[kMaxSlots] = {};
   char c[kMaxSlots][kTextSize] = {};

   // The slot of kind at index; owned by the slots.
   void *Address(Kind kind, int index);
   // Converts text into the slot of kind at index; false (slot untouched)
   // if the text holds no value of that kind.
   bool Convert(Kind kind, int index, const char *text);
   // Sets the slot to the missing-value mark of its kind (SQL NULL).
   void MarkMissing(Kind kind, int index);
};

// The bytes of a slot of kind.
inline size_t SlotSize(Kind kind)
{
   switch (kind) {
      case kULong64:
         return sizeof(ULong64_t);
      case kInt:
         return sizeof(Int_t);
      case kFloat:
         return sizeof(Float_t);
      case kDouble:
         return sizeof(Double_t);
      case kString:
         return kTextSize;
   }
   return 0;
}

// Inline: called for every field of every row.
inline void *Slots::Address(Kind kind, int index)
{
   switch (kind) {
      case kULong64:
         return &l[index];
      case kInt:
         return &i[index];
      case kFloat:
         return &f[index];
      case kDouble:
         return &d[index];
      case kString:
         return c[index];
   }
   return nullptr;
}

inline bool Slots::Convert(Kind kind, int index, const char *text)
{
   switch (kind) {
      case kULong64:
         return ToNumber(text, &l[index]);
      case kInt:
         return ToNumber(text, &i[index]);
      case kFloat:
         return ToNumber(text, &f[index]);
      case kDouble:
         return ToNumber(text, &d[index]);
      case kString:
         return ToWord(text, c[index]);
   }
   return false;
}

inline void Slots::MarkMissing(Kind kind, int index)
{
   switch (kind) {
      case kULong64:
         l[index] = quorvel::kMissingULong64;
         break;
      case kInt:
         i[index] = quorvel::kMissingInt;
         break;
      case kFloat:
         f[index] = static_cast<Float_t>(quorvel::kMissingNumber);
         break;
      case kDouble:
         d[index] = quorvel::kMissingNumber;
         break;
      case kString:
         c[index][0] = '\0';
         break;
   }
}

} // namespace CdbValueSlots
} // namespace quorvel

#endif
