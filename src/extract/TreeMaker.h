#ifndef QUORVEL_TREEMAKER_H
#define QUORVEL_TREEMAKER_H
// Makes Tree reading Condition Database or files.
//
// One TreeMaker serves the control panel for its whole life: it loads the
// alignment calibration constants once, at construction, and builds a new
// tree from a conditions table on every extraction. The tree it returns
// stays owned here and is released by the next extraction.

#include "Result.h"

#include "Rtypes.h"

class TTree;
class TFile;
class TSQLServer;

namespace quorvel {
struct CalibrationSnapshot;
struct ExtractionRequest;
} // namespace quorvel

class TreeMaker {
public:
   // CurrentTree, Db, TreeName, TreeTitle and DbInitFlag are never written
   // by any operation: they are kept for the callers and macros that read
   // them (null, or 0), and the destructor still releases what a caller
   // stored in CurrentTree or Db.
   TTree *CurrentTree;
   TSQLServer *Db;
   int DataType;
   const char *TreeName;
   const char *TreeTitle;
   TFile *hfile; // file of CreateTree; owned
   TTree *tree;  // tree built last; owned, released by the next extraction or CreateTree
   int DbInitFlag;

   // Calibration constants, [chamber production number 0..300][sensor 0..3].
   Float_t xcal[301][4];
   Float_t ycal[301][4];
   Float_t scal[301][4];
   Float_t rotzcal[301][4];
   Float_t rotmcal[301][4];

   TreeMaker();
   TreeMaker(int idummy);
   virtual ~TreeMaker();

   int InitCdb(const char *hostname, const char *dbname, const char *username, const char *password);
   int InitTree(int datatype);
   void ReadTreeConfiguration(char *fconf_name);
   // TreeName (never set, so null); owned by whoever set it.
   const char *GetTreeName();
   // Loads the calibration files into the five tables (CalibrationTable.h).
   int InitCal();
   void CreateTree(char *name);
   // The new tree, owned by this TreeMaker and released by its next
   // extraction, its next CreateTree or its destruction; null if refused.
   TTree *GetCdbTree(char *machine, char *database, char *username, char *pwd, int itable, char *tablename,
                     char *fieldselection, int yy1, int mm1, int dd1, int hh1, int mi1, int ss1, int yy2, int mm2,
                     int dd2, int hh2, int mi2, int ss2, char *generalcut, int output = 0);
   // The same extraction by request, with this TreeMaker's calibration and
   // data type: the new tree, owned as GetCdbTree's, or why none was made.
   quorvel::Result<TTree *> Extract(const quorvel::ExtractionRequest &request);

private:
   // The calibration files as InitCal read them, for the trees' provenance
   // records; owned, null until InitCal.
   quorvel::CalibrationSnapshot *fCalibration = nullptr; //!

   ClassDef(TreeMaker, 0) // Makes Tree reading Condition Database or files
};

#endif
