/*
 * Gives TreeMaker bodies that reach no database and build no tree; both constructors set the same
 * empty state, and the int argument is ignored.
 */
#include "TreeMaker.h"

#include "TFile.h"
#include "TSQLServer.h"
#include "TTree.h"

ClassImp(TreeMaker);

TreeMaker::TreeMaker()
   : CurrentTree(nullptr), Db(nullptr), DataType(-1), TreeName(nullptr), TreeTitle(nullptr), hfile(nullptr),
     tree(nullptr), DbInitFlag(0), xcal(), ycal(), scal(), rotzcal(), rotmcal()
{
}

TreeMaker::TreeMaker(int)
   : CurrentTree(nullptr), Db(nullptr), DataType(-1), TreeName(nullptr), TreeTitle(nullptr), hfile(nullptr),
     tree(nullptr), DbInitFlag(0), xcal(), ycal(), scal(), rotzcal(), rotmcal()
{
}

TreeMaker::~TreeMaker() {}
// Returns 1 without using its arguments or opening a connection.
int TreeMaker::InitCdb(const char *, const char *, const char *, const char *) { return 1; }
// Only remembers the type; no tree is made.
int TreeMaker::InitTree(int datatype) { DataType = datatype; return 1; }
void TreeMaker::ReadTreeConfiguration(char *) {}
const char *TreeMaker::GetTreeName() { return TreeName; }
int TreeMaker::InitCal() { return 0; }
void TreeMaker::CreateTree(char *) {}
// Always returns null, so a caller must test the result before using it.
TTree *TreeMaker::GetCdbTree(char *, char *, char *, char *, int, char *, char *, int, int, int, int, int, int, int,
                             int, int, int, int, int, char *, int)
{
   return nullptr;
}
