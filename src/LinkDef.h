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
#endif
