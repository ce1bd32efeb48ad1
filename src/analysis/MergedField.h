#ifndef QUORVEL_MERGEDFIELD_H
#define QUORVEL_MERGEDFIELD_H
// The value slots the merge fills for each field of the merged tree, and
// copies of a source entry's members into them, the fields looked up by name
// once.

#include "TreeLayouts.h"

#include "Rtypes.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace quorvel {

struct MergedField {
   char name[20];
   char type[10];
   char leaf[32];
   LeafKind kind;
   ULong64_t l;
   Int_t i;
   Double_t d;
   char c[50];
};

// The fields of MergedLayout(), in creation order ("dtime" comes after
// them).
constexpr int kMergedFields = 65; // 42 alignment and 23 temperature fields

// The field named name; every name asked for is one of the layout's.
MergedField &Named(std::vector<MergedField> &fields, const char *name);
// The size and address of the slot of the field's kind.
size_t SlotSize(const MergedField &fd);
void *SlotAddress(MergedField &fd);

// A value of a source entry and the merged field it is copied into.
template<class Source, class T>
struct MemberCopy {
   const char *field;
   T Source::*member;
};

// The copies of a table, their fields looked up once.
template<class Source, class T>
class BoundCopies {
public:
   template<size_t N>
   BoundCopies(std::vector<MergedField> &fields, const MemberCopy<Source, T> (&table)[N], T MergedField::*slot)
   {
      for (const MemberCopy<Source, T> &c : table)
         fCopies.push_back({&(Named(fields, c.field).*slot), c.member});
   }
   void Copy(const Source &source) const
   {
      for (const auto &c : fCopies)
         *c.first = source.*c.second;
   }

private:
   std::vector<std::pair<T *, T Source::*>> fCopies;
};

} // namespace quorvel

#endif
