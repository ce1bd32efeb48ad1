#ifndef QUORVEL_TABLEREQUEST_H
#define QUORVEL_TABLEREQUEST_H
// One extraction asked for by what it reads, in texts it owns: the server
// and credentials are those of the settings for its table flag (the Irvo
// ones for flag 4, the main ones otherwise). The re-extraction, the follower
// and the application layer all extract through it.
//
//    quorvel::AlignmentCalibration none(false);
//    quorvel::TreeResult r = quorvel::ExtractTable(quorvel::RecordedRequest(record, t1, t2), none);

#include "CdbExtraction.h"
#include "QuorvelSettings.h"

#include <string>

namespace quorvel {

class AlignmentCalibration;
struct ProvenanceRecord;

struct TableRequest {
   int dataType = -1; // for the record only
   int tableFlag = 0;
   std::string database, table, fields = "*", cut;
   long long start = 0, end = 0; // UNIX seconds
   int output = 0;               // 1: the text dump as well
};

// The credentials of the settings for `tableFlag`; the settings' own.
const QuorvelSettings::Credentials &CredentialsFor(int tableFlag);

// The extraction `r` records, over [t1, t2] (UNIX seconds).
TableRequest RecordedRequest(const ProvenanceRecord &r, long long t1, long long t2);

// The tree of `request`, owned by the caller, with the tables of
// `calibration` (which alignment tables need read), or why none was made.
TreeResult ExtractTable(const TableRequest &request, AlignmentCalibration &calibration);

} // namespace quorvel

#endif
