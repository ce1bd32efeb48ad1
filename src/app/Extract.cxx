#include "Extract.h"

#include "ExtractionPresets.h"
#include "LastErrorCapture.h"
#include "QuorvelSettings.h"
#include "TimeWindow.h"
#include "TreeMaker.h"

#include "TDirectory.h"
#include "TROOT.h"
#include "TTree.h"

#include <cstdio>
#include <new>
#include <utility>

namespace quorvel {

namespace {

constexpr int kIrvoTableFlag = 4;

// "YYYY-MM-DD hh:mm" or "YYYY-MM-DD hh:mm:ss", nothing before or after.
bool ReadLocal(const std::string &text, LocalDateTime &t)
{
   t.second = 0;
   int used = 0;
   const int n = std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d%n:%2d%n", &t.year, &t.month, &t.day, &t.hour,
                             &t.minute, &used, &t.second, &used);
   return n >= 5 && used == static_cast<int>(text.size());
}

Result<long long> ReadEnd(const WindowEnd &end, const char *which)
{
   if (!end.isText)
      return Result<long long>::Done(end.seconds);
   LocalDateTime t{};
   if (!ReadLocal(end.text, t))
      return Result<long long>::Refused(std::string("the ") + which + " \"" + end.text +
                                        "\" is not a local date and time YYYY-MM-DD hh:mm[:ss]");
   if (!TimeWindow::IsRepresentable(t))
      return Result<long long>::Refused(TimeWindow(t, t).Problem());
   return Result<long long>::Done(TimeWindow::ToSeconds(t));
}

} // namespace

Result<std::pair<long long, long long>> ReadWindow(const WindowEnd &start, const WindowEnd &end)
{
   using Window = Result<std::pair<long long, long long>>;
   Result<long long> a = ReadEnd(start, "start"), b = ReadEnd(end, "end");
   if (!a)
      return Window::Refused(a.Reason());
   if (!b)
      return Window::Refused(b.Reason());
   if (a.Value() >= b.Value())
      return Window::Refused("the start of the window is not before its end: nothing was extracted");
   return Window::Done({a.Value(), b.Value()});
}

ExtractResult Extract(const ExtractRequest &request)
{
   const ExtractionPreset *preset = FindPreset(request.dataType);
   if (!preset)
      return ExtractResult::Refused("data type " + std::to_string(request.dataType) +
                                    " has no table (the types 0 to 4 have one): nothing was extracted");
   auto window = ReadWindow(request.start, request.end);
   if (!window)
      return ExtractResult::Refused(window.Reason());
   const LocalDateTime a = TimeWindow::FromSeconds(window.Value().first);
   const LocalDateTime b = TimeWindow::FromSeconds(window.Value().second);
   const QuorvelSettings::Credentials &c =
      preset->tableFlag == kIrvoTableFlag ? QuorvelSettings::Irvo() : QuorvelSettings::Main();
   std::string host = c.host, user = c.user, password = c.password, database = preset->database,
               table = preset->table, fields = request.fields, cut = request.cut;

   // The alignment corrections need the calibration; other tables read none.
   const bool alignment = preset->tableFlag == 0;
   std::unique_ptr<TreeMaker> maker(alignment ? new TreeMaker : new TreeMaker(0));
   maker->DataType = preset->dataType;
   TDirectory::TContext inMemory(gROOT);
   LastErrorCapture errors;
   TTree *tree = maker->GetCdbTree(&host[0], &database[0], &user[0], &password[0], preset->tableFlag, &table[0],
                                   &fields[0], a.year, a.month, a.day, a.hour, a.minute, a.second, b.year, b.month,
                                   b.day, b.hour, b.minute, b.second, &cut[0], 0);
   if (!tree) {
      const std::string why = errors.CauseAndOutcome();
      return ExtractResult::Refused(why.empty() ? "the extraction failed: nothing was extracted" : why);
   }
   maker->tree = nullptr; // ours now
   ExtractedTree made;
   made.tree.reset(tree);
   made.table = preset->table;
   ReadProvenance(tree, &made.record);
   return ExtractResult::Done(std::move(made));
}

} // namespace quorvel
