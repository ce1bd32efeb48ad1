#include "FollowCommand.h"

#include "ExtractionPresets.h"
#include "FileReplacement.h"
#include "Follow.h"
#include "IsoTime.h"
#include "LastErrorCapture.h"
#include "PlotDecoration.h"
#include "Provenance.h"
#include "QuorvelSettings.h"
#include "TreeFileWriter.h"

#include "TCanvas.h"
#include "TError.h"
#include "TFile.h"
#include "TImage.h"
#include "TROOT.h"
#include "TSystem.h"
#include "TTree.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

namespace quorvel {

namespace {

const char *kUsage =
   "usage: quorvel follow --type N --select EXPR [--cut CUT] --png FILE [--seconds S] [--ticks K]\n"
   "                      [--hours H] [--fields F] [--where W] [--save FILE.root]\n"
   "  follows the table of data type N (0 to 4): the last H hours (default 24) first, then every S seconds\n"
   "  (default Quorvel.FollowSeconds) the rows that came; FILE is rewritten at each update with the plot of\n"
   "  EXPR under CUT, and FILE.root with the tree if asked. K updates (default 0: until stopped).\n";

// Why each requested output of the last update was not written; empty for
// one that was written.
struct Unwritten {
   std::string png, save;
};

struct FollowOptions {
   int type = -1, ticks = 0, seconds = 0;
   double hours = 24;
   std::string select, cut, png, fields = "*", where, save;
};

// What each option sets from its value.
struct OptionSetter {
   const char *name;
   void (*set)(FollowOptions &, const std::string &);
};

const OptionSetter kOptions[] = {
   {"--type", [](FollowOptions &o, const std::string &v) { o.type = std::atoi(v.c_str()); }},
   {"--select", [](FollowOptions &o, const std::string &v) { o.select = v; }},
   {"--cut", [](FollowOptions &o, const std::string &v) { o.cut = v; }},
   {"--png", [](FollowOptions &o, const std::string &v) { o.png = v; }},
   {"--seconds", [](FollowOptions &o, const std::string &v) { o.seconds = std::atoi(v.c_str()); }},
   {"--ticks", [](FollowOptions &o, const std::string &v) { o.ticks = std::atoi(v.c_str()); }},
   {"--hours", [](FollowOptions &o, const std::string &v) { o.hours = std::atof(v.c_str()); }},
   {"--fields", [](FollowOptions &o, const std::string &v) { o.fields = v; }},
   {"--where", [](FollowOptions &o, const std::string &v) { o.where = v; }},
   {"--save", [](FollowOptions &o, const std::string &v) { o.save = v; }},
};

bool Parse(int argc, char **argv, FollowOptions &o)
{
   for (int i = 2; i + 1 < argc; i += 2) {
      const std::string a = argv[i];
      const OptionSetter *found = nullptr;
      for (const OptionSetter &s : kOptions)
         if (a == s.name)
            found = &s;
      if (!found)
         return false;
      found->set(o, argv[i + 1]);
   }
   return argc % 2 == 0 && FindPreset(o.type) && !o.select.empty() && !o.png.empty() && o.ticks >= 0 &&
          o.seconds >= 0 && o.hours > 0;
}

ProvenanceRecord Source(const FollowOptions &o)
{
   const ExtractionPreset &p = *FindPreset(o.type);
   ProvenanceRecord r = NewProvenanceRecord("extraction");
   SetExtractionSource(r, p.dataType, p.tableFlag, "", p.database, p.table, "");
   r.fields = o.fields;
   r.cut = o.where;
   return r;
}

// The plot as the panel's " Plot " draws it, dates and units included, into
// the PNG file at once.
// The canvas as PNG bytes into the file at path (shown in messages as
// shown). The image writer takes a file's type from its name, which a work
// file does not end in: the bytes are written here.
bool WritePngBytes(TCanvas &canvas, const std::string &path, const std::string &shown)
{
   std::unique_ptr<TImage> image(TImage::Create());
   if (!image)
      return false;
   image->FromPad(&canvas);
   char *bytes = nullptr;
   int size = 0;
   image->GetImageBuffer(&bytes, &size, TImage::kPng);
   std::FILE *f = bytes && size > 0 ? std::fopen(path.c_str(), "wb") : nullptr;
   if (bytes && size > 0 && !f)
      Error("quorvel follow", "cannot write %s: %s", shown.c_str(), std::strerror(errno));
   const bool written = f && std::fwrite(bytes, 1, size, f) == static_cast<std::size_t>(size);
   const bool closed = f && std::fclose(f) == 0;
   free(bytes);
   return written && closed;
}

bool WritePng(TTree *tree, const FollowOptions &o, TCanvas &canvas)
{
   FileReplacement out(o.png, "quorvel follow");
   if (!out.Ok())
      return false;
   canvas.cd();
   canvas.Clear();
   tree->SetMarkerStyle(8);
   tree->SetMarkerColor(4);
   const Long64_t drawn = tree->GetEntries() > 0 ? tree->Draw(o.select.c_str(), o.cut.c_str(), "", 1000000000, 0) : 0;
   if (drawn > 0)
      DecoratePlot(&canvas, o.select, drawn);
   canvas.Update();
   return WritePngBytes(canvas, out.WorkPath(), o.png) && out.Commit();
}

// Empty when write succeeded, else the first error it reported.
std::string FailureOf(const std::function<bool()> &write)
{
   LastErrorCapture capture;
   if (write())
      return "";
   const std::string why = capture.Reason();
   return why.empty() ? "the write failed" : why;
}

// One update; false when it failed (the tree and *unwritten are then unchanged).
bool Tick(TreeFollower &follower, std::unique_ptr<TTree> &tree, const FollowOptions &o, TCanvas &canvas,
          Unwritten *unwritten)
{
   const long long now = std::time(nullptr);
   // The tree is this command's own: its fields and cut are those given.
   const ProvenanceRecord source = Source(o);
   FollowResult followed =
      Follow(follower, {tree.get(), now, true, &source, now - static_cast<long long>(o.hours * 3600)});
   if (!followed) {
      std::printf("%s update failed: %s; next try in %d s\n", UtcIso8601(now).c_str(), followed.Reason().c_str(),
                  o.seconds);
      return false;
   }
   FollowedTree &u = followed.Value();
   tree = std::move(u.tree);
   unwritten->png = FailureOf([&] { return WritePng(tree.get(), o, canvas); });
   unwritten->save = o.save.empty() ? "" : FailureOf([&] { return WriteTreeFile(tree.get(), o.save, "quorvel follow"); });
   std::printf("%s updated: %lld new rows, %lld entries%s%s\n", UtcIso8601(now).c_str(),
               static_cast<long long>(u.added), static_cast<long long>(tree->GetEntries()),
               unwritten->png.empty() ? "" : "; the PNG file was not written",
               unwritten->save.empty() ? "" : "; the tree file was not written");
   return true;
}

// False, with a line on standard error for each, when an output was not written.
bool AllWritten(const Unwritten &u, const FollowOptions &o)
{
   if (!u.png.empty())
      std::fprintf(stderr, "quorvel follow: the PNG file %s was not written: %s\n", o.png.c_str(), u.png.c_str());
   if (!u.save.empty())
      std::fprintf(stderr, "quorvel follow: the tree file %s was not written: %s\n", o.save.c_str(), u.save.c_str());
   return u.png.empty() && u.save.empty();
}

} // namespace

int RunFollowCommand(int argc, char **argv)
{
   FollowOptions o;
   if (!Parse(argc, argv, o)) {
      std::fputs(kUsage, stderr);
      return 2;
   }
   if (o.seconds == 0)
      o.seconds = QuorvelSettings::FollowSeconds();
   gROOT->SetBatch(true);
   TCanvas canvas("follow", "follow", 800, 400);
   TreeFollower follower;
   std::unique_ptr<TTree> tree;
   Unwritten unwritten;
   for (int k = 0; o.ticks == 0 || k < o.ticks; ++k) {
      if (k > 0)
         gSystem->Sleep(static_cast<UInt_t>(o.seconds) * 1000);
      Tick(follower, tree, o, canvas, &unwritten);
      std::fflush(stdout);
   }
   return tree && AllWritten(unwritten, o) ? 0 : 1;
}

} // namespace quorvel
