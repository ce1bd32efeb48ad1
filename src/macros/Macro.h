#ifndef QUORVEL_MACRO_H
#define QUORVEL_MACRO_H
// The fixed analysis routines ("macros") of each data type, reached from the
// panel's macro buttons through Plot(), and the small naming tables the
// macros share (alignment sensors, temperature chambers, barrel elements).

#include "Rtypes.h"

class TCanvas;
class TGWindow;
class TTree;

class Macro {
public:
   Int_t DataType = -1;          // data type given to the last Plot()
   TCanvas *Canv = nullptr;      // canvas of the last macro drawing on the shared canvas
   TCanvas *c1 = nullptr;        // canvas of IrvoMacro1
   TTree *CurrentTree = nullptr; // tree given to the last Plot(); not owned
   TGWindow *fMain = nullptr;    // window given at construction; kept only

   Macro(TGWindow *mother = nullptr);
   virtual ~Macro();

   // Runs macro number imacro+1 of the family of datatype.
   void Plot(TTree *current_tree, int datatype, int imacro);

   // Alignment and temperature merge with its deformation summary.
   void MergeTolvenTempa();

   // Alignment family (data type 0).
   void DravonMacro1();
   void DravonMacro2();
   void DravonMacro3();
   void DravonMacro4();
   void DravonMacro5();
   void DravonMacro6();

   // Endcap family (data type 1).
   void EndcapMacro1();
   void EndcapMacro2();
   void EndcapMacro3();
   void EndcapMacro4();
   void EndcapMacro5();
   void EndcapMacro6();

   // Temperature family (data type 2).
   void TemperatureMacro1();
   void TemperatureMacro2();
   void TemperatureMacro3();
   void TemperatureMacro4();
   void TemperatureMacro5();
   void TemperatureMacro6();

   // Magnetic-field family (data type 3).
   void BSensorMacro1();
   void BSensorMacro2();
   void BSensorMacro3();
   void BSensorMacro4();
   void BSensorMacro5();
   void BSensorMacro6();

   // Irvo reconstruction family (data type 4).
   void IrvoMacro1();
   void IrvoMacro2();
   void IrvoMacro3();
   void IrvoMacro4();
   void IrvoMacro5();
   void IrvoMacro6();

   // Lorvex family (data type 5).
   void LorvexMacro1();
   void LorvexMacro2();
   void LorvexMacro3();
   void LorvexMacro4();
   void LorvexMacro5();
   void LorvexMacro6();

   // RPC family (data type 6).
   void RPCMacro1();
   void RPCMacro2();
   void RPCMacro3();
   void RPCMacro4();
   void RPCMacro5();
   void RPCMacro6();

   // TGC family (data type 7).
   void TGCMacro1();
   void TGCMacro2();
   void TGCMacro3();
   void TGCMacro4();
   void TGCMacro5();
   void TGCMacro6();

   // Calibration family (data type 8).
   void CalibMacro1();
   void CalibMacro2();
   void CalibMacro3();
   void CalibMacro4();
   void CalibMacro5();
   void CalibMacro6();

   // Naming tables. They depend on their arguments only, so they are static
   // and usable without a Macro; the returned texts are constant and owned
   // by the class.

   // Splits an alignment sensor number into its group (four sensors to a
   // group) and its place in the group. Numbers of 36 and above leave icham
   // as the caller had it.
   static void get_chamsys(int isensor, int &icham, int &isys);
   // Channel name of an alignment sensor (0..35), else "".
   static const char *GetSensorName(int isensor);
   // Chamber name of the temperature and field trees (0..11), else "None".
   static const char *GetChamberName(int ichamber);
   // Number of temperature sensors of a chamber, 0 for unknown chambers.
   static int GetNumberTSensor(int ichamber);
   // Barrel element name (0..5), else "None".
   static const char *GetBarrelElementName(int ielement);

   ClassDef(Macro, 0) // fixed analysis macros of each data type and their naming tables
};

#endif
