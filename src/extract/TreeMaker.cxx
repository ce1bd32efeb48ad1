#include "TreeMaker.h"

#include "CalibrationTable.h"
#include "CdbExtraction.h"
#include "CdbQuery.h"
#include "ConnectionAdvice.h"
#include "QuorvelSettings.h"
#include "TreeSummary.h"
#include "WorkFiles.h"

#include "TError.h"
#include "TFile.h"
#include "TROOT.h"
#include "TSQLServer.h"
#include "TString.h"
#include "TSystem.h"
#include "TTree.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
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

// The vertical file is named relative to the working directory of the
// session: the record keeps where it was, wherever the record is read.
std::string AbsolutePath(const char *file)
{
   TString path(file);
   gSystem->PrependPathName(gSystem->WorkingDirectory(), path);
   return path.Data();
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
   const std::string monitor = QuorvelSettings::MonitorDir();
   // Digested as they are read, so that a record names the very bytes whose
   // constants the tables hold, also when the files are edited later.
   std::vector<quorvel::CalibrationDigest> files;
   const int problem = quorvel::ReadCalibrationFiles(monitor, quorvel::kVerticalCalibrationFile,
                                                     {xcal, ycal, scal, rotzcal, rotmcal}, &files);
   for (quorvel::CalibrationDigest &d : files)
      if (d.file == quorvel::kVerticalCalibrationFile)
         d.file = AbsolutePath(quorvel::kVerticalCalibrationFile);
   if (!fCalibration)
      fCalibration = new quorvel::CalibrationSnapshot;
   fCalibration->directory = monitor;
   fCalibration->files = std::move(files);
   return problem;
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

namespace {

// The new tree's summary goes to the terminal, then it replaces the previous
// one, which is released now: until then a failure keeps the previous tree.
TTree *Replace(TTree *&tree, std::unique_ptr<TTree> made)
{
   if (!made)
      return nullptr;
   quorvel::PrintTreeSummary(*made);
   printf("Tree was read\n");
   made->ResetBranchAddresses();
   if (tree)
      delete tree;
   tree = made.release();
   Watched(tree);
   return tree;
}

} // namespace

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
                                            output,
                                            DataType,
                                            fCalibration};
   try {
      return Replace(tree, quorvel::CdbExtraction(request, {xcal, ycal, scal, rotzcal, rotmcal}).Run());
   } catch (const std::bad_alloc &) {
      // Everything the extraction held is released on the way out: the
      // previous tree and the files stay as they were.
      Error("TreeMaker::GetCdbTree", "out of memory during the extraction; no tree made, the previous tree is kept");
      return nullptr;
   }
}
