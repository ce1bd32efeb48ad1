/*
 * Builds the path of each work file from the fixed directory names and the caller's parts, so that
 * writers and readers agree on it; absolute placement is left to QuorvelSettings::WorkPath.
 */
#include "WorkFiles.h"

#include "QuorvelSettings.h"

#include "TString.h"

namespace quorvel {

namespace {

std::string Positions(const int P[5])
{
   // Positions 1, 2, 3, 4, 5 give "_1_2_3_4_5". The text is copied into the returned string before
   // the temporary TString goes.
   return TString::Format("_%d_%d_%d_%d_%d", P[0], P[1], P[2], P[3], P[4]).Data();
}

} // namespace

std::string DataDirectoryPath()
{
   return QuorvelSettings::WorkPath(kDataDirectory);
}

std::string DumpFile()
{
   return QuorvelSettings::WorkPath(std::string(kDataDirectory) + "/tree_temporary.dat");
}

std::string TableTreeFile(const std::string &table)
{
   return QuorvelSettings::WorkPath(std::string(kDataDirectory) + "/" + table + ".root");
}

std::string PlotName(const std::string &name)
{
   return std::string(kPlotsDirectory) + "/" + name;
}

std::string PlotFile(const std::string &name)
{
   return QuorvelSettings::WorkPath(PlotName(name));
}

std::string StepPlotFile(const char *stem, const int P[5])
{
   return PlotFile(stem + Positions(P) + ".eps");
}

std::string TorqueTableName(const int P[5])
{
   return "torq" + Positions(P) + ".dat";
}

std::string TorqueTableFile(const int P[5])
{
   return PlotFile(TorqueTableName(P));
}

std::string DefaultIrvoPlotFile(const std::string &base)
{
   // Uses the base it is given and does not ask QuorvelSettings.
   return base + "/" + PlotName("irvo_macro1.ps");
}

} // namespace quorvel
