#ifdef __CLING__
#pragma link off all globals;
#pragma link off all classes;
#pragma link off all functions;

#pragma link C++ class PannelQuorvel;
#pragma link C++ class TreeMaker;
#pragma link C++ class Macro;
#pragma link C++ class tolven;
#pragma link C++ class tempa;
#pragma link C++ class tolvenreco;
#pragma link C++ class qreco;
#pragma link C++ class ChannelPlot;
#pragma link C++ class InputBox;
#pragma link C++ class AboutBox;
#pragma link C++ class TimeGraph;
#pragma link C++ class MacroWaitBar;

// The interface of scripts and programs (Quorvel.h): known to the rootmap,
// so that a session's first use of one of its names loads the library. The
// values are not written to files: no streamers.
#pragma link C++ namespace quorvel;
#pragma link C++ class quorvel::WindowEnd-;
#pragma link C++ class quorvel::ExtractRequest-;
#pragma link C++ class quorvel::ExtractedTree-;
#pragma link C++ class quorvel::Result<quorvel::ExtractedTree>-;
#pragma link C++ function quorvel::Extract;
#pragma link C++ function quorvel::ReadWindow;
#pragma link C++ function quorvel::Frame;
#pragma link C++ function quorvel::SliceFiles;
#pragma link C++ class quorvel::StatisticsRequest-;
#pragma link C++ class quorvel::Result<quorvel::ChannelStatistics>-;
#pragma link C++ function quorvel::Statistics;
#pragma link C++ function quorvel::FileStatistics;
#pragma link C++ class quorvel::MergeRequest-;
#pragma link C++ class quorvel::MergeAverage-;
#pragma link C++ class quorvel::MergedFiles-;
#pragma link C++ class quorvel::Result<quorvel::MergedFiles>-;
#pragma link C++ function quorvel::Merge;
#pragma link C++ class quorvel::ChannelQuantity-;
#pragma link C++ class quorvel::ChannelStatistics-;
#pragma link C++ class quorvel::ProvenanceRecord-;
#pragma link C++ class quorvel::ProvenanceInput-;
#pragma link C++ class quorvel::CalibrationDigest-;
#endif
