/*
 * Builds provenance records and keeps them as JSON in the title of a TNamed in a tree's user info,
 * so that a record is saved with its tree. NewProvenanceRecord starts a record,
 * SetExtractionSource and SetWindow fill it in, and AttachProvenance stores it. ReadProvenance
 * parses it back, and both copying and merging rely on that; a merge nests the records of its two
 * inputs.
 */
#include "Provenance.h"

#include "IsoTime.h"
#include "ProvenanceFormat.h"
#include "QuorvelVersion.h"
#include "Sha256.h"
#include "WorkFiles.h"

#include "TList.h"
#include "TNamed.h"
#include "TROOT.h"
#include "TTree.h"

#include <cstdlib>
#include <ctime>

namespace quorvel {

namespace {

constexpr int kDefaultMySqlPort = 3306;

// The record object in the tree's user info (owned by the tree), or null.
TNamed *StoredRecord(TTree *tree)
{
   TList *info = tree ? tree->GetUserInfo() : nullptr;
   return info ? dynamic_cast<TNamed *>(info->FindObject(kProvenanceName)) : nullptr;
}

void Digest(std::vector<CalibrationDigest> &out, const std::string &path, const std::string &shown)
{
   std::string hex;
   // A file that cannot be hashed is left out, so the list may be shorter than the set of files
   // tried.
   if (Sha256File(path, &hex))
      out.push_back({shown, hex});
}

ProvenanceInput Input(const char *role, TTree *tree, const std::string &file)
{
   ProvenanceInput in;
   in.role = role;
   in.file = file;
   if (!tree)
      return in;
   in.entries = tree->GetEntries();
   auto r = std::make_shared<ProvenanceRecord>();
   // The nested record stays null unless it was read successfully.
   if (ReadProvenance(tree, r.get()))
      in.record = r;
   return in;
}

} // namespace

ProvenanceRecord NewProvenanceRecord(const std::string &kind)
{
   ProvenanceRecord r;
   r.kind = kind;
   r.quorvelVersion = QUORVEL_VERSION;
   r.rootVersion = gROOT ? gROOT->GetVersion() : "";
   r.ranAtUtc = UtcIso8601(static_cast<long long>(std::time(nullptr)));
   return r;
}

void SetExtractionSource(ProvenanceRecord &r, int dataType, int tableFlag, const std::string &host,
                         const std::string &database, const std::string &table, const std::string &query)
{
   r.dataType = dataType;
   r.tableFlag = tableFlag;
   r.table = table;
   r.database = database;
   r.query = query;
   r.host = host;
   r.port = kDefaultMySqlPort;
   const auto colon = host.rfind(':');
   // Only a single colon splits off a port: "db:3307" gives host "db" and port 3307, while "::1"
   // has several colons and stays whole with the default port.
   if (colon != std::string::npos && host.find(':') == colon) {
      r.host = host.substr(0, colon);
      r.port = std::atoi(host.c_str() + colon + 1);
   }
}

void SetWindow(ProvenanceRecord &r, long long t1, long long t2)
{
   r.zone = LocalZoneName();
   r.startUnix = t1;
   r.endUnix = t2;
   r.startLocal = LocalIso8601(t1);
   r.endLocal = LocalIso8601(t2);
}

std::vector<CalibrationDigest> DigestCalibrationFiles(const std::string &monitorDir, const std::string &verticalFile)
{
   std::vector<CalibrationDigest> out;
   for (int n = 0; n <= kLastCalibrationChamber; ++n) {
      const std::string rel = ChamberCalibrationName(n);
      Digest(out, monitorDir + "/" + rel, rel);
   }
   Digest(out, verticalFile, verticalFile);
   return out;
}

void AttachProvenance(TTree *tree, const ProvenanceRecord &r)
{
   if (!tree)
      return;
   TList *info = tree->GetUserInfo();
   // Looks again after each removal, so duplicates go too; the old record leaves the list before
   // it is deleted, or the list would keep a dangling pointer.
   while (TNamed *old = StoredRecord(tree)) {
      info->Remove(old);
      delete old;
   }
   info->Add(new TNamed(kProvenanceName, ProvenanceToJson(r).c_str()));
}

bool ReadProvenance(TTree *tree, ProvenanceRecord *r, std::string *problem)
{
   if (problem)
      problem->clear();
   TNamed *stored = StoredRecord(tree);
   // A tree without a record gives false with the problem text left empty.
   return stored && r && ProvenanceFromJson(stored->GetTitle(), r, problem);
}

bool CopyProvenance(TTree *from, TTree *to)
{
   ProvenanceRecord r;
   // Reading comes first, so a failed read leaves the record already in the target untouched.
   if (!to || !ReadProvenance(from, &r))
      return false;
   AttachProvenance(to, r);
   return true;
}

ProvenanceRecord MergeProvenance(TTree *alignment, const std::string &alignmentFile, TTree *temperature,
                                 const std::string &temperatureFile)
{
   ProvenanceRecord r = NewProvenanceRecord("merge");
   r.inputs.push_back(Input("alignment", alignment, alignmentFile));
   r.inputs.push_back(Input("temperature", temperature, temperatureFile));
   return r;
}

} // namespace quorvel
