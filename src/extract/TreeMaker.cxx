#include "TreeMaker.h"

#include "AlignmentCalibration.h"
#include "CdbExtraction.h"
#include "CdbQuery.h"
#include "ConnectionAdvice.h"
#include "QuorvelSettings.h"
#include "WorkFiles.h"

#include "TError.h"
#include "TFile.h"
#include "TROOT.h"
#include "TSQLServer.h"
#include "TTree.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

ClassImp(TreeMaker);

namespace {

// The tree and the file of a TreeMaker can be deleted behind its back: a tree
// made while a user's file was the current directory goes when that file is
// closed. The watcher hears of every such deletion through ROOT's cleanup list
// and forgets the pointer, so that the TreeMaker never deletes it a second time.
class OwnedObjectWatcher final : public TObject {
public:
   static OwnedObjectWatcher &Get()
   {
      // Never deleted: ROOT may still report deletions while the process ends.
      static OwnedObjectWatcher *w = [] {
         auto *p = new OwnedObjectWatcher;
         gROOT->GetListOfCleanups()->Add(p);
         return p;
      }();
      return *w;
   }
   void Watch(TreeMaker *m)
   {
      if (std::find(fMakers.begin(), fMakers.end(), m) == fMakers.end())
         fMakers.push_back(m);
   }
   void Forget(TreeMaker *m) { fMakers.erase(std::remove(fMakers.begin(), fMakers.end(), m), fMakers.end()); }
   void RecursiveRemove(TObject *obj) override
   {
      for (TreeMaker *m : fMakers) {
         if (m->tree == obj)
            m->tree = nullptr;
         if (m->hfile == obj)
            m->hfile = nullptr;
         if (m->CurrentTree == obj)
            m->CurrentTree = nullptr;
      }
   }

private:
   std::vector<TreeMaker *> fMakers;
};

void Watched(TObject *obj)
{
   if (obj)
      obj->SetBit(kMustCleanup);
}

const char *Text(const char *s)
{
   return s ? s : "";
}

} // namespace

TreeMaker::TreeMaker()
   : CurrentTree(nullptr), Db(nullptr), DataType(-1), TreeName(nullptr), TreeTitle(nullptr), hfile(nullptr),
     tree(nullptr), DbInitFlag(0), xcal(), ycal(), scal(), rotzcal(), rotmcal()
{
   OwnedObjectWatcher::Get().Watch(this);
   int problem = InitCal();
   if (problem != 0)
      printf(" Problem in calibration reading for bol%d\n", problem);
}

TreeMaker::TreeMaker(int)
   : CurrentTree(nullptr), Db(nullptr), DataType(-1), TreeName(nullptr), TreeTitle(nullptr), hfile(nullptr),
     tree(nullptr), DbInitFlag(0), xcal(), ycal(), scal(), rotzcal(), rotmcal()
{
   OwnedObjectWatcher::Get().Watch(this);
}

TreeMaker::~TreeMaker()
{
   OwnedObjectWatcher::Get().Forget(this);
   if (CurrentTree)
      delete CurrentTree;
   if (Db)
      delete Db;
   if (tree)
      delete tree;
   if (hfile)
      delete hfile;
   delete fCalibration;
}

int TreeMaker::InitCdb(const char *hostname, const char *dbname, const char *username, const char *password)
{
   std::string url = quorvel::CdbConnectionUrl(hostname, dbname);
   printf("%s  %s\n", url.c_str(), Text(username));
   if (url.empty()) {
      Error("TreeMaker::InitCdb", "host or database name holds '?' or '&'; not connected");
      return 1;
   }
   // Without a host the client would try a local server nobody configured.
   if (Text(hostname)[0] == '\0') {
      Error("TreeMaker::InitCdb", "%s; not connected", QuorvelSettings::NoHostMessage().c_str());
      return 1;
   }
   // Only a test: the connection is closed again at once.
   std::unique_ptr<TSQLServer> server(TSQLServer::Connect(url.c_str(), Text(username), Text(password)));
   if (!server)
      Error("TreeMaker::InitCdb", "%s", quorvel::NoConnectionMessage(Text(hostname)).c_str());
   return 1;
}

int TreeMaker::InitTree(int datatype)
{
   static const char *const kConfig[] = {"table_dravon.dat",  "table_endcap.dat", "table_temperature.dat",
                                         "table_bsensor.dat", "table_irvo.dat",   "table_lorvex.dat",
                                         "table_rpc.dat",     "table_tgc.dat",    "table_calib.dat"};
   DataType = datatype;
   if (datatype == -1) {
      printf("TreeMaker::InitTree(): Data type not defined\n");
      return 0;
   }
   if (datatype < 0 || datatype > 8)
      return 1;
   ReadTreeConfiguration(const_cast<char *>(kConfig[datatype]));
   return 1;
}

void TreeMaker::ReadTreeConfiguration(char *) {}

const char *TreeMaker::GetTreeName()
{
   return TreeName;
}

int TreeMaker::InitCal()
{
   if (!fCalibration)
      fCalibration = new quorvel::CalibrationSnapshot;
   return quorvel::ReadCalibration({xcal, ycal, scal, rotzcal, rotmcal}, *fCalibration);
}

void TreeMaker::CreateTree(char *name)
{
   if (tree) {
      delete tree;
      tree = nullptr;
   }
   if (hfile) {
      delete hfile;
      hfile = nullptr;
   }
   std::string file = quorvel::TableTreeFile(Text(name));
   hfile = new TFile(file.c_str(), "RECREATE", "", 1);
   Watched(hfile);
   tree = new TTree(Text(name), "test", 99);
   // A file that could not be created cannot hold the tree: keep it in memory.
   if (hfile->IsZombie())
      tree->SetDirectory(nullptr);
   Watched(tree);
}

TTree *TreeMaker::GetCdbTree(char *machine, char *database, char *username, char *pwd, int itable, char *tablename,
                             char *fieldselection, int yy1, int mm1, int dd1, int hh1, int mi1, int ss1, int yy2,
                             int mm2, int dd2, int hh2, int mi2, int ss2, char *generalcut, int output)
{
   const quorvel::ExtractionRequest request{machine,
                                            database,
                                            username,
                                            pwd,
                                            itable,
                                            tablename,
                                            fieldselection,
                                            {yy1, mm1, dd1, hh1, mi1, ss1},
                                            {yy2, mm2, dd2, hh2, mi2, ss2},
                                            generalcut,
                                            output};
   quorvel::Result<TTree *> made = Extract(request);
   return made ? made.Value() : nullptr;
}

// The new tree replaces the previous one, which is released now: until then
// a failure keeps the previous tree.
quorvel::Result<TTree *> TreeMaker::Extract(const quorvel::ExtractionRequest &request)
{
   quorvel::ExtractionRequest mine = request;
   mine.dataType = DataType;
   mine.calibration = fCalibration;
   quorvel::TreeResult made = quorvel::ExtractTable(mine, {xcal, ycal, scal, rotzcal, rotmcal});
   if (!made)
      return quorvel::Result<TTree *>::Refused(made.Reason());
   delete tree;
   tree = made.Value().release();
   Watched(tree);
   return quorvel::Result<TTree *>::Done(tree);
}
