/*
 * Runs a recorded extraction again and reports how its result differs from the tree at hand.
 * Reextract() fills the report in stages: the host and table, then any refusal, and after a
 * successful extraction the comparisons of entries and calibration files. The calibration state of
 * the new run is taken from the new tree's own provenance record. FormatReport() turns the
 * findings into text and does not print `problem`, so callers look at Reextract()'s result first.
 */
#include "Reextraction.h"

#include "AlignmentCalibration.h"
#include "QuorvelSettings.h"
#include "RecordedQuery.h"
#include "TableRequest.h"
#include "TerminalText.h"

#include "TTree.h"

#include <map>
#include <sstream>

namespace quorvel {

namespace {

constexpr std::size_t kListedEntries = 10;

std::map<std::string, std::string> ByName(const std::vector<CalibrationDigest> &files)
{
   std::map<std::string, std::string> m;
   // A file listed twice keeps its last digest.
   for (const CalibrationDigest &d : files)
      m[d.file] = d.sha256;
   return m;
}

// Leaf and file names come from the file: shown with their controls escaped.
std::string Joined(const std::vector<std::string> &items)
{
   std::string s;
   for (const std::string &i : items)
      s += (s.empty() ? "" : " ") + TerminalText(i);
   return s;
}

void AddDataFindings(std::ostringstream &out, const TreeDifference &d)
{
   out << "entries: " << d.entriesBefore << " recorded, " << d.entriesAfter << " now\n";
   if (!d.onlyBefore.empty())
      out << "leaves only in the file: " << Joined(d.onlyBefore) << "\n";
   if (!d.onlyAfter.empty())
      out << "leaves only in the new extraction: " << Joined(d.onlyAfter) << "\n";
   out << "entries differing: " << d.differing << "\n";
   for (const EntryDifference &e : d.first)
      out << "  entry " << e.entry << ": " << Joined(e.leaves) << "\n";
   // `differing` can exceed the entries listed: 25 differing with 10 listed prints "(15 more)".
   // The cast keeps the arithmetic signed.
   if (d.differing > static_cast<Long64_t>(d.first.size()))
      out << "  (" << d.differing - static_cast<Long64_t>(d.first.size()) << " more)\n";
}

// Why the record cannot run again against host, "" when it can.
std::string Refusal(const ProvenanceRecord &r, const std::string &host, bool cutConfirmed)
{
   // The kind is tested first, so that a derived tree gets advice about its inputs and not a
   // complaint about its query.
   if (r.kind != "extraction")
      return "the tree was not extracted but made by a " + r.kind + "; re-extract its inputs";
   const std::string why = RecordedQuery(r).Refusal(cutConfirmed);
   if (!why.empty())
      return why;
   return host.empty() ? QuorvelSettings::NoHostMessage() : "";
}

} // namespace

std::string ReextractionHost(const ProvenanceRecord &r)
{
   return CredentialsFor(r.tableFlag).host;
}

std::vector<CalibrationChange> CompareCalibration(const std::vector<CalibrationDigest> &before,
                                                  const std::vector<CalibrationDigest> &now)
{
   // Two passes over maps sorted by name. With a:1, b:2 before and b:3, c:4 now, the first pass
   // gives a "missing now" and b "changed", the second c "new". Equal digests add nothing.
   const auto was = ByName(before), is = ByName(now);
   std::vector<CalibrationChange> changes;
   for (const auto &[file, sha] : was) {
      auto it = is.find(file);
      if (it == is.end())
         changes.push_back({file, "missing now"});
      else if (it->second != sha)
         changes.push_back({file, "changed"});
   }
   for (const auto &[file, sha] : is)
      if (!was.count(file))
         changes.push_back({file, "new"});
   return changes;
}

bool Reextract(TTree *tree, const ProvenanceRecord &r, ReextractionReport *rep, bool cutConfirmed)
{
   // Filled in before the refusal test, so that a report with a problem still names its server and
   // table.
   rep->host = ReextractionHost(r);
   rep->database = r.database;
   rep->table = r.table;
   rep->problem = Refusal(r, rep->host, cutConfirmed);
   if (!rep->problem.empty())
      return false;
   // The alignment corrections use the calibration as it is now; other
   // tables use none, so their makers read no files.
   AlignmentCalibration calibration(r.tableFlag == 0);
   TreeResult again = ExtractTable(RecordedRequest(r, r.startUnix, r.endUnix), calibration);
   if (!again) {
      rep->problem = "the extraction could not run against " + rep->host + ": " + again.Reason();
      return false;
   }
   // `again` owns the new tree, which has to live until its record has been read below.
   rep->data = CompareTrees(tree, again.Value().get(), kListedEntries);
   ProvenanceRecord now;
   ReadProvenance(again.Value().get(), &now);
   rep->calibrationDirBefore = r.calibrationDir;
   rep->calibrationDirNow = now.calibrationDir;
   rep->calibration = CompareCalibration(r.calibrationFiles, now.calibrationFiles);
   return true;
}

std::string FormatReport(const ReextractionReport &rep)
{
   std::ostringstream out;
   out << "re-extracted " << rep.database << "." << rep.table << " from " << rep.host << "\n";
   AddDataFindings(out, rep.data);
   if (rep.calibrationDirBefore != rep.calibrationDirNow)
      out << "calibration directory: " << TerminalText(rep.calibrationDirBefore) << " recorded, "
          << TerminalText(rep.calibrationDirNow) << " now\n";
   // The count takes in missing and new files as well as changed ones.
   out << "calibration files changed: " << rep.calibration.size() << "\n";
   for (const CalibrationChange &c : rep.calibration)
      out << "  " << c.change << ": " << TerminalText(c.file) << "\n";
   // The verdict rests on the data alone: with equal entries it is "identical" even if calibration
   // files changed.
   out << (rep.DataIdentical() ? "identical\n" : "different\n");
   return out.str();
}

} // namespace quorvel
