#include "Load.h"

#include "FileReplacement.h"
#include "RootFileName.h"

#include "TChain.h"
#include "TDirectory.h"
#include "TError.h"
#include "TFile.h"
#include "TKey.h"
#include "TSystem.h"
#include "TTree.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quorvel {

namespace {

constexpr const char *kTreeName = "tree";

std::string NoTree(const std::string &name, const std::string &why)
{
   return name + ": no tree was loaded: " + why;
}

bool IsDirectory(const std::string &name)
{
   struct stat st;
   return stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The file `name` open for reading, or null. One holding '#' or '?' is
// opened as the plain name it is. Owned by the caller.
std::unique_ptr<TFile> OpenFile(const std::string &name)
{
   RootFileName rootName(name);
   if (!rootName.Ok())
      return nullptr;
   std::unique_ptr<TFile> file(TFile::Open(rootName.Name().c_str()));
   rootName.Release();
   if (file && file->IsZombie())
      file.reset();
   return file;
}

// The tree "tree" of `file`, owned by the file, or why there is none (the
// terminal hears it too).
Result<TTree *> TreeIn(TFile &file, const std::string &name, const char *where)
{
   TObject *obj = file.Get(kTreeName);
   if (auto *tree = dynamic_cast<TTree *>(obj))
      return Result<TTree *>::Done(tree);
   if (obj) {
      Error(where, "\"tree\" in %s is a %s, not a tree", name.c_str(), obj->ClassName());
      return Result<TTree *>::Refused(NoTree(name, std::string("\"tree\" in it is a ") + obj->ClassName() +
                                                      ", not a tree"));
   }
   Error(where, "%s holds no tree named \"tree\"", name.c_str());
   return Result<TTree *>::Refused(NoTree(name, "it holds no tree named \"tree\""));
}

// A name that is no regular file is refused before ROOT is asked: a FIFO
// would block the session for ever, a directory is no file. Where ROOT
// itself is asked, it reports what stops it; the reason says it in the
// user's words.
LoadResult LoadFile(const std::string &name, const char *where)
{
   if (name.empty())
      return LoadResult::Refused(NoTree(name, "no file name given"));
   struct stat st;
   const bool exists = stat(name.c_str(), &st) == 0;
   if (exists && !IsRegularFile(name)) {
      Error(where, "%s is not a regular file; nothing was loaded", name.c_str());
      return LoadResult::Refused(NoTree(name, "not a regular file"));
   }
   if (!exists && RootFileName::NeedsLink(name)) {
      Error(where, "file %s does not exist", name.c_str());
      return LoadResult::Refused(NoTree(name, "no such file"));
   }
   const char *why = !exists                              ? "no such file"
                     : access(name.c_str(), R_OK) != 0 ? "no permission to read it"
                                                       : "not a ROOT file, or a damaged one";
   LoadedTree loaded;
   loaded.name = name;
   loaded.file = OpenFile(name);
   if (!loaded.file)
      return LoadResult::Refused(NoTree(name, why));
   // So that whoever holds the file hears of it when it is deleted at the prompt.
   loaded.file->SetBit(kMustCleanup);
   loaded.tree = TreeIn(*loaded.file, name, where);
   return LoadResult::Done(std::move(loaded));
}

// The "*.root" files of `dir` that are regular files, in name order.
std::vector<std::string> SliceFiles(const std::string &dir)
{
   std::vector<std::string> files;
   void *d = gSystem->OpenDirectory(dir.c_str());
   if (!d)
      return files;
   while (const char *entry = gSystem->GetDirEntry(d)) {
      const std::string name = entry;
      const std::string path = dir + "/" + name;
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".root") == 0 && IsRegularFile(path))
         files.push_back(path);
   }
   gSystem->FreeDirectory(d);
   std::sort(files.begin(), files.end());
   return files;
}

// The name of the first tree of `file`: "tree" where it holds one.
std::string FirstTreeName(TFile &file)
{
   if (dynamic_cast<TTree *>(file.Get(kTreeName)))
      return kTreeName;
   for (TObject *k : *file.GetListOfKeys()) {
      auto *key = static_cast<TKey *>(k);
      if (TClass *c = TClass::GetClass(key->GetClassName()); c && c->InheritsFrom(TTree::Class()))
         return key->GetName();
   }
   return "";
}

// A chain's file names are patterns to ROOT ('#' names the tree, '*' and
// '?' match): a slice name holding one is refused, not read as a pattern.
bool TakenLiterally(const std::string &path)
{
   return path.find_first_of("#?*[]") == std::string::npos;
}

LoadResult LoadDirectory(const std::string &dir, const char *where)
{
   const std::vector<std::string> files = SliceFiles(dir);
   if (files.empty()) {
      Error(where, "%s is not a regular file; nothing was loaded", dir.c_str());
      return LoadResult::Refused(NoTree(dir, "not a regular file"));
   }
   for (const std::string &f : files)
      if (!TakenLiterally(f))
         return LoadResult::Refused(NoTree(dir, f + " has a name that ROOT would read as a pattern"));
   std::unique_ptr<TFile> first = OpenFile(files.front());
   const std::string tree = first ? FirstTreeName(*first) : "";
   if (tree.empty())
      return LoadResult::Refused(NoTree(dir, files.front() + " holds no tree"));
   LoadedTree loaded;
   loaded.name = dir;
   loaded.chain = std::make_unique<TChain>(tree.c_str());
   loaded.chain->SetDirectory(nullptr);
   for (const std::string &f : files)
      if (loaded.chain->Add(f.c_str(), 0) != 1)
         return LoadResult::Refused(NoTree(dir, f + " holds no tree \"" + tree + "\" that can be read"));
   loaded.tree = Result<TTree *>::Done(loaded.chain.get());
   return LoadResult::Done(std::move(loaded));
}

} // namespace

std::string LoadedTree::Status() const
{
   return tree ? name + " loaded: " + std::to_string(tree.Value()->GetEntries()) + " entries" : tree.Reason();
}

LoadResult Load(const LoadRequest &request)
{
   // Opening a file makes it the current directory; objects created later
   // (histograms of plots and macros) must not end up inside it. On the
   // heap: Ctrl-C jumps back to the prompt without unwinding, and the
   // directory must not keep a context in a dead stack frame.
   auto keep = std::make_unique<TDirectory::TContext>();
   return IsDirectory(request.path) ? LoadDirectory(request.path, request.where)
                                    : LoadFile(request.path, request.where);
}

} // namespace quorvel
