/*
 * Turns a request into a tree in memory: the data type picks a preset, the two window ends become
 * UNIX seconds, and both fill a TableRequest for ExtractTable. The steps that can fail hand back a
 * Result or null, and the first failure ends the work with its reason. The provenance record is
 * read back from the finished tree, not put together from the request.
 */
#include "Extract.h"

#include "AlignmentCalibration.h"
#include "ExtractionPresets.h"
#include "TableRequest.h"
#include "TimeWindow.h"

#include "TDirectory.h"
#include "TROOT.h"
#include "TTree.h"

#include <cstdio>
#include <utility>

namespace quorvel {

namespace {

// "YYYY-MM-DD hh:mm" or "YYYY-MM-DD hh:mm:ss", nothing before or after.
bool ReadLocal(const std::string &text, LocalDateTime &t)
{
   t.second = 0;
   int used = 0;
   // %n stores the characters read so far and does not count as a field: "2004-07-01 12:00" gives
   // n = 5 and used = 16, and with ":30" added n = 6 and used = 19. Trailing text leaves used
   // short of the size, so it is refused.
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
   // Equal ends are refused too, since the window [start, end) would be empty.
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
   TableRequest table;
   table.dataType = preset->dataType;
   table.tableFlag = preset->tableFlag;
   table.database = preset->database;
   table.table = preset->table;
   table.fields = request.fields;
   table.cut = request.cut;
   table.start = window.Value().first;
   table.end = window.Value().second;
   // The alignment corrections need the calibration; other tables read none.
   AlignmentCalibration calibration(preset->tableFlag == 0);
   // Makes gROOT the current directory until the return, so that a tree created in the current
   // directory lands in memory and not in a file the caller has open; the caller's directory then
   // comes back.
   TDirectory::TContext inMemory(gROOT);
   TreeResult tree = ExtractTable(table, calibration);
   if (!tree)
      return ExtractResult::Refused(tree.Reason());
   ExtractedTree made;
   made.tree = std::move(tree.Value());
   made.table = preset->table;
   ReadProvenance(made.tree.get(), &made.record);
   return ExtractResult::Done(std::move(made));
}

} // namespace quorvel
