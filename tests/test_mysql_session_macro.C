// A user's own macro on ROOT's SQL classes, as the README shows it: nothing
// of Quorvel is loaded, the library path alone leads to the plug-in.
// Arguments: URL and user; the password comes from MYSQL_PWD, so that it is
// on no command line. Prints "ok ..." lines that test_mysql_session.sh checks.
void test_mysql_session_macro(const char *url, const char *user)
{
   const char *password = gSystem->Getenv("MYSQL_PWD");
   TSQLServer *db = TSQLServer::Connect(url, user, password);
   if (!db) {
      printf("no connection\n");
      return;
   }
   printf("ok handler %s\n", db->ClassName());
   delete db->Query("DROP TABLE IF EXISTS every");
   TSQLResult *created = db->Query("CREATE TABLE every (i INT, u INT UNSIGNED, l BIGINT, ul BIGINT UNSIGNED,"
                                   " d DOUBLE, s VARCHAR(40), b BLOB, dt DATE, tm TIME, dtm DATETIME,"
                                   " ts TIMESTAMP NULL, n INT)");
   printf("ok create %s %d\n", created ? "result" : "null", db->GetErrorCode());
   delete created;

   TSQLStatement *ins = db->Statement("INSERT INTO every VALUES (?,?,?,?,?,?,?,?,?,?,?,?)", 100);
   char bytes[3] = {0, 'b', 0};
   for (int k = 0; k < 2; ++k) {
      if (!ins->NextIteration())
         break;
      ins->SetInt(0, -k);
      ins->SetUInt(1, 4000000000u + k);
      ins->SetLong64(2, -9000000000000000000LL - k);
      ins->SetULong64(3, 18000000000000000000ULL + k);
      ins->SetDouble(4, 0.1 + k);
      ins->SetString(5, "it's \"quoted\"");
      ins->SetBinary(6, bytes, 3);
      ins->SetDate(7, 2024, 7, 1 + k);
      ins->SetTime(8, 23, 59, 58 + k);
      ins->SetDatime(9, 2024, 2, 29, 12, 0, k);
      ins->SetTimestamp(10, 2024, 7, 1, 12, 30, 45 + k);
      ins->SetNull(11);
   }
   printf("ok insert %d %d\n", ins->Process(), ins->GetNumAffectedRows());
   delete ins;

   TSQLStatement *sel = db->Statement("SELECT * FROM every WHERE i <= ? ORDER BY i DESC");
   sel->SetInt(0, 0);
   if (sel->Process() && sel->StoreResult()) {
      while (sel->NextResultRow()) {
         void *mem = nullptr;
         Long_t size = 0;
         sel->GetBinary(6, mem, size);
         printf("ok row %d %u %lld %llu %.17g %s %ld %s %s %s %s %s\n", sel->GetInt(0), sel->GetUInt(1),
                sel->GetLong64(2), sel->GetULong64(3), sel->GetDouble(4), sel->GetString(5), size, sel->GetString(7),
                sel->GetString(8), sel->GetDatime(9).AsSQLString(), sel->GetString(10),
                sel->IsNull(11) ? "NULL" : "value");
         delete[] static_cast<unsigned char *>(mem);
      }
   }
   delete sel;

   // ROOT's monitoring writer inserts through Query().
   delete db->Query("DROP TABLE IF EXISTS mon");
   delete db->Query("CREATE TABLE mon (id INT, val DOUBLE, txt VARCHAR(20))");
   TSQLMonitoringWriter writer(url, user, password, "mon");
   TList values;
   values.SetOwner();
   values.Add(new TParameter<int>("id", 5));
   values.Add(new TParameter<double>("val", 2.5));
   values.Add(new TNamed("txt", "hello"));
   printf("ok monitoring %d\n", writer.SendParameters(&values, "run"));
   TSQLResult *mon = db->Query("SELECT id, val, txt FROM mon");
   while (TSQLRow *row = mon->Next()) {
      printf("ok mon %s %s %s\n", row->GetField(0), row->GetField(1), row->GetField(2));
      delete row;
   }
   delete mon;

   // A table read as a tree.
   delete db->Query("DROP TABLE IF EXISTS readings");
   delete db->Query("CREATE TABLE readings (id INT, x DOUBLE, name VARCHAR(20))");
   delete db->Query("INSERT INTO readings VALUES (1, 1.5, 'a'), (2, -2.5, 'bb'), (3, 4, 'c')");
   TTreeSQL tree(db, "", "readings");
   Long64_t drawn = tree.Draw("x", "id > 1", "goff");
   printf("ok treesql %lld %lld %g %g\n", tree.GetEntries(), drawn, drawn > 1 ? tree.GetV1()[0] : 0.,
          drawn > 1 ? tree.GetV1()[1] : 0.);

   printf("ok loaded %s\n", TString(gSystem->GetLibraries()).Contains("libQuorvel.so") ? "libQuorvel" : "plug-in only");
   delete db;
}
