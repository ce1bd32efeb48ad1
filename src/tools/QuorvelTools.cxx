// Batch front of `./quorvel export`, `stats`, `info`, `reextract`, `follow`,
// `extract` and `merge`: the CSV export, the channel statistics, the
// provenance record of the tree in a ROOT file and its extraction run again,
// a table followed, extractions into files and the merge, without a panel
// or a display.
#include "ChannelStatistics.h"
#include "Export.h"
#include "FileReplacement.h"
#include "ExtractCommand.h"
#include "FollowCommand.h"
#include "MergeCommand.h"
#include "OutputToErrors.h"
#include "Provenance.h"
#include "ProvenanceFormat.h"
#include "TerminalText.h"
#include "RecordedQuery.h"
#include "Reextraction.h"

#include "TError.h"
#include "TFile.h"
#include "TTree.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

const char *kUsage =
   "usage: quorvel export FILE.root [--csv OUT] [--tree NAME]   CSV of the tree (default OUT: FILE.csv)\n"
   "       quorvel stats FILE.root [--csv OUT] [--tree NAME]    channel statistics table (and CSV)\n"
   "       quorvel info FILE.root [--json] [--tree NAME]        provenance record of the tree (exit 1 if damaged)\n"
   "       quorvel reextract FILE.root [--tree NAME] [--trust-cut]\n"
   "                                                            the recorded extraction again: exit 0 if the\n"
   "                                                            data are identical, 1 if not, 3 if it could not run;\n"
   "                                                            a recorded cut runs once confirmed on the terminal,\n"
   "                                                            or with --trust-cut\n"
   "       quorvel follow --type N --select EXPR ...            (see quorvel follow --help)\n"
   "       quorvel merge ALIGNMENT.root TEMPERATURE.root [--out DIR] [--pdf FILE]\n"
   "                                                            the merge into DIR/dcs.root and DIR's torque\n"
   "                                                            table (default: as the panel's), the deformation\n"
   "                                                            pages into FILE; prints the files and averages\n"
   "       quorvel extract --type N --from T --to T --out FILE.root  the table of data type N over a window\n"
   "                                                            (see quorvel extract --help)\n"
   "OUT \"-\" is standard output. NAME defaults to \"tree\".\n";

struct Options {
   std::string file, tree = "tree", csv;
   bool json = false;
   bool trustCut = false; // reextract: the record's own SQL runs without asking
};

enum { kOk = 0, kFailed = 1, kBadUsage = 2, kNotRun = 3 };
constexpr int kDifferent = kFailed;

bool Parse(int argc, char **argv, Options &o)
{
   for (int i = 2; i < argc; ++i) {
      const std::string a = argv[i];
      const bool hasValue = i + 1 < argc;
      if (a == "--csv" && hasValue)
         o.csv = argv[++i];
      else if (a == "--tree" && hasValue)
         o.tree = argv[++i];
      else if (a == "--json")
         o.json = true;
      else if (a == "--trust-cut")
         o.trustCut = true;
      else if (o.file.empty() && a.rfind("--", 0) != 0)
         o.file = a;
      else
         return false;
   }
   return !o.file.empty();
}

// The file stays open as long as the tree is used.
struct OpenTree {
   std::unique_ptr<TFile> file;
   TTree *tree = nullptr; // owned by file
};

bool Open(const Options &o, OpenTree &t)
{
   if (!quorvel::IsRegularFile(o.file)) {
      std::fprintf(stderr, "quorvel: %s is no readable file\n", o.file.c_str());
      return false;
   }
   t.file.reset(TFile::Open(o.file.c_str(), "READ"));
   if (!t.file || t.file->IsZombie()) {
      std::fprintf(stderr, "quorvel: %s cannot be read as a ROOT file\n", o.file.c_str());
      return false;
   }
   t.tree = t.file->Get<TTree>(o.tree.c_str());
   if (!t.tree) {
      std::fprintf(stderr, "quorvel: %s holds no tree \"%s\"\n", o.file.c_str(), o.tree.c_str());
      return false;
   }
   return true;
}

// Messages go where the data do not.
std::FILE *MessageStream(const Options &o)
{
   return o.csv == "-" ? stderr : stdout;
}

std::string DefaultCsv(const std::string &file)
{
   const std::string base =
      file.size() > 5 && file.compare(file.size() - 5, 5, ".root") == 0 ? file.substr(0, file.size() - 5) : file;
   return base + ".csv";
}

int Export(Options &o, OpenTree &t)
{
   if (o.csv.empty())
      o.csv = DefaultCsv(o.file);
   const quorvel::ExportResult n = quorvel::Export({t.tree, o.csv, quorvel::ExportFormat::kCsv});
   if (!n) {
      std::fprintf(stderr, "quorvel: CSV of %s not written to %s: %s\n", o.file.c_str(), o.csv.c_str(),
                   n.Reason().c_str());
      return kFailed;
   }
   std::fprintf(MessageStream(o), "%s: %ld entries of tree \"%s\" written to %s\n", o.file.c_str(), n.Value(),
                o.tree.c_str(), o.csv.c_str());
   return kOk;
}

int Stats(Options &o, OpenTree &t)
{
   quorvel::ChannelStatistics stats;
   if (!stats.Fill(t.tree))
      return kFailed;
   if (o.csv != "-")
      std::fputs(stats.FormatTable().c_str(), stdout);
   std::string why;
   if (!o.csv.empty() && !stats.WriteCsvFile(o.csv, &why)) {
      std::fprintf(stderr, "quorvel: statistics CSV not written to %s: %s\n", o.csv.c_str(), why.c_str());
      return kFailed;
   }
   if (!o.csv.empty() && o.csv != "-")
      std::printf("statistics of %zu channel quantities written to %s\n", stats.Rows().size(), o.csv.c_str());
   return kOk;
}

// A record that is there but cannot be read is named as damaged, with its
// first fault, and the command fails; a tree without one is no failure.
int Info(Options &o, OpenTree &t)
{
   quorvel::ProvenanceRecord r;
   std::string damage;
   const bool has = quorvel::ReadProvenance(t.tree, &r, &damage);
   const int status = damage.empty() ? kOk : kFailed;
   if (o.json) {
      nlohmann::ordered_json j = {{"file", o.file}, {"tree", o.tree}, {"entries", t.tree->GetEntries()}};
      j["provenance"] = has ? nlohmann::ordered_json::parse(quorvel::ProvenanceToJson(r)) : nullptr;
      if (!damage.empty())
         j["provenance_damaged"] = damage;
      std::printf("%s\n", j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
      return status;
   }
   std::printf("file: %s\ntree: %s (%lld entries)\n", quorvel::TerminalText(o.file).c_str(),
               quorvel::TerminalText(o.tree).c_str(), t.tree->GetEntries());
   if (!damage.empty())
      std::printf("damaged provenance record: %s\n", quorvel::TerminalText(damage).c_str());
   else if (!has)
      std::printf("no provenance record: the tree was written before Quorvel kept one, or by another tool\n");
   else
      std::fputs(quorvel::ProvenanceToText(r).c_str(), stdout);
   return status;
}

// The user's yes to the record's cut, asked where the user sees the question
// and answers it: standard error and input both a terminal. Without one,
// nobody can say it, and only --trust-cut does.
bool CutConfirmed(const Options &o, const quorvel::RecordedQuery &recorded, const std::string &host)
{
   if (!recorded.NeedsConfirmation() || o.trustCut)
      return true;
   if (!isatty(0) || !isatty(2))
      return false;
   std::fprintf(stderr, "the provenance record of %s has a cut, SQL from the file, to be run on %s:\n%s", o.file.c_str(),
                host.c_str(), recorded.Shown().c_str());
   std::fprintf(stderr, "run this cut? [y/N] ");
   std::fflush(stderr);
   char line[64] = "";
   if (!std::fgets(line, sizeof line, stdin))
      return false;
   std::string answer = line;
   answer.erase(answer.find_last_not_of(" \t\r\n") + 1);
   return answer == "y" || answer == "Y" || answer == "yes";
}

// The tree's provenance record; false, with the reason said, when it has
// none or a damaged one.
bool RecordOf(const Options &o, OpenTree &t, quorvel::ProvenanceRecord &r)
{
   std::string damage;
   if (quorvel::ReadProvenance(t.tree, &r, &damage))
      return true;
   if (damage.empty())
      std::fprintf(stderr, "quorvel: %s holds no provenance record: nothing to re-extract\n", o.file.c_str());
   else
      std::fprintf(stderr, "quorvel: %s not re-extracted: damaged provenance record: %s\n", o.file.c_str(),
                   quorvel::TerminalText(damage).c_str());
   return false;
}

// Whether the record may run: its cut confirmed where it has one to run;
// false, with the refusal said, when not. What cannot run at all is refused
// by the re-extraction itself.
bool CutMayRun(Options &o, const quorvel::ProvenanceRecord &r)
{
   const quorvel::RecordedQuery recorded(r);
   if (r.kind != "extraction" || !recorded.Problem().empty() ||
       CutConfirmed(o, recorded, quorvel::ReextractionHost(r)))
      return true;
   std::fprintf(stderr,
                "quorvel: %s not re-extracted: the record's cut is SQL from the file, run only when confirmed on a "
                "terminal or with --trust-cut:\n%s",
                o.file.c_str(), recorded.Shown().c_str());
   return false;
}

int Reextract(Options &o, OpenTree &t)
{
   quorvel::ProvenanceRecord r;
   if (!RecordOf(o, t, r) || !CutMayRun(o, r))
      return kNotRun;
   quorvel::ReextractionReport rep;
   // The extraction's own lines (calibration files, query, tree summary)
   // would bury the report: they go to standard error.
   bool ran;
   {
      quorvel::OutputToErrors quiet;
      ran = quorvel::Reextract(t.tree, r, &rep, true);
   }
   if (!ran) {
      std::fprintf(stderr, "quorvel: %s not re-extracted: %s\n", o.file.c_str(), rep.problem.c_str());
      return kNotRun;
   }
   std::printf("file: %s\n%s", o.file.c_str(), quorvel::FormatReport(rep).c_str());
   return rep.DataIdentical() ? kOk : kDifferent;
}

// A command on the tree of one file, or one that reads its own arguments.
struct Command {
   const char *name;
   int (*run)(Options &, OpenTree &);         // on the tree of one file
   int (*own)(int argc, char **argv) = nullptr; // reads its own arguments
};

const Command kCommands[] = {{"export", Export},
                             {"stats", Stats},
                             {"info", Info},
                             {"reextract", Reextract},
                             {"follow", nullptr, quorvel::RunFollowCommand},
                             {"merge", nullptr, quorvel::RunMergeCommand},
                             {"extract", nullptr, quorvel::RunExtractCommand}};

} // namespace

int main(int argc, char **argv)
{
   gErrorIgnoreLevel = kWarning;
   Options o;
   const Command *command = nullptr;
   for (const Command &c : kCommands)
      if (argc > 1 && !std::strcmp(argv[1], c.name))
         command = &c;
   if (command && command->own)
      return command->own(argc, argv);
   if (!command || !Parse(argc, argv, o)) {
      std::fputs(kUsage, stderr);
      return kBadUsage;
   }
   OpenTree t;
   if (!Open(o, t))
      return kFailed;
   return command->run(o, t);
}
