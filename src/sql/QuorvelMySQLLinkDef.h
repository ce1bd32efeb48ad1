#ifdef __CLING__
#pragma link off all globals;
#pragma link off all classes;
#pragma link off all functions;
#pragma link C++ class QuorvelMySQLRow + ;
#pragma link C++ class QuorvelMySQLResult + ;
#pragma link C++ class QuorvelMySQLServer + ;
#pragma link C++ class QuorvelMySQLStatement + ;
#pragma link C++ function QuorvelMySQLRegister;
#endif
