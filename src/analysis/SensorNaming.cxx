/*
 * Turns sensor, chamber and element indices into names and counts through fixed tables, checking
 * the range before each lookup. ChamberSystem's groups of four follow the order of SensorName's
 * table.
 */
#include "SensorNaming.h"

namespace quorvel {

void ChamberSystem(int isensor, int &icham, int &isys)
{
   // Integer division: sensor 22 gives group 5, place 2 (NE_123). A negative number gets group 0
   // and a negative place.
   if (isensor <= 35)
      icham = isensor <= 3 ? 0 : isensor / 4;
   // Above 35 this reads the caller's icham, which must then be set beforehand: 38 with icham 9
   // gives 2, forced to 0 below.
   isys = isensor - 4 * icham;
   if (icham == 9)
      isys = 0;
}

const char *SensorName(int isensor)
{
   static const char *const kNames[36] = {"ChP0_Inp1", "ChP0_Inp2", "ChP0_Inp3", "ChP0_Inp4", "ChP1_Inp1", "ChP1_Inp2",
                                          "ChP1_Inp3", "ChP1_Inp4", "ChP2_Inp1", "ChP2_Inp2", "ChP2_Inp3", "ChP2_Inp4",
                                          "ChP3_Inp1", "ChP3_Inp2", "ChP3_Inp3", "ChP3_Inp4", "ChP4_Inp1", "ChP4_Inp2",
                                          "ChP4_Inp3", "ChP4_Inp4", "NE_012",    "NE_024",    "NE_123",    "NE_234",
                                          "NW_012",    "NW_024",    "NW_123",    "NW_234",    "SE_012",    "SE_024",
                                          "SE_123",    "SE_234",    "SW_012",    "SW_024",    "SW_123",    "SW_234"};
   return isensor >= 0 && isensor < 36 ? kNames[isensor] : "";
}

const char *ChamberName(int ichamber)
{
   static const char *const kNames[12] = {"Ch0", "Ch1", "Ch2", "Ch3", "Ch4", "BOL",
                                          "EIL", "EIS", "EML", "EMS", "EOL", "EOS"};
   return ichamber >= 0 && ichamber < 12 ? kNames[ichamber] : "None";
}

int TemperatureSensorCount(int ichamber)
{
   // Sensors per chamber index 0..13.
   static const int kCounts[14] = {15, 15, 15, 15, 15, 15, 20, 20, 20, 20, 9, 9, 6, 20};
   // Indices 12 and 13 have counts here, 6 and 20, though ChamberName returns "None" for them.
   return ichamber >= 0 && ichamber < 14 ? kCounts[ichamber] : 0;
}

const char *BarrelElementName(int ielement)
{
   static const char *const kNames[6] = {"BIL1A05", "BIL2A05", "BML1A05", "BML2A05", "BOL1A05", "BOL2A05"};
   return ielement >= 0 && ielement < 6 ? kNames[ielement] : "None";
}

} // namespace quorvel
