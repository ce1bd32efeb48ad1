/*
 * Cuts a time window at bounds of the local calendar and decides whether a file can stand for one
 * of the slices. PlanSlices finds the table of the data type, reads the window and has CutWindow
 * cut it; ReadWholeSlice compares a file's provenance record with the source and slice of such a
 * plan. Bounds are UNIX seconds, but days and hours are read off the local clock, so bounds are
 * tested against clock changes before use. No state is kept between calls.
 */
#include "WindowSlices.h"

#include "ErrorLevelGuard.h"
#include "ExtractionPresets.h"
#include "FileReplacement.h"
#include "Provenance.h"
#include "RootFileName.h"
#include "TimeWindow.h"

#include "TDirectory.h"
#include "TFile.h"
#include "TTree.h"

#include <cstdio>
#include <memory>

namespace quorvel {

namespace {

constexpr int kHoursPerDay = 24;
// The table flag whose query has no time window.
constexpr int kWholeTableFlag = 4;

bool SameClock(const LocalDateTime &a, const LocalDateTime &b)
{
   return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
          a.second == b.second;
}

// The extraction is handed its ends as local date-times. A reading of the
// clock that names two moments (the hour a clock is set back) comes back as
// either, depending on the conversions the process made before: such a
// second is no end of a slice.
bool Unambiguous(long long t)
{
   const LocalDateTime clock = TimeWindow::FromSeconds(t);
   // A reading is repeated if the clock shows the same half an hour, one hour or two hours away.
   // With 03:00 set back to 02:00, the first 02:30 is found again 3600 seconds later.
   for (long long shift : {1800, 3600, 7200})
      if (SameClock(TimeWindow::FromSeconds(t - shift), clock) || SameClock(TimeWindow::FromSeconds(t + shift), clock))
         return false;
   return true;
}

std::string Label(const LocalDateTime &t, int hoursPerSlice)
{
   char text[32];
   if (hoursPerSlice == kHoursPerDay)
      std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
   else
      std::snprintf(text, sizeof text, "%04d-%02d-%02d_%02d", t.year, t.month, t.day,
                    t.hour / hoursPerSlice * hoursPerSlice);
   return text;
}

// Local midnight of the day after `day` (a day has 23 to 25 hours).
LocalDateTime NextDay(const LocalDateTime &day)
{
   // 36 hours after midnight falls between 11:00 and 13:00 of the next day, whatever the day's
   // length. Adding 24 hours to a 25-hour day would reach only 23:00 of the same day, and the loop
   // in Cuts would not advance.
   LocalDateTime next = TimeWindow::FromSeconds(TimeWindow::ToSeconds(day) + 36 * 3600);
   next.hour = next.minute = next.second = 0;
   return next;
}

// The calendar bounds strictly inside (start, end), in time order.
std::vector<long long> Cuts(long long start, long long end, int hoursPerSlice)
{
   std::vector<long long> cuts;
   // Counting begins at the midnight on or before the start, so the bounds follow the calendar and
   // not the start's own hour.
   LocalDateTime day = TimeWindow::FromSeconds(start);
   day.hour = day.minute = day.second = 0;
   for (; TimeWindow::ToSeconds(day) < end; day = NextDay(day)) {
      // The hours restart each day: slices of 5 hours begin at 0, 5, 10, 15 and 20, and the last
      // one is cut short by midnight.
      for (int h = 0; h < kHoursPerDay; h += hoursPerSlice) {
         LocalDateTime at = day;
         at.hour = h;
         const long long t = TimeWindow::ToSeconds(at);
         // An hour the clock skips is no bound of its own.
         const bool exists = TimeWindow::FromSeconds(t).hour == h;
         // The second before the bound is tested too, because the slice that begins here is
         // extracted from t - 1. With 03:00 set back to 02:00, hourly slices lose the bounds at
         // 02:00 and 03:00, leaving one slice from 01:00 to 04:00. Strictly rising bounds keep a
         // slice from being empty.
         if (t > start && t < end && exists && Unambiguous(t) && Unambiguous(t - 1) &&
             (cuts.empty() || t > cuts.back()))
            cuts.push_back(t);
      }
   }
   return cuts;
}

// The names of the record's entries that are not those of `source`.
std::string Differences(const ProvenanceRecord &r, const SliceSource &s, const WindowSlice &w)
{
   // The window compared is the one given to the extraction, start and end, not from and to, which
   // differ by a second after the first slice.
   const struct {
      const char *name;
      bool same;
   } items[] = {
      {"kind", r.kind == "extraction"},
      {"data type", r.dataType == s.dataType},
      {"database", r.database == s.database},
      {"table", r.table == s.table},
      {"fields", r.fields == s.fields},
      {"cut", r.cut == s.cut},
      {"window", r.startUnix == w.start && r.endUnix == w.end},
   };
   std::string differ;
   for (const auto &i : items)
      if (!i.same)
         differ += (differ.empty() ? "" : ", ") + std::string(i.name);
   return differ;
}

} // namespace

Result<std::vector<WindowSlice>> CutWindow(long long start, long long end, int hoursPerSlice)
{
   using Slices = Result<std::vector<WindowSlice>>;
   if (hoursPerSlice < 1 || hoursPerSlice > kHoursPerDay)
      return Slices::Refused("slices of " + std::to_string(hoursPerSlice) + " hours: a slice has 1 to 24 hours");
   if (start >= end)
      return Slices::Refused("the start of the window is not before its end: nothing was extracted");
   for (long long t : {start, end})
      if (!Unambiguous(t))
         return Slices::Refused("the " + std::string(t == start ? "start" : "end") + " of the window, " +
                                FormatLocal(TimeWindow::FromSeconds(t)) +
                                ", is a time the clock shows twice (it was set back): the slices could not name "
                                "their windows exactly; choose another");
   // Two cuts give three slices: daily slices from July 1 06:00 to July 3 12:00 meet at the
   // midnights of July 2 and July 3.
   std::vector<long long> bounds = Cuts(start, end, hoursPerSlice);
   bounds.insert(bounds.begin(), start);
   bounds.push_back(end);
   std::vector<WindowSlice> slices;
   for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
      const long long from = bounds[i], to = bounds[i + 1];
      // A row exactly on a bound is outside the slice ending there, so the next slice starts a
      // second earlier to take it in. The first keeps the caller's start, which excludes a row at
      // that second just as one whole extraction would.
      slices.push_back({Label(TimeWindow::FromSeconds(from), hoursPerSlice), i == 0 ? from : from - 1, to, from, to});
   }
   return Slices::Done(std::move(slices));
}

Result<SlicePlan> PlanSlices(const ExtractRequest &request, int hoursPerSlice)
{
   const ExtractionPreset *preset = FindPreset(request.dataType);
   if (!preset)
      return Result<SlicePlan>::Refused("data type " + std::to_string(request.dataType) +
                                        " has no table (the types 0 to 4 have one): nothing was extracted");
   if (preset->tableFlag == kWholeTableFlag)
      return Result<SlicePlan>::Refused("data type " + std::to_string(request.dataType) +
                                        " reads its whole table, without a time window: it is not cut into slices");
   auto window = ReadWindow(request.start, request.end);
   if (!window)
      return Result<SlicePlan>::Refused(window.Reason());
   auto slices = CutWindow(window.Value().first, window.Value().second, hoursPerSlice);
   if (!slices)
      return Result<SlicePlan>::Refused(slices.Reason());
   SlicePlan plan{{request.dataType, preset->database, preset->table, request.fields, request.cut},
                  std::move(slices.Value())};
   return Result<SlicePlan>::Done(std::move(plan));
}

std::string SliceFileName(const std::string &table, const WindowSlice &slice)
{
   return table + "_" + slice.label + ".root";
}

Result<long long> ReadWholeSlice(const std::string &path, const SliceSource &source, const WindowSlice &slice)
{
   using Entries = Result<long long>;
   if (!IsRegularFile(path))
      return Entries::Refused("there is no such file");
   RootFileName name(path);
   if (!name.Ok())
      return Entries::Refused("it cannot be opened");
   // Opening a file changes ROOT's current directory. Declared before the file, this restores the
   // caller's directory after the file is closed, on every return.
   TDirectory::TContext keep;
   std::unique_ptr<TFile> file;
   {
      // Damage is told in the answer, not by ROOT's messages.
      ErrorLevelGuard quiet(kFatal);
      file.reset(TFile::Open(name.Name().c_str(), "READ"));
   }
   name.Release();
   if (!file || file->IsZombie())
      return Entries::Refused("it cannot be read as a ROOT file");
   // ROOT sets this bit when it had to rebuild the list of keys, so a file from an interrupted
   // write is refused even though it opens.
   if (file->TestBit(TFile::kRecovered))
      return Entries::Refused("it was not closed when written");
   TTree *tree = file->Get<TTree>("tree"); // owned by file
   if (!tree)
      return Entries::Refused("it holds no tree \"tree\"");
   ProvenanceRecord r;
   std::string damage;
   if (!ReadProvenance(tree, &r, &damage))
      return Entries::Refused(damage.empty() ? "its tree has no provenance record"
                                             : "its provenance record is damaged: " + damage);
   // What was extracted is compared before how much, so a file of another table or window is
   // reported as that and not as a wrong count.
   const std::string differ = Differences(r, source, slice);
   if (!differ.empty())
      return Entries::Refused("it holds another extraction (" + differ + " not those asked for)");
   if (r.entries != tree->GetEntries())
      return Entries::Refused("its tree holds " + std::to_string(tree->GetEntries()) + " of the " +
                              std::to_string(r.entries) + " entries of its record");
   return Entries::Done(r.entries);
}

} // namespace quorvel
