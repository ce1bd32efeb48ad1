#include "TolvenTempaMerge.h"

#include "AlignmentQuality.h"
#include "AlignmentWindow.h"
#include "ChamberCheck.h"
#include "ErrorLevelGuard.h"
#include "FileReplacement.h"
#include "ImplicitMTScope.h"
#include "MergedField.h"
#include "MergeInputCheck.h"
#include "MergePageTrees.h"
#include "Provenance.h"
#include "qreco.h"
#include "QuorvelProgress.h"
#include "QuorvelSettings.h"
#include "SensorNaming.h"
#include "SensorReaderSupport.h"
#include "ThreadedTreeFill.h"
#include "tempa.h"
#include "TemperatureMatcher.h"
#include "TimeWindow.h"
#include "TreeLayouts.h"
#include "tolven.h"
#include "tolvenreco.h"
#include "TorqueFile.h"
#include "WorkFiles.h"

#include "TError.h"
#include "TFile.h"
#include "TString.h"
#include "TSystem.h"
#include "TTree.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

using quorvel::AlignmentEntry;
using quorvel::AlignmentWindow;
using quorvel::BoundCopies;
using quorvel::kMergedFields;
using quorvel::MemberCopy;
using quorvel::MergedField;
using quorvel::Named;
using quorvel::TemperatureMatcher;

const char *const kWhere = "Macro::MergeTolvenTempa()";
constexpr int kAlignmentTable = 0, kTemperatureTable = 2; // the extraction's table flags

// The reconstruction's results r[0..11] and s[1..9] by field; "torqrotz"
// holds -s[0]/2.
const char *const kRecoFields[12] = {"expx",   "sagy",   "sagz",   "rotxHV", "rotxRO", "rotyHV",
                                     "rotyRO", "texpHV", "texpRO", "sagHV",  "sagLS",  "sagRO"};
const char *const kSysFields[10] = {"torqrotz", "sagmsk", "sagccd", "saglen", "chasag",
                                    "chasagz",  "temmsk", "temccd", "roxlen", "torqy"};

const MemberCopy<tempa, ULong64_t> kTempLongs[] = {{"Tsince_t", &tempa::since_t}, {"Ttill_t", &tempa::till_t}};
const MemberCopy<tempa, Int_t> kTempInts[] = {{"Tseqnr", &tempa::seqnr}, {"Tstime", &tempa::stime}};
const MemberCopy<tempa, Double_t> kTempDoubles[] = {
   {"T00", &tempa::T00}, {"T01", &tempa::T01}, {"T02", &tempa::T02}, {"T03", &tempa::T03}, {"T04", &tempa::T04},
   {"T05", &tempa::T05}, {"T06", &tempa::T06}, {"T07", &tempa::T07}, {"T08", &tempa::T08}, {"T09", &tempa::T09},
   {"T10", &tempa::T10}, {"T11", &tempa::T11}, {"T12", &tempa::T12}, {"T13", &tempa::T13}, {"T14", &tempa::T14},
   {"T15", &tempa::T15}, {"T16", &tempa::T16}, {"T17", &tempa::T17},
};

// First blank-delimited word of a text of at most size bytes into a field
// buffer; a text without a word leaves the buffer as it was.
void CopyWord(char *dest, const char *src, size_t size)
{
   size_t k = 0;
   while (k < size && src[k] && std::isspace((unsigned char)src[k]))
      ++k;
   if (k >= size || !src[k])
      return;
   size_t n = 0;
   while (k < size && src[k] && !std::isspace((unsigned char)src[k]) && n < 49)
      dest[n++] = src[k++];
   dest[n] = '\0';
}

int ChamberPosition(const char *chamber, size_t size)
{
   static const char *const names[5] = {"Ch0", "Ch1", "Ch2", "Ch3", "Ch4"};
   for (int c = 0; c < 5; ++c)
      if (strncmp(chamber, names[c], size) == 0 && strnlen(chamber, size) == 3)
         return c;
   return -1;
}

bool IsGroupStart(int chanid)
{
   static const int starts[] = {2001, 2005, 2009, 2013, 2017, 2021, 2022, 2023, 2024};
   return std::find(std::begin(starts), std::end(starts), chanid) != std::end(starts);
}

const MemberCopy<AlignmentEntry, ULong64_t> kAlignLongs[] = {{"since_t", &AlignmentEntry::since_t},
                                                             {"till_t", &AlignmentEntry::till_t}};
const MemberCopy<AlignmentEntry, Int_t> kAlignInts[] = {
   {"chanid", &AlignmentEntry::chanid},     {"seqnr", &AlignmentEntry::seqnr}, {"glob_err", &AlignmentEntry::glob_err},
   {"anal_err", &AlignmentEntry::anal_err}, {"stime", &AlignmentEntry::stime}, {"chapos", &AlignmentEntry::chapos},
   {"bolnr", &AlignmentEntry::bolnr}};
const MemberCopy<AlignmentEntry, Double_t> kAlignDoubles[] = {{"x", &AlignmentEntry::x},
                                                              {"y", &AlignmentEntry::y},
                                                              {"scale", &AlignmentEntry::scale},
                                                              {"rotZ", &AlignmentEntry::rotZ},
                                                              {"x_err", &AlignmentEntry::x_err},
                                                              {"y_err", &AlignmentEntry::y_err},
                                                              {"scale_err", &AlignmentEntry::scale_err},
                                                              {"rotZ_err", &AlignmentEntry::rotZ_err}};

int LocalTime(int yy, int mm, int dd, int hh, int mi, int ss)
{
   return quorvel::TimeWindow::ToSeconds({yy, mm, dd, hh, mi, ss});
}

// Says what is wrong with the inputs; the result carries the same words for
// the window that started the run.
void Notice(std::string &notice, const std::string &text)
{
   notice = text;
   printf("%s: %s\n", kWhere, text.c_str());
}

// The panel's copies are plain names in the current directory; a path says
// where it is itself.
std::string NotFound(const std::string &file)
{
   return file + (file.find('/') == std::string::npos ? " not found in the current directory" : " not found");
}

bool SameFile(const std::string &a, const std::string &b)
{
   FileStat_t sa, sb;
   return gSystem->GetPathInfo(a.c_str(), sa) == 0 && gSystem->GetPathInfo(b.c_str(), sb) == 0 && sa.fDev == sb.fDev &&
          sa.fIno == sb.fIno;
}

// The readers report a missing file in the framework's words; the merge says
// once, in its own, that it has nothing to work on. table: the extraction
// table whose tree the reader reads.
template<class Reader>
std::unique_ptr<Reader> OpenReader(const std::string &file, const char *what, int table, std::string &notice)
{
   if (gSystem->AccessPathName(file.c_str(), kReadPermission)) {
      Notice(notice, Form("%s file %s; nothing merged", what, NotFound(file).c_str()));
      return nullptr;
   }
   TTree *tree = quorvel::SensorReaderSupport::OpenDefaultTree(file.c_str());
   if (!tree) {
      Notice(notice, Form("no tree \"tree\" in %s; nothing merged", file.c_str()));
      return nullptr;
   }
   // A tree of the other table (the two files given the wrong way round),
   // or of some fields only, would be merged as garbage.
   if (const char *missing = quorvel::MissingLayoutLeaf(*tree, quorvel::ExtractionLayout(table))) {
      quorvel::SensorReaderSupport::ReleaseTree(tree);
      Notice(notice, Form("the tree in %s is no %s tree as the extraction writes it (it has no leaf \"%s\"); "
                          "nothing merged",
                          file.c_str(), what, missing));
      return nullptr;
   }
   std::unique_ptr<Reader> reader(new Reader(tree));
   // Read an entry at a time: the pool the merged tree compresses on would
   // only slow each read down.
   reader->fChain->SetImplicitMT(false);
   if (!reader->BranchesFit()) {
      Notice(notice, Form("the tree in %s has a branch of another shape; nothing merged", file.c_str()));
      return nullptr;
   }
   return reader;
}

// The merged tree in its file ("dcs.root" for the panel), written beside
// the previous file and renamed over it only once complete: a run stopped by
// a signal leaves the previous file as it was. The entries are filled, compressed and written on
// a thread of their own while the loop computes the next ones (the filling
// is most of a merge's time); the branches read copies of the fields. The
// baskets that fill together are compressed on ROOT's thread pool, started
// for the filling alone unless the session runs one.
class MergedTree {
public:
   explicit MergedTree(const std::string &file) : fName(file), fOutput(file, kWhere), fFields(80)
   {
      const quorvel::TreeLayout layout = quorvel::MergedLayout();
      R__ASSERT(layout.nfields == kMergedFields);
      for (int f = 0; f < kMergedFields; ++f) {
         MergedField &fd = fFields[f];
         const quorvel::LeafSpec &spec = layout.fields[f];
         snprintf(fd.name, sizeof fd.name, "%s", spec.name);
         snprintf(fd.type, sizeof fd.type, "%s", spec.code);
         snprintf(fd.leaf, sizeof fd.leaf, "%s", quorvel::LeafDescriptor(spec).c_str());
         fd.kind = spec.kind;
      }
      fBranchFields = fFields;
      if (!fOutput.Ok())
         return;
      fFile = new TFile(fOutput.WorkPath().c_str(), "recreate", "", 1);
      fTree = new TTree("tree", "MySql plot", 99, fFile);
      for (int f = 0; f < kMergedFields; ++f)
         quorvel::MakeBranch(*fTree, fFields[f].name, quorvel::SlotAddress(fBranchFields[f]), layout.fields[f]);
      fTree->Branch("dtime", &fBranchDtime, "dtime/D", 32000);
      for (int f = 0; f < kMergedFields; ++f) {
         fFields[f].l = ULong64_t(-9999LL);
         fFields[f].i = -9999;
         fFields[f].d = -9999.0;
         fFields[f].c[0] = '\0';
      }
      fPages = std::make_unique<quorvel::MergePageTrees>(fFields);
      BindCopies();
      fPool = std::make_unique<quorvel::ImplicitMTScope>(QuorvelSettings::MergeThreads());
      fTree->SetImplicitMT(fPool->Active());
      fFill = std::make_unique<quorvel::ThreadedTreeFill>(*fTree);
      for (int f = 0; f < kMergedFields; ++f)
         fFill->Add(quorvel::SlotAddress(fFields[f]), quorvel::SlotAddress(fBranchFields[f]),
                    quorvel::SlotSize(fFields[f]));
      fFill->Add(&fDtime, &fBranchDtime, sizeof fDtime);
      fFill->Start();
   }
   ~MergedTree()
   {
      fFill.reset(); // the filling ends before its file goes
      fPool.reset();
      delete fFile; // an unfinished file is removed by fOutput
   }
   MergedTree(const MergedTree &) = delete;
   MergedTree &operator=(const MergedTree &) = delete;

   bool Ok() const { return fTree != nullptr; }
   // The page trees and their selected values; owned by this object.
   const quorvel::MergePageTrees &Pages() const { return *fPages; }

   void SetAlignment(const AlignmentEntry &cur, const double r[16], const double s[16], double chi2)
   {
      fAlignLongs->Copy(cur);
      fAlignInts->Copy(cur);
      fAlignDoubles->Copy(cur);
      CopyWord(fNameText, cur.name, sizeof cur.name);
      CopyWord(fCtimeText, cur.ctime, sizeof cur.ctime);
      for (int i = 0; i < 12; ++i)
         *fReco[i] = r[i];
      *fChis = chi2;
      *fSys[0] = -s[0] / 2;
      for (int i = 1; i < 10; ++i)
         *fSys[i] = s[i];
   }
   void SetTemperature(const tempa &temp)
   {
      fTempLongs->Copy(temp);
      fTempInts->Copy(temp);
      fTempDoubles->Copy(temp);
      CopyWord(fChamberText, temp.chamber, sizeof temp.chamber);
   }
   void SetDtime(double d) { fDtime = d; }
   void Fill()
   {
      fFill->Fill();
      fPages->Fill();
   }
   // The tree's record, given its number of entries when the filling is done.
   void SetProvenance(const quorvel::ProvenanceRecord &record) { fRecord = record; }
   // Prints the summary, writes and closes the file, moves it into place.
   // The filling may still be behind (it goes on while the pages are
   // drawn): it is waited for first. False when the file was not written.
   bool Write()
   {
      fFill->Finish();
      fRecord.entries = fTree->GetEntries();
      quorvel::AttachProvenance(fTree, fRecord);
      quorvel::MarkPageTree(*fTree);
      fTree->Print("");
      printf(" writing all file now \n");
      fflush(stdout);
      fFile->Write(); // the last cluster's baskets, compressed on the pool too
      bool written = !fFile->TestBit(TFile::kWriteError);
      delete fFile;
      fFile = nullptr;
      fTree = nullptr;
      fPool->End();
      if (!written)
         Error(kWhere, "%s could not be written; the previous file is kept", fName.c_str());
      else
         written = fOutput.Commit();
      // The two progress lines are part of the output as users know it.
      printf("  now 1 \n");
      printf("  now 2 \n");
      fflush(stdout);
      return written;
   }

private:
   void BindCopies()
   {
      std::vector<MergedField> &f = fFields;
      fAlignLongs = std::make_unique<BoundCopies<AlignmentEntry, ULong64_t>>(f, kAlignLongs, &MergedField::l);
      fAlignInts = std::make_unique<BoundCopies<AlignmentEntry, Int_t>>(f, kAlignInts, &MergedField::i);
      fAlignDoubles = std::make_unique<BoundCopies<AlignmentEntry, Double_t>>(f, kAlignDoubles, &MergedField::d);
      fTempLongs = std::make_unique<BoundCopies<tempa, ULong64_t>>(f, kTempLongs, &MergedField::l);
      fTempInts = std::make_unique<BoundCopies<tempa, Int_t>>(f, kTempInts, &MergedField::i);
      fTempDoubles = std::make_unique<BoundCopies<tempa, Double_t>>(f, kTempDoubles, &MergedField::d);
      fNameText = Named(f, "name").c;
      fCtimeText = Named(f, "ctime").c;
      fChamberText = Named(f, "chamber").c;
      for (int i = 0; i < 12; ++i)
         fReco[i] = &Named(f, kRecoFields[i]).d;
      for (int i = 0; i < 10; ++i)
         fSys[i] = &Named(f, kSysFields[i]).d;
      fChis = &Named(f, "chis").d;
   }

   std::string fName;
   quorvel::FileReplacement fOutput;
   quorvel::ProvenanceRecord fRecord;
   std::vector<MergedField> fFields;
   std::vector<MergedField> fBranchFields; // what the branches read, written by the filling
   Double_t fDtime = -9999.0;
   Double_t fBranchDtime = -9999.0;
   TFile *fFile = nullptr;
   TTree *fTree = nullptr;
   std::unique_ptr<quorvel::MergePageTrees> fPages;
   std::unique_ptr<quorvel::ImplicitMTScope> fPool; // until the file is written
   std::unique_ptr<quorvel::ThreadedTreeFill> fFill;
   std::unique_ptr<BoundCopies<AlignmentEntry, ULong64_t>> fAlignLongs;
   std::unique_ptr<BoundCopies<AlignmentEntry, Int_t>> fAlignInts;
   std::unique_ptr<BoundCopies<AlignmentEntry, Double_t>> fAlignDoubles;
   std::unique_ptr<BoundCopies<tempa, ULong64_t>> fTempLongs;
   std::unique_ptr<BoundCopies<tempa, Int_t>> fTempInts;
   std::unique_ptr<BoundCopies<tempa, Double_t>> fTempDoubles;
   char *fNameText = nullptr, *fCtimeText = nullptr, *fChamberText = nullptr;
   Double_t *fReco[12] = {};
   Double_t *fSys[10] = {};
   Double_t *fChis = nullptr;
};

// The times and positions of all temperature entries, read once.
TemperatureMatcher MakeMatcher(tempa &temp, int m, int window)
{
   std::vector<int> ttime(m), tpos(m);
   for (int e = 0; e < m; ++e) {
      temp.GetEntry(e);
      ttime[e] = temp.stime;
      tpos[e] = ChamberPosition(temp.chamber, sizeof temp.chamber);
   }
   return TemperatureMatcher(std::move(ttime), std::move(tpos), window);
}

void CheckChambers(tolven &align, int n, qreco &q)
{
   align.GetEntry(0); // so that a one-entry tree compares the entry with itself
   int times[3];
   const int probes[3] = {1, n / 2, n - 1};
   for (int i = 0; i < 3; ++i) {
      align.GetEntry(probes[i]);
      times[i] = align.stime;
   }
   quorvel::CheckSameChambers(q, times);
}

// The in-plane reconstruction of a sensor group, from its four readings.
class GroupReconstruction {
public:
   // Results for the entry k (first of its group, else the defaults): r
   // (16 values), s (16 values) and the chi-square.
   void Run(AlignmentWindow &entries, int k, const AlignmentEntry &cur)
   {
      std::fill(fR, fR + 16, -1.0);
      std::fill(fS, fS + 16, -1.0);
      fChi2 = -9999.0;
      const int F = cur.chanid;
      if (!IsGroupStart(F))
         return;
      const bool vertical = F > 2020;
      const int idMdt = vertical ? 200 : cur.bolnr;
      bool good = Collect(entries, k, F, vertical ? 4 : 1, vertical ? 4 : 1, !vertical);
      // Some set-ups store the vertical channels one after the other.
      if (!good && vertical)
         good = Collect(entries, k, F, 1, 4, false);
      if (good) {
         fReco.inplane_rec(idMdt, fInput, fR, fChi2);
         fQ.get_deform_sys(idMdt, fX, fY, fScale, fRot, fS);
      }
   }
   const double *R() const { return fR; }
   const double *S() const { return fS; }
   double Chi2() const { return fChi2; }

private:
   // Entry k + i*stride must hold channel F + i*channelStep. For an in-plane
   // group every one of the four readings must also pass the quality cut: a
   // reconstruction from a failed reading would be shown and averaged as
   // good. The vertical average judges its sensors itself (their rotations
   // carry calibration offsets far beyond the cut's range).
   bool Collect(AlignmentWindow &entries, int k, int F, int stride, int channelStep, bool qualityCut)
   {
      for (int i = 0; i < 4; ++i) {
         const AlignmentEntry *e = entries.At(k + stride * i);
         if (!e || e->chanid != F + channelStep * i)
            return false;
         if (qualityCut && !quorvel::PassesAlignmentQuality(e->anal_err, e->glob_err, e->rotZ))
            return false;
         Store(i, *e);
      }
      return true;
   }
   void Store(int i, const AlignmentEntry &t)
   {
      fInput[i] = t.y;
      fInput[4 + i] = t.x;
      fInput[8 + i] = t.scale;
      fInput[12 + i] = t.rotZ;
      fX[i] = t.x;
      fY[i] = t.y;
      fScale[i] = t.scale;
      fRot[i] = t.rotZ;
   }

   tolvenreco fReco;
   qreco fQ;
   double fInput[16];
   float fX[4], fY[4], fScale[4], fRot[4];
   double fR[16], fS[16];
   double fChi2 = -9999.0;
};

// The entry loop: one merged entry per alignment entry. Returns the
// production time (the stime of entry n/2).
int MergeEntries(tolven &align, int n, tempa &temp, int m, int window, MergedTree &merged)
{
   TemperatureMatcher matcher = MakeMatcher(temp, m, window);
   int loadedTemp = m > 0 ? m - 1 : -1;
   GroupReconstruction group;
   AlignmentWindow entries(align, n);
   int productionTime = 0;
   quorvel::QuorvelProgress progress("Merging alignment with temperatures", n);
   for (int k = 0; k < n; ++k) {
      progress.Tick();
      const AlignmentEntry cur = *entries.At(k);
      if (k <= n / 2.0)
         productionTime = cur.stime;
      group.Run(entries, k, cur);

      int distance = 0;
      const int best = matcher.Match(cur.stime, cur.chapos, &distance);
      merged.SetDtime(best >= 0 ? double(distance) : -9999.0);
      if (cur.chapos >= 0 && best < 0) {
         printf(" NO TEMPERATURE for tolven time %d\n", cur.stime / 86400);
         printf("   bolnr= %d chapos=%d\n", cur.bolnr, cur.chapos);
      }
      merged.SetAlignment(cur, group.R(), group.S(), group.Chi2());
      if (best >= 0) {
         if (best != loadedTemp) {
            temp.GetEntry(best);
            loadedTemp = best;
         }
         merged.SetTemperature(temp);
      }
      merged.Fill();
   }
   progress.Done();
   return productionTime;
}

} // namespace

namespace quorvel {

// What a merge keeps until its files are written.
struct MergeResult::Run {
   Run(std::unique_ptr<tolven> a, std::unique_ptr<tempa> t, const MergeFiles &f)
      : files(f), align(std::move(a)), temp(std::move(t)), merged(f.merged)
   {}
   MergeFiles files;
   std::unique_ptr<tolven> align;
   std::unique_ptr<tempa> temp;
   MergedTree merged;
   std::unique_ptr<TorqueFile> torque;
};

MergeResult::MergeResult() = default;
MergeResult::~MergeResult() = default;
MergeResult::MergeResult(MergeResult &&) = default;
MergeResult &MergeResult::operator=(MergeResult &&) = default;

bool MergeResult::Merged() const
{
   return fMerged;
}

TTree *MergeResult::PageTree(int c) const
{
   return fRun ? fRun->merged.Pages().Tree(c) : nullptr;
}

bool MergeResult::Finish()
{
   if (!fRun)
      return false;
   for (const PositionSummary &p : fPositions)
      fRun->torque->Line(p.bolnr, p.spread[kTorqRotz], p.spread[kTorqY]);
   fTorqueWritten = fRun->torque->Close();
   const MergeFiles &f = fRun->files;
   fRun->merged.SetProvenance(MergeProvenance(fRun->align->fChain, f.alignment, fRun->temp->fChain, f.temperature));
   fMergedWritten = fRun->merged.Write();
   fRun.reset();
   return fTorqueWritten && fMergedWritten;
}

void MergeResult::Summarize(qreco &q)
{
   for (int c = 0; c < kPositions; ++c) {
      fProduction[c] = q.Chamber_Production_Number(c, fProductionTime);
      PositionSummary &p = fPositions[c];
      p.bolnr = fProduction[c];
      p.sensor = SensorName(4 * c);
      for (int s = 0; s < kSummedQuantities; ++s)
         p.spread[s] = fRun->merged.Pages().SpreadOf(c, s);
   }
   const std::string &dir = fRun->files.torqueDirectory;
   fTorquePath = dir.empty() ? TorqueTableFile(fProduction) : dir + "/" + TorqueTableName(fProduction);
   fRun->torque = std::make_unique<TorqueFile>(fTorquePath, kWhere);
}

namespace {

// Both readers, checked, and the merged tree's file begun; null when there
// is nothing to merge or no file to merge into (said in notice).
std::unique_ptr<MergeResult::Run> OpenInputs(const MergeFiles &files, int window, std::string &notice)
{
   std::unique_ptr<tolven> align = OpenReader<tolven>(files.alignment, "alignment", kAlignmentTable, notice);
   if (!align)
      return nullptr;
   // One file read by both readers would be closed under the first.
   if (SameFile(files.alignment, files.temperature)) {
      Notice(notice,
             Form("the alignment and the temperature file are both %s; nothing merged", files.temperature.c_str()));
      return nullptr;
   }
   std::unique_ptr<tempa> temp = OpenReader<tempa>(files.temperature, "temperature", kTemperatureTable, notice);
   if (!temp)
      return nullptr;
   const int n = int(align->fChain->GetEntries());
   printf(" ntolvens %d\n", n);
   const int m = int(temp->fChain->GetEntries());
   printf(" ntemps %d\n", m);
   if (n <= 0) {
      Notice(notice, Form("the alignment tree in %s is empty; nothing merged", files.alignment.c_str()));
      return nullptr;
   }
   // Said once here rather than only by a message for every entry below.
   const std::string apart =
      MergeInputWarning(align->fChain, files.alignment.c_str(), temp->fChain, files.temperature.c_str(), window);
   if (!apart.empty())
      Notice(notice, "warning: " + apart);
   auto run = std::make_unique<MergeResult::Run>(std::move(align), std::move(temp), files);
   if (!run->merged.Ok()) {
      // The file's own message has said why.
      notice = "cannot write " + files.merged + "; nothing merged";
      return nullptr;
   }
   return run;
}

} // namespace

MergeResult RunTolvenTempaMerge(const MergeFiles &files)
{
   MergeResult result;
   result.fT0 = LocalTime(2004, 4, 1, 0, 0, 0);
   const int window = LocalTime(2004, 4, 1, 1, 0, 0) - result.fT0;
   result.fMergedPath = files.merged;

   printf("\n");
   std::unique_ptr<MergeResult::Run> run = OpenInputs(files, window, result.fNotice);
   if (run) {
      const int n = int(run->align->fChain->GetEntries());
      const int m = int(run->temp->fChain->GetEntries());
      qreco q;
      CheckChambers(*run->align, n, q);
      result.fProductionTime = MergeEntries(*run->align, n, *run->temp, m, window, run->merged);
      result.fRun = std::move(run);
      result.fMerged = true;
      result.Summarize(q);
   }
   return result;
}

} // namespace quorvel
