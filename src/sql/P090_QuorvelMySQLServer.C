// ROOT plug-in handler: TSQLServer::Connect("mysql://...") reaches
// Quorvel's MySQL/MariaDB plug-in (library libQuorvelMySQL, found on the
// library path). A MySQL handler registered before this one whose library
// is there stays in charge, unless the resource Quorvel.MySQL.Handler asks
// for Quorvel's.
void P090_QuorvelMySQLServer()
{
   TPluginHandler *own = gPluginMgr->FindHandler("TSQLServer", "mysql://localhost/test");
   if (own && strcmp(own->GetClass(), "QuorvelMySQLServer") != 0 && own->CheckPlugin() == 0 &&
       !gEnv->GetValue("Quorvel.MySQL.Handler", 0))
      return;
   gPluginMgr->AddHandler("TSQLServer", "^mysql:", "QuorvelMySQLServer", "QuorvelMySQL",
                          "QuorvelMySQLServer(const char*,const char*,const char*)");
}
