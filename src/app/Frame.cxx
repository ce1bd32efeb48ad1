/*
 * Builds RDataFrame nodes in which text leaves read as std::string. Paths are first expanded to a
 * list of files, the names of the TLeafC leaves are collected, and those columns are redefined
 * through TextOf. With several files the tree of the first one settles which columns count as text
 * for all of them.
 */
#include "Frame.h"

#include "TFile.h"
#include "TLeafC.h"
#include "TTree.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace quorvel {

namespace {

namespace fs = std::filesystem;

std::vector<std::string> RootFilesIn(const fs::path &dir)
{
   std::vector<std::string> files;
   std::error_code ec;
   // With the error_code, a directory that cannot be opened gives an empty range instead of an
   // exception, and SliceFiles then refuses it as holding no .root files.
   for (const fs::directory_entry &e : fs::directory_iterator(dir, ec))
      if (e.path().extension() == ".root" && e.is_regular_file(ec))
         files.push_back(e.path().string());
   // Directory iteration has no fixed order; sorting makes the order of the frame's rows depend on
   // the file names alone.
   std::sort(files.begin(), files.end());
   return files;
}

std::vector<std::string> TextLeaves(TTree &tree)
{
   // A chain has no current tree until an entry is loaded, and its leaves are those of the current
   // tree.
   if (!tree.GetTree())
      tree.LoadTree(0);
   std::vector<std::string> names;
   if (TObjArray *leaves = tree.GetListOfLeaves())
      for (TObject *o : *leaves)
         if (dynamic_cast<TLeafC *>(o))
            names.push_back(o->GetName());
   return names;
}

// The text up to its NUL. Over several files RDataFrame gives a text leaf
// the length of the first file's longest text, which cuts longer ones of
// later files; the characters are the leaf's own buffer, which ends every
// text it reads with a NUL.
std::string TextOf(const ROOT::RVec<char> &chars)
{
   return chars.data() ? std::string(chars.data()) : std::string();
}

ROOT::RDF::RNode WithTextColumns(ROOT::RDF::RNode node, const std::vector<std::string> &textLeaves)
{
   for (const std::string &name : textLeaves)
      node = node.Redefine(name, TextOf, {name});
   return node;
}

} // namespace

Result<std::vector<std::string>> SliceFiles(const std::vector<std::string> &paths)
{
   using R = Result<std::vector<std::string>>;
   if (paths.empty())
      return R::Refused("no files named");
   std::vector<std::string> files;
   for (const std::string &p : paths) {
      std::error_code ec;
      if (fs::is_directory(p, ec)) {
         const std::vector<std::string> slices = RootFilesIn(p);
         if (slices.empty())
            return R::Refused("directory " + p + " holds no .root files");
         files.insert(files.end(), slices.begin(), slices.end());
      } else if (fs::is_regular_file(p, ec))
         files.push_back(p);
      else
         return R::Refused(p + " is no readable file");
   }
   return R::Done(files);
}

ROOT::RDF::RNode Frame(TTree &tree)
{
   return WithTextColumns(ROOT::RDataFrame(tree), TextLeaves(tree));
}

ROOT::RDF::RNode Frame(const std::vector<std::string> &files, const std::string &treeName)
{
   const Result<std::vector<std::string>> named = SliceFiles(files);
   if (!named)
      throw std::invalid_argument(named.Reason());
   const std::vector<std::string> &all = named.Value();
   std::unique_ptr<TFile> first(TFile::Open(all.front().c_str(), "READ"));
   TTree *tree = first && !first->IsZombie() ? first->Get<TTree>(treeName.c_str()) : nullptr;
   if (!tree)
      throw std::invalid_argument(all.front() + " holds no tree \"" + treeName + "\"");
   // The file opened here serves only to list the text leaves; the frame gets names and opens the
   // files itself, so this one may close on return.
   return WithTextColumns(ROOT::RDataFrame(treeName, all), TextLeaves(*tree));
}

} // namespace quorvel
