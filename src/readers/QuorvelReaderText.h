#ifndef QUORVEL_READER_TEXT_H
#define QUORVEL_READER_TEXT_H
// Reading a text branch of a tree into a fixed, shorter character array.
//
// A string leaf writes as many characters as the tree holds for it (up to the
// leaf's own length), so binding it straight to a short array would let a long
// text run past the array. The text is read into a buffer sized from the leaf
// instead, and cut to fit when it is copied into the array.

#include "Rtypes.h"

#include <cstddef>
#include <vector>

class TTree;

class QuorvelReaderText {
public:
   // Binds the branch of this name to the buffer, sized for the leaf of the
   // tree's current file; the framework reports a missing branch or a branch
   // of another type, and the text is then never copied.
   void Bind(TTree *tree, const char *branch);
   // Grows the buffer (and binds it again) when the leaf of the tree now
   // being read is longer than the buffer, as after a change of tree in a chain.
   void Fit(TTree *tree, const char *branch);
   // Forgets the binding (the branch itself is unbound by the caller): no
   // text is copied from then on.
   void Unbind() { fBound = false; }
   // Copies the text read last into dst (size bytes), cut to size-1 characters.
   void CopyTo(char *dst, std::size_t size) const;
   // The text read last, whole; "" when unbound. Owned by this object, valid
   // until the next read or binding.
   const char *Text() const { return fBound ? fBuffer.data() : ""; }
   bool Bound() const { return fBound; }

private:
   static std::size_t Needed(TTree *tree, const char *branch);
   std::vector<char> fBuffer;
   bool fBound = false;
};

#endif
