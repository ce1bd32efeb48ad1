#ifndef QUORVEL_PROVENANCE_H
#define QUORVEL_PROVENANCE_H
// Where a tree came from: a small record kept in the tree's user-info list
// (TTree::GetUserInfo), so that it travels with the tree through saving,
// CloneTree/CopyTree and loading, and other tools can read it.
//
// Stored form: one TNamed named kProvenanceName whose title is the record as
// JSON (ProvenanceToJson; format 1). Its keys:
//   format           1
//   kind             "extraction" or "merge"
//   quorvel_version  git's description of the source at build time
//   root_version     the ROOT that ran it
//   ran_at_utc       "2026-12-24T09:03:50Z"
//   entries          entries of the tree written (-1: not known)
// extraction only:
//   data_type, table_flag, table, host, port, database, query
//   fields, cut      the field selection and general cut the query was made of
//   window           {zone, start_local, end_local (ISO 8601 with offset),
//                     start_unix, end_unix}
//   rows             rows the query returned
//   columns          result columns read into branches, in order
//   columns_skipped  result columns that matched no layout entry
//   calibration      {directory, files: [{file, sha256}]}: every calibration
//                    file read, relative to the directory where it lies in it
// merge only:
//   inputs           [{role, file, entries, record}], record null for an
//                    input tree without one
// Never a user name or a password: the record has no place for them, and
// nothing that makes a record is given them.
//
// Typical use:
//    quorvel::ProvenanceRecord r = quorvel::NewProvenanceRecord("extraction");
//    quorvel::SetExtractionSource(r, dataType, itable, machine, database, table, query);
//    quorvel::SetWindow(r, t1, t2);
//    r.rows = nrows; r.columns = ...; r.calibrationDir = dir; r.calibrationFiles = digests;
//    quorvel::AttachProvenance(tree, r);

#include <memory>
#include <string>
#include <vector>

class TTree;

namespace quorvel {

constexpr const char *kProvenanceName = "QuorvelProvenance";

struct CalibrationDigest {
   std::string file;   // path relative to the calibration directory, or as read
   std::string sha256; // lower-case hex
};

struct ProvenanceRecord;

struct ProvenanceInput {
   std::string role; // "alignment", "temperature"
   std::string file;
   long long entries = -1;
   std::shared_ptr<const ProvenanceRecord> record; // null: the input had none
};

struct ProvenanceRecord {
   std::string kind;
   std::string quorvelVersion, rootVersion, ranAtUtc;
   long long entries = -1;

   int dataType = -1, tableFlag = -1;
   std::string table, host;
   int port = 0;
   std::string database, query;
   std::string fields, cut;
   std::string zone, startLocal, endLocal;
   long long startUnix = 0, endUnix = 0;
   long long rows = 0;
   std::vector<std::string> columns, columnsSkipped;
   std::string calibrationDir;
   std::vector<CalibrationDigest> calibrationFiles;

   std::vector<ProvenanceInput> inputs;
};

// A record of the given kind with the versions and the time (UTC) filled in.
ProvenanceRecord NewProvenanceRecord(const std::string &kind);

// The connection and query of an extraction. `host` may carry a port
// ("db.example.org:3307"); without one the port is MySQL's 3306.
void SetExtractionSource(ProvenanceRecord &r, int dataType, int tableFlag, const std::string &host,
                         const std::string &database, const std::string &table, const std::string &query);

// The window [t1, t2] in UNIX seconds, with its local date-times and the
// process's zone.
void SetWindow(ProvenanceRecord &r, long long t1, long long t2);

// SHA-256 of the calibration files the tables are read from, those that
// exist: monitorDir/bol<N>/db.dat for N = 0..100, then the vertical file.
std::vector<CalibrationDigest> DigestCalibrationFiles(const std::string &monitorDir, const std::string &verticalFile);

// Stores the record in the tree's user info, replacing an earlier one. The
// tree keeps it when written, cloned or copied.
void AttachProvenance(TTree *tree, const ProvenanceRecord &r);

// The tree's record into *r; false when it has none (older files, other
// tools: *problem is made empty) or the stored text is not a record (*problem
// names the first fault found, see ProvenanceFromJson).
bool ReadProvenance(TTree *tree, ProvenanceRecord *r, std::string *problem = nullptr);

// Gives `to` the record of `from`; false (nothing changed) when `from` has none.
bool CopyProvenance(TTree *from, TTree *to);

// The record of a merge: its own versions and time, and the two inputs with
// their records (trees may be null: then entries -1 and no record).
ProvenanceRecord MergeProvenance(TTree *alignment, const std::string &alignmentFile, TTree *temperature,
                                 const std::string &temperatureFile);

} // namespace quorvel

#endif
