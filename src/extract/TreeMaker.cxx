#include "TreeMaker.h"

#include "CdbValueSlots.h"
#include "QuorvelMySQLResult.h"
#include "QuorvelMySQLServer.h"
#include "QuorvelProgress.h"
#include "QuorvelSettings.h"
#include "qreco.h"

#include "TDatime.h"
#include "TDirectory.h"
#include "TError.h"
#include "TFile.h"
#include "TROOT.h"
#include "TSQLResult.h"
#include "TSQLRow.h"
#include "TSQLServer.h"
#include "TTree.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

ClassImp(TreeMaker);

namespace {

// The tree and the file of a TreeMaker can be deleted behind its back: a tree
// made while a user's file was the current directory goes when that file is
// closed. The watcher hears of every such deletion through ROOT's cleanup list
// and forgets the pointer, so that the TreeMaker never deletes it a second time.
class OwnedObjectWatcher : public TObject {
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

// The URL of a conditions database. TLS (with a verified server) is asked
// for when the settings of that server say so: the main server's setting for
// its host, the Irvo server's for its own, the main one's for any other host.
// A host or database naming URL options of its own is refused (empty URL):
// it could switch TLS off behind the setting's back.
std::string ConnectionUrl(const char *host, const char *database)
{
   const std::string h = Text(host), d = Text(database);
   if (h.find_first_of("?&") != std::string::npos || d.find_first_of("?&") != std::string::npos)
      return "";
   const bool isMain = h == QuorvelSettings::Main().host;
   const bool isIrvo = !h.empty() && h == QuorvelSettings::Irvo().host;
   const bool ssl = (isMain && QuorvelSettings::MainSSL()) || (isIrvo && QuorvelSettings::IrvoSSL()) ||
                    (!isMain && !isIrvo && QuorvelSettings::MainSSL());
   return "mysql://" + h + "/" + d + (ssl ? "?ssl=1" : "");
}

// Alignment columns that take part in the derived values and the corrections.
enum Role { kNone, kChanid, kStime, kX, kY, kScale, kRotZ };

Role RoleOf(const char *name)
{
   static const struct { const char *name; Role role; } kRoles[] = {
      {"chanid", kChanid}, {"stime", kStime}, {"x", kX}, {"y", kY}, {"scale", kScale}, {"rotZ", kRotZ}};
   for (const auto &r : kRoles)
      if (std::strcmp(r.name, name) == 0)
         return r.role;
   return kNone;
}

// Chamber number and sensor of the vertical sensor groups, channels 2021..2036.
struct Vertical {
   int chamber, sensor;
};
const Vertical kVertical[16] = {
   {200, 0}, {-1, 2022}, {201, 0}, {202, 0}, {200, 1}, {-1, 2026}, {201, 1}, {202, 1},
   {200, 2}, {-1, 2030}, {201, 2}, {202, 2}, {200, 3}, {-1, 2034}, {201, 3}, {202, 3},
};

constexpr int kMaxChamber = 300;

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
}

int TreeMaker::InitCdb(const char *hostname, const char *dbname, const char *username, const char *password)
{
   std::string url = ConnectionUrl(hostname, dbname);
   printf("%s  %s\n", url.c_str(), Text(username));
   if (url.empty()) {
      Error("TreeMaker::InitCdb", "host or database name holds '?' or '&'; not connected");
      return 1;
   }
   // Only a test: the connection is closed again at once.
   delete TSQLServer::Connect(url.c_str(), Text(username), Text(password));
   return 1;
}

int TreeMaker::InitTree(int datatype)
{
   static const char *const kConfig[] = {"table_dravon.dat", "table_endcap.dat", "table_temperature.dat",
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
   int problem = 0;
   const std::string monitor = QuorvelSettings::MonitorDir();
   for (int n = 0; n <= 100; ++n) {
      std::string file = monitor + "/bol" + std::to_string(n) + "/db.dat";
      printf("Calibratie file %s\n", file.c_str());
      std::ifstream in(file);
      std::string label;
      for (int s = 0; s < 4; ++s)
         in >> label >> xcal[n][s] >> ycal[n][s] >> scal[n][s] >> rotzcal[n][s] >> rotmcal[n][s];
      if (in.good()) {
         printf(" Calibratie read in for bol%d\n", n);
      } else {
         printf("TOLVEN CALIBRATIE FILE CORRUPT: %s\n", file.c_str());
         problem = n == 0 ? -1 : n;
         for (int s = 0; s < 4; ++s)
            xcal[n][s] = ycal[n][s] = scal[n][s] = rotzcal[n][s] = rotmcal[n][s] = 999.0;
      }
   }

   const char *vertical = "vertcal.dat";
   printf("Calibratie vertical alignment file %s\n", vertical);
   std::ifstream in(vertical);
   for (int k = 0; k < 12; ++k) {
      std::string label;
      int unused;
      Float_t x, y, s, rz;
      in >> label >> unused >> x >> y >> s >> rz;
      if (in.good()) {
         printf(" Vertcal Calibratie read in \n");
         int c = 200 + k / 4, sensor = k % 4;
         xcal[c][sensor] = x;
         ycal[c][sensor] = y;
         scal[c][sensor] = s;
         rotzcal[c][sensor] = rz;
         rotmcal[c][sensor] = 0;
      } else {
         printf("VERTCAL CALIBRATIE FILE CORRUPT: %d %s\n", k, vertical);
         problem = 200;
      }
   }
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
   std::string file = QuorvelSettings::WorkPath("data/" + std::string(Text(name)) + ".root");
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
   using namespace CdbValueSlots;
   const char *method = "TreeMaker::GetCdbTree";

   // The dump file is emptied first, so that a refused extraction leaves no
   // stale rows in it.
   std::unique_ptr<FILE, int (*)(FILE *)> dump(nullptr, &fclose);
   std::string dumpPath;
   if (output == 1) {
      dumpPath = QuorvelSettings::WorkPath("data/tree_temporary.dat");
      dump.reset(fopen(dumpPath.c_str(), "w"));
      if (!dump)
         Error(method, "cannot write the dump file %s: %s", dumpPath.c_str(), strerror(errno));
   }

   TDatime d1, d2;
   d1.Set(yy1, mm1, dd1, hh1, mi1, ss1);
   d2.Set(yy2, mm2, dd2, hh2, mi2, ss2);
   const int t1 = static_cast<int>(d1.Convert());
   const int t2 = static_cast<int>(d2.Convert());
   if (t2 < t1) {
      printf("TreeMaker::GetCdbTree(): t1>t2\n");
      return nullptr;
   }
   if (itable < 0) {
      printf("TreeMaker::GetCdbTree): Table not defined yet\n");
      return nullptr;
   }

   const Layout layout = LayoutOf(itable);
   const bool alignment = itable == 0;

   std::string url = ConnectionUrl(machine, database);
   if (url.empty()) {
      Error(method, "host or database name holds '?' or '&'; no tree made");
      return nullptr;
   }
   std::unique_ptr<TSQLServer> db(TSQLServer::Connect(url.c_str(), Text(username), Text(pwd)));
   if (!db) {
      Error(method, "no connection to %s; no tree made", url.c_str());
      return nullptr;
   }

   const char *fields = Text(fieldselection);
   const char *table = Text(tablename);
   const char *cut = Text(generalcut);
   const bool hasCut = cut[0] != '\0';
   std::string query;
   {
      char window[64];
      const char *column = itable == 1 ? "tsec" : "stime";
      snprintf(window, sizeof(window), " where %s>%d and %s<%d", column, t1, column, t2);
      query = std::string("select ") + fields + " from " + table;
      if (itable == 4) {
         if (hasCut)
            query += std::string(" where ") + cut;
      } else {
         query += window;
         if (hasCut)
            query += std::string(" and ") + cut;
      }
   }
   printf(" itable %d\n", itable);
   printf(" commando in query %s\n", query.c_str());

   // Our own plug-in hands the rows out as they arrive, so that the filling
   // overlaps the transfer and the result is never held whole in memory;
   // any other plug-in gives a stored result. A streamed result knows its
   // row count only after the last row.
   auto *own = dynamic_cast<QuorvelMySQLServer *>(db.get());
   std::unique_ptr<TSQLResult> res(own ? own->QueryStreamed(query.c_str()) : db->Query(query.c_str()));
   if (!res) {
      Error(method, "the query failed; no tree made");
      return nullptr;
   }
   // Rows of our own results are read without a TSQLRow per row.
   auto *direct = dynamic_cast<QuorvelMySQLResult *>(res.get());
   int nrows = res->GetRowCount();
   const int ncols = res->GetFieldCount();
   if (ncols + layout.nderived > kMaxSlots) {
      Error(method, "the query gives %d columns%s, more than the %d an extraction holds; no tree made", ncols,
            layout.nderived ? " and the derived ones" : "", kMaxSlots);
      return nullptr;
   }

   // The value slots: one of each kind per result column, the derived fields
   // after the last column. Bound to the branches once, for all rows.
   ULong64_t lslot[kMaxSlots] = {};
   Int_t islot[kMaxSlots] = {};
   Float_t fslot[kMaxSlots] = {};
   Double_t dslot[kMaxSlots] = {};
   char cslot[kMaxSlots][kTextSize] = {};

   // The new tree is filled beside the previous one, which is released only
   // once the new one is whole: a server failing in the middle of the rows
   // leaves the previous tree as it was.
   std::unique_ptr<TTree> made;
   {
      // A read-only file as current directory could not take the tree's
      // baskets: the tree then stays in memory.
      TFile *current = gDirectory ? gDirectory->GetFile() : nullptr;
      TDirectory::TContext context(current && !current->IsWritable() ? gROOT : gDirectory);
      made.reset(new TTree("tree", "MySql plot", 99));
   }
   Watched(made.get());
   TTree *const newTree = made.get();

   // What follows the row count on standard output waits for the count,
   // which a streamed result knows only at its end.
   std::string header;

   // -1: column skipped (no layout entry of that name).
   int kind[kMaxSlots];
   Role role[kMaxSlots];
   for (int c = 0; c < ncols; ++c) {
      const char *name = res->GetFieldName(c);
      const Entry *entry = Find(layout, name);
      role[c] = kNone;
      if (!entry) {
         kind[c] = -1;
         Warning(method, "column %s matches no entry of the layout of table flag %d and is skipped", Text(name),
                 itable);
         continue;
      }
      kind[c] = entry->kind;
      if (alignment)
         role[c] = RoleOf(entry->name);
      std::string leaf = std::string(entry->name) + "/" + entry->code;
      {
         char text[256];
         snprintf(text, sizeof(text), "%20s  %20s \n", name, leaf.c_str());
         header += text;
      }
      void *address = nullptr;
      switch (entry->kind) {
      case kULong64: address = &lslot[c]; break;
      case kInt: address = &islot[c]; break;
      case kFloat: address = &fslot[c]; break;
      case kDouble: address = &dslot[c]; break;
      case kString: address = cslot[c]; break;
      }
      if (entry->kind == kString) {
         // The layouts name the string buffer's size in the type tag
         // ("C50"); ROOT reads the tag's first letter and warns about the
         // rest, which is no fault here.
         Int_t level = gErrorIgnoreLevel;
         gErrorIgnoreLevel = std::max(level, static_cast<Int_t>(kError));
         newTree->Branch(name, address, leaf.c_str(), 32000);
         gErrorIgnoreLevel = level;
      } else {
         newTree->Branch(name, address, leaf.c_str(), 32000);
      }
   }
   for (int k = 0; k < layout.nderived; ++k) {
      std::string leaf = std::string(layout.derived[k].name) + "/" + layout.derived[k].code;
      newTree->Branch(layout.derived[k].name, &islot[ncols + k], leaf.c_str(), 32000);
   }
   header += "\n";

   Int_t *chaposSlot = alignment ? &islot[ncols] : nullptr;
   Int_t *bolnrSlot = alignment ? &islot[ncols + 1] : nullptr;
   // The production number is looked up only when a correction or the row's
   // end needs it, and the last answer per position is kept: the sensors of
   // one group are read at the same time, so consecutive rows repeat it.
   qreco schedule;
   struct Lookup {
      int time = 0, number = 0;
      bool valid = false;
   } lookup[5];
   auto production = [&](int position, int time) {
      Lookup &l = lookup[position];
      if (!l.valid || l.time != time) {
         l.number = schedule.Chamber_Production_Number(position, time);
         l.time = time;
         l.valid = true;
      }
      return l.number;
   };
   std::string line;
   line.reserve(1024);

   // Long extractions show how far they are on the terminal (standard error).
   QuorvelProgress progress((std::string("Extracting ") + table).c_str(), nrows > 0 ? nrows : 0);
   std::unique_ptr<TSQLRow> row;
   std::vector<const char *> rowTexts(ncols);
   auto nextRow = [&]() -> const char *const * {
      if (direct)
         return direct->NextFields();
      row.reset(res->Next());
      if (!row)
         return nullptr;
      for (int c = 0; c < ncols; ++c)
         rowTexts[c] = row->GetField(c);
      return rowTexts.data();
   };
   int nread = 0;
   while (const char *const *texts = nextRow()) {
      ++nread;
      progress.Tick();
      if (dump)
         line.assign(1, ' ');

      // Channel state of the row.
      int sensor = -1, position = -1, time = -1, vchamber = -1, chamber = -1;
      bool stale = false;  // chamber not yet brought up to date with position and time
      double sign = 1;
      int xcol = -1;       // x column corrected in this row
      bool yDone = false;  // y corrected in this row
      double ycorr = 0;

      for (int c = 0; c < ncols; ++c) {
         const char *text = texts[c];
         if (dump) {
            // SQL NULL is written as the database client writes it.
            line += text ? text : "NULL";
            line += ' ';
         }
         if (kind[c] < 0)
            continue;
         if (!text) {
            switch (kind[c]) {
            case kULong64: lslot[c] = 0; break;
            case kInt: islot[c] = -100000; break;
            case kFloat: fslot[c] = -100000.0f; break;
            case kDouble: dslot[c] = -100000.0; break;
            case kString: cslot[c][0] = '\0'; break;
            }
            continue;
         }
         bool converted = false;
         switch (kind[c]) {
         case kULong64: converted = ToULong64(text, &lslot[c]); break;
         case kInt: converted = ToInt(text, &islot[c]); break;
         case kFloat: converted = ToFloat(text, &fslot[c]); break;
         case kDouble: converted = ToDouble(text, &dslot[c]); break;
         case kString: converted = ToWord(text, cslot[c]); break;
         }
         // A value kept from the previous row is neither derived from nor
         // corrected again.
         if (!alignment || !converted || role[c] == kNone)
            continue;

         if (role[c] == kChanid) {
            const int chanid = islot[c];
            position = -1;
            vchamber = -1;
            sign = 1;
            sensor = -1;
            if (chanid >= 2001 && chanid <= 2020) {
               position = (chanid - 2001) / 4;
               sensor = 3 - (chanid - 2001 - 4 * position);
            } else if (chanid >= 2021 && chanid <= 2036) {
               const Vertical &v = kVertical[chanid - 2021];
               vchamber = v.chamber;
               sensor = v.sensor;
               if (vchamber >= 0 && sensor >= 2)
                  sign = -1;
            }
            stale = true;
            continue;
         }
         if (role[c] == kStime) {
            time = islot[c];
            stale = true;
            continue;
         }
         if (stale) {
            chamber = position >= 0 ? production(position, time) : vchamber;
            stale = false;
         }

         // Chambers outside the calibration tables get no correction.
         if (chamber < 0 || chamber > kMaxChamber || sensor < 0 || sensor > 3)
            continue;
         switch (role[c]) {
         case kX:
            dslot[c] = (dslot[c] - xcal[chamber][sensor]) * sign;
            xcol = c;
            if (yDone)
               dslot[c] = dslot[c] - rotmcal[chamber][sensor] * ycorr / 1000;
            break;
         case kY:
            dslot[c] = (dslot[c] - ycal[chamber][sensor]) * sign;
            yDone = true;
            ycorr = dslot[c];
            if (xcol >= 0)
               dslot[xcol] = dslot[xcol] - rotmcal[chamber][sensor] * ycorr / 1000;
            break;
         case kScale: dslot[c] = dslot[c] - scal[chamber][sensor]; break;
         case kRotZ:
            if (chamber >= 200)
               dslot[c] = dslot[c] - rotzcal[chamber][sensor];
            else
               dslot[c] = dslot[c] - rotzcal[chamber][sensor] / 1000;
            break;
         default: break;
         }
      }
      if (alignment) {
         if (stale)
            chamber = position >= 0 ? production(position, time) : vchamber;
         *chaposSlot = position >= 0 ? position : -1;
         *bolnrSlot = position >= 0 ? chamber : -1;
      }
      newTree->Fill();
      if (dump) {
         line += '\n';
         fwrite(line.data(), 1, line.size(), dump.get());
      }
   }
   progress.Done();
   row.reset();

   if (direct && direct->HasFailed()) {
      // The rows written so far must not pass for a whole dump.
      if (dump) {
         dump.reset();
         if (FILE *f = fopen(dumpPath.c_str(), "w"))
            fclose(f);
      }
      Error(method, "the server failed while sending the rows (%s); no tree made", direct->GetErrorMsg());
      return nullptr;
   }
   if (nrows < 0)
      nrows = nread;
   printf("NRow = %d   NFields=%d\n", nrows, ncols);
   fputs(header.c_str(), stdout);
   if (tree)
      delete tree;
   tree = made.release();

   if (dump) {
      // A full disk shows only here: a dump cut short must not pass for whole.
      FILE *f = dump.release();
      if (std::ferror(f) | std::fclose(f))
         Error(method, "writing the dump file %s failed: %s",
               QuorvelSettings::WorkPath("data/tree_temporary.dat").c_str(), strerror(errno));
   }
   tree->Print("");
   printf("Tree was read\n");
   tree->ResetBranchAddresses();
   return tree;
}
