// Makes "mysql://" URLs of TSQLServer::Connect work as soon as the library
// is loaded, in ROOT sessions and in programs linked against it alike.
#include "QuorvelMySQLServer.h"

namespace {
struct SqlPluginRegistration {
   SqlPluginRegistration() { QuorvelMySQLRegister(); }
} gSqlPluginRegistration;
} // namespace
