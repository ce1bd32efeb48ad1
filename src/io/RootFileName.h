#ifndef QUORVEL_ROOTFILENAME_H
#define QUORVEL_ROOTFILENAME_H
// A name under which ROOT opens exactly the file the user named.
//
// ROOT reads a file name as a URL: "run#3.root" opens "run" with the anchor
// "3.root", and "a?b.root" opens "a" with options. A name picked in a file
// dialog is a plain file name, so where it holds '#' or '?' ROOT is given a
// symbolic link of a harmless name in a private directory instead, pointing
// at the real path. The link may point at a file not yet made: ROOT creates
// it through the link. The link goes once the file is open (ROOT keeps its
// descriptor), or at the latest with this object.
#include <string>

namespace quorvel {

class RootFileName {
public:
   explicit RootFileName(const std::string &path);
   ~RootFileName();
   RootFileName(const RootFileName &) = delete;
   RootFileName &operator=(const RootFileName &) = delete;

   // False when the link could not be made (reported); then Name() is empty.
   bool Ok() const { return !fName.empty(); }
   // The name to hand to TFile.
   const std::string &Name() const { return fName; }
   // Removes the link now; call it right after the file was opened.
   void Release();

   // True for names ROOT would not take literally.
   static bool NeedsLink(const std::string &path);

private:
   std::string fName;
   std::string fLinkDir;
};

} // namespace quorvel

#endif
