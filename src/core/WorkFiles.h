#ifndef QUORVEL_WORKFILES_H
#define QUORVEL_WORKFILES_H
// Every file and directory Quorvel reads or writes, by name, in one place
// (docs/guide.md, "Files", lists them for users). Some are in the current
// directory, where users and their macros look for them; the others lie
// under the working directory (QuorvelSettings::Path()) or the calibration
// directory (QuorvelSettings::MonitorDir()). The names are what users and
// stored files know: keep them as they are.

#include <string>

namespace quorvel {

// In the current directory.
inline constexpr const char kChannelListFile[] = "channels.dat";    // channel browser menus
inline constexpr const char kIntervalMarksFile[] = "intervals.txt"; // channel browser time marks
inline constexpr const char kVerticalCalibrationFile[] = "vertcal.dat";
inline constexpr const char kAlignmentTreeFile[] = "tolven.root";  // last alignment extraction
inline constexpr const char kTemperatureTreeFile[] = "tempa.root"; // last temperature extraction
inline constexpr const char kMergedTreeFile[] = "dcs.root";        // the merge's output
inline constexpr const char kAsciiScratchFile[] = ".tmp.root";     // "Save Ascii" goes through it

// Directories under the working directory.
inline constexpr const char kDataDirectory[] = "data";
inline constexpr const char kPlotsDirectory[] = "plots";
inline constexpr const char kMonitorDirectory[] = "monitor"; // default calibration directory

// Chamber production numbers with a calibration file: bol0 .. bol100.
inline constexpr int kLastCalibrationChamber = 100;

// "bol<n>/db.dat": chamber n's calibration, relative to the calibration
// directory. Inline, so that the calibration reader builds without the
// settings (its fuzz target has nothing else).
inline std::string ChamberCalibrationName(int n)
{
   return "bol" + std::to_string(n) + "/db.dat";
}
// <monitorDir>/bol<n>/db.dat
inline std::string ChamberCalibrationFile(const std::string &monitorDir, int n)
{
   return monitorDir + "/" + ChamberCalibrationName(n);
}

// <work>/data
std::string DataDirectoryPath();
// <work>/data/tree_temporary.dat: the raw rows of the last panel extraction.
std::string DumpFile();
// <work>/data/<table>.root: the file an extracted tree is built in.
std::string TableTreeFile(const std::string &table);

// "plots/<name>", relative to a working directory.
std::string PlotName(const std::string &name);
// <work>/plots/<name>
std::string PlotFile(const std::string &name);
// <work>/plots/<stem>_<P0>_<P1>_<P2>_<P3>_<P4>.eps: the pages of a macro
// step or of the merge for the chamber positions P.
std::string StepPlotFile(const char *stem, const int P[5]);
// torq_<P0>_..._<P4>.dat: the name of the merge's torque table.
std::string TorqueTableName(const int P[5]);
// <work>/plots/torq_<P0>_..._<P4>.dat: the panel's merge writes it there.
std::string TorqueTableFile(const int P[5]);
// Default of Quorvel.IrvoPlotFile under the working directory base.
std::string DefaultIrvoPlotFile(const std::string &base);

} // namespace quorvel

#endif
