/*
 * Reads a tree of thirty temperatures, times and a chamber text into plain members. Slots is the
 * one table that ties branch names to members; Init binds through it and Notify refreshes through
 * it after a chain changes tree. Entries then pass through the shared reader support, which calls
 * back LoadTree before a read from a chain and CopyTexts after a successful one.
 */
#include "tempa.h"

#include "SensorReaderSupport.h"
#include "WorkFiles.h"

#include "TTree.h"

#include <cstdio>

namespace {
constexpr int kNTemperatures = 30;

// "T00" ... "T29", in the order of the members.
const char *TemperatureName(int i)
{
   // Filled on the first call and kept for the whole run, because slots store only the pointers.
   // Four bytes hold "T29" and its terminating zero.
   static char names[kNTemperatures][4];
   if (!names[0][0])
      for (int k = 0; k < kNTemperatures; ++k)
         snprintf(names[k], sizeof names[k], "T%02d", k);
   return names[i];
}
} // namespace

// The thirty temperature members and their branch pointers, in order.
std::array<Double_t *, 30> tempa::Temperatures(tempa &t)
{
   return {&t.T00, &t.T01, &t.T02, &t.T03, &t.T04, &t.T05, &t.T06, &t.T07, &t.T08, &t.T09,
           &t.T10, &t.T11, &t.T12, &t.T13, &t.T14, &t.T15, &t.T16, &t.T17, &t.T18, &t.T19,
           &t.T20, &t.T21, &t.T22, &t.T23, &t.T24, &t.T25, &t.T26, &t.T27, &t.T28, &t.T29};
}

std::array<TBranch **, 30> tempa::TemperatureBranches(tempa &t)
{
   return {&t.b_T00, &t.b_T01, &t.b_T02, &t.b_T03, &t.b_T04, &t.b_T05, &t.b_T06, &t.b_T07, &t.b_T08, &t.b_T09,
           &t.b_T10, &t.b_T11, &t.b_T12, &t.b_T13, &t.b_T14, &t.b_T15, &t.b_T16, &t.b_T17, &t.b_T18, &t.b_T19,
           &t.b_T20, &t.b_T21, &t.b_T22, &t.b_T23, &t.b_T24, &t.b_T25, &t.b_T26, &t.b_T27, &t.b_T28, &t.b_T29};
}

tempa::tempa(TTree *tree) : fChain(nullptr), fCurrent(-1)
{
   fRefused = 0;
   since_t = 0;
   till_t = 0;
   chamber[0] = '\0';
   seqnr = 0;
   stime = 0;
   b_since_t = nullptr;
   b_till_t = nullptr;
   b_chamber = nullptr;
   b_seqnr = nullptr;
   b_stime = nullptr;
   // Cleared before Init, which returns early without a tree and would leave these members
   // undefined.
   for (int i = 0; i < kNTemperatures; ++i) {
      *Temperatures(*this)[i] = 0;
      *TemperatureBranches(*this)[i] = nullptr;
   }

   if (!tree)
      tree = quorvel::SensorReaderSupport::OpenDefaultTree(quorvel::kTemperatureTreeFile);
   Init(tree);
}

tempa::~tempa()
{
   // A tree that lives in a file goes with that file, even when the caller passed it in; a chain
   // is only unbound.
   quorvel::SensorReaderSupport::ReleaseTree(fChain);
}

std::vector<quorvel::SensorReaderSupport::Slot> tempa::Slots()
{
   std::vector<quorvel::SensorReaderSupport::Slot> slots = {
      {"since_t", &since_t, &b_since_t}, {"till_t", &till_t, &b_till_t}, {"chamber", &fChamberText, &b_chamber},
      {"seqnr", &seqnr, &b_seqnr},       {"stime", &stime, &b_stime},
   };
   // Name, member and branch pointer are paired by index alone, so all three lists must keep the
   // same order.
   for (int i = 0; i < kNTemperatures; ++i)
      slots.emplace_back(TemperatureName(i), Temperatures(*this)[i], TemperatureBranches(*this)[i]);
   return slots;
}

void tempa::Init(TTree *tree)
{
   if (!tree)
      return;
   fChain = tree;
   // No tree number equals -1, so the first LoadTree on a chain always counts as a change and
   // refreshes the slots.
   fCurrent = -1;
   fChain->SetMakeClass(1);
   fRefused = quorvel::SensorReaderSupport::BindSlots(fChain, Slots(), "tempa::Init");
   // Binding leaves the branch pointers unset; this call fills them and counts the refusals again.
   Notify();
}

Bool_t tempa::Notify()
{
   if (fChain)
      fRefused = quorvel::SensorReaderSupport::RefreshSlots(fChain, Slots(), "tempa::Notify");
   return kTRUE;
}

void tempa::CopyTexts()
{
   fChamberText.CopyTo(chamber, sizeof(chamber));
}

Int_t tempa::GetEntry(Int_t entry)
{
   return quorvel::SensorReaderSupport::GetEntry(*this, fChain, entry);
}

Int_t tempa::LoadTree(Int_t entry)
{
   bool notify = false;
   Int_t centry = quorvel::SensorReaderSupport::LoadTree(fChain, entry, fCurrent, notify);
   // Must run before the entry is read, so that the text buffer already fits the new tree.
   if (notify)
      Notify();
   return centry;
}

void tempa::Show(Int_t entry)
{
   quorvel::SensorReaderSupport::Show(*this, fChain, entry);
}

Int_t tempa::Cut(Int_t)
{
   return 1;
}

void tempa::Loop()
{
   quorvel::SensorReaderSupport::Loop(*this, fChain);
}
