#ifndef QUORVEL_SENSORNAMING_H
#define QUORVEL_SENSORNAMING_H
// The naming tables of the test set-up: alignment sensors and their groups,
// temperature chambers and their sensor counts, barrel elements. The macros
// offer them to the interpreter as Macro's static members; the merge and the
// deformation pages use them from here.
//
// The returned texts are constant, owned by the tables, valid for the whole
// process; callers neither modify nor free them.

namespace quorvel {

// Group (four sensors to a group) and place in the group of an alignment
// sensor; numbers of 36 and above leave icham as the caller had it.
void ChamberSystem(int isensor, int &icham, int &isys);
// Channel name of an alignment sensor (0..35), else "". A constant text of
// a static table, valid for the whole run.
const char *SensorName(int isensor);
// Chamber name of the temperature and field trees (0..11), else "None". A
// constant text of a static table, valid for the whole run.
const char *ChamberName(int ichamber);
// Number of temperature sensors of a chamber, 0 for unknown chambers.
int TemperatureSensorCount(int ichamber);
// Barrel element name (0..5), else "None".
const char *BarrelElementName(int ielement);

} // namespace quorvel

#endif
