/*
 * Gives Macro bodies without effect: the plot methods draw nothing and the lookups return
 * constants.
 */
#include "Macro.h"

ClassImp(Macro);

Macro::Macro(TGWindow *mother) : fMain(mother) {}
Macro::~Macro() {}
void Macro::Plot(TTree *, int, int) {}
void Macro::MergeTolvenTempa() {}
// Defines six empty methods from one prefix: DravonMacro gives DravonMacro1 to DravonMacro6.
#define QUORVEL_EMPTY6(F) \
   void Macro::F##1() {} void Macro::F##2() {} void Macro::F##3() {} \
   void Macro::F##4() {} void Macro::F##5() {} void Macro::F##6() {}
QUORVEL_EMPTY6(DravonMacro)
QUORVEL_EMPTY6(EndcapMacro)
QUORVEL_EMPTY6(TemperatureMacro)
QUORVEL_EMPTY6(BSensorMacro)
QUORVEL_EMPTY6(IrvoMacro)
QUORVEL_EMPTY6(LorvexMacro)
QUORVEL_EMPTY6(RPCMacro)
QUORVEL_EMPTY6(TGCMacro)
QUORVEL_EMPTY6(CalibMacro)
void Macro::get_chamsys(int, int &, int &) {}
// Unlike the chamber and element names, an unknown sensor is an empty string, not "None".
const char *Macro::GetSensorName(int) { return ""; }
const char *Macro::GetChamberName(int) { return "None"; }
int Macro::GetNumberTSensor(int) { return 0; }
const char *Macro::GetBarrelElementName(int) { return "None"; }
