#include "WorkCopies.h"

#include "CdbExtraction.h"
#include "TreeFileWriter.h"
#include "TreeMaker.h"
#include "WorkFiles.h"

#include "TDirectory.h"
#include "TError.h"
#include "TROOT.h"
#include "TTree.h"

#include <cstdio>
#include <memory>

namespace quorvel {

namespace {

const char *const kWhere = "ExtractTree";

// The table flag of each copy and the lines around its writing.
const struct {
   int flag;
   const char *file, *begin, *end;
} kCopies[] = {{0, kAlignmentTreeFile, " writing tolven file now ", " end writing tolven file "},
               {2, kTemperatureTreeFile, " writing tempa file now ", " end writing tempa file "}};

void PrintEnd(const char *which, const LocalDateTime &t)
{
   printf("%s: %d/%d/%4d  %d:%d:%d\n", which, t.day, t.month, t.year, t.hour, t.minute, t.second);
}

std::string Extracted(TTree &tree, const char *table, const std::string &copied, const std::string &copyFailed)
{
   const Long64_t n = tree.GetEntries();
   std::string text = n == 0 ? std::string("no data in this window")
                             : std::to_string(n) + (n == 1 ? " row" : " rows") + " extracted from " + table;
   // The merge reads the copy: an empty one is worth knowing before it runs.
   if (n == 0 && !copied.empty())
      text += "; " + copied + " now holds no entries";
   if (!copyFailed.empty())
      text += "; cannot create " + copyFailed;
   return text;
}

} // namespace

Result<TimeWindow> WorkCopies::CheckWindow(const LocalDateTime &s, const LocalDateTime &e)
{
   // A year the conversion cannot take is refused here, with the years it
   // takes, before anything is sent or written.
   const TimeWindow window(s, e);
   if (!window.IsValid()) {
      Error(kWhere, "%s: nothing was extracted", window.Problem().c_str());
      return Result<TimeWindow>::Refused(window.Problem() + ": nothing was extracted");
   }
   if (window.Start() >= window.End()) {
      printf("PannelQuorvel::ExtractTree(): t1 (%d/%d/%4d  %d:%d:%d) is in the future of t2 (%d/%d/%4d  %d:%d:%d)\n",
             s.day, s.month, s.year, s.hour, s.minute, s.second, e.day, e.month, e.year, e.hour, e.minute, e.second);
      return Result<TimeWindow>::Refused("the start of the window is not before its end: nothing was extracted");
   }
   return Result<TimeWindow>::Done(window);
}

Result<SessionExtraction> WorkCopies::Extract(TreeMaker &maker, int dataType, const ExtractionRequest &request)
{
   PrintEnd("Start", request.from);
   PrintEnd("End  ", request.to);
   Result<TTree *> made = Result<TTree *>::Refused("");
   {
      // Build the tree in memory, never inside a file the session happens
      // to have open (a loaded tree's file would otherwise take it along).
      // On the heap: Ctrl-C jumps back to the prompt without unwinding, and
      // the directory must not keep a context in a dead stack frame.
      auto inMemory = std::make_unique<TDirectory::TContext>(gROOT);
      // Only for the tree's provenance record: the maker has no other use for it.
      maker.DataType = dataType;
      made = maker.Extract(request);
   }
   if (!made)
      return Result<SessionExtraction>::Refused(
         request.itable < 0 ? "no table is defined for this data type: nothing was extracted"
                            : "the extraction failed: " + made.Reason());
   SessionExtraction done;
   done.tree = made.Value();
   const std::string copyFailed = Copy(*done.tree, request.itable, done.copied);
   done.status = Extracted(*done.tree, request.table, done.copied, copyFailed);
   return Result<SessionExtraction>::Done(done);
}

// The name of the copy that could not be written; empty if none failed.
std::string WorkCopies::Copy(TTree &tree, int tableFlag, std::string &copied)
{
   for (const auto &copy : kCopies) {
      if (tableFlag != copy.flag)
         continue;
      printf("%s\n", copy.begin);
      const bool written = WriteCopy(tree, copy.file);
      printf("%s\n", copy.end);
      if (!written)
         return copy.file;
      copied = copy.file;
   }
   return "";
}

bool WorkCopies::WriteCopy(TTree &tree, const char *name)
{
   if (WriteTreeFile(&tree, name, kWhere)) {
      fStale.erase(name);
      return true;
   }
   Error(kWhere, "cannot create %s", name);
   fStale.insert(name);
   return false;
}

} // namespace quorvel
