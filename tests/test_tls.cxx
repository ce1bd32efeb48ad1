// TLS to the conditions database: asked for by the SSL settings, verified
// against the server's certificate, and never replaced by clear text.
#include "QuorvelSettings.h"
#include "QuorvelTest.h"
#include "TreeMaker.h"

#include "TTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace quorvel_test;

namespace {

const char *kDb = "tls_cdb";
// A user the server admits over TLS only: an extraction as this user proves
// the connection was encrypted.
const char *kTlsUser = "tls_only";
const char *kTlsPassword = "Tls-only-5Vb";

struct Certificates {
   std::string ca, cert, key, otherCa;
};

// A CA and a server certificate for 127.0.0.1, and a second, unrelated CA.
Certificates MakeCertificates(const TempDir &dir)
{
   Certificates c{dir / "ca.pem", dir / "server.pem", dir / "server.key", dir / "other-ca.pem"};
   const std::string d = dir.Path();
   std::string cmd =
      "cd '" + d +
      "' && "
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=quorvel-test-ca -keyout ca.key -out ca.pem && "
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=other-ca -keyout other-ca.key -out other-ca.pem && "
      "openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout server.key -out server.csr && "
      "printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\n' > ext.cnf && "
      "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile ext.cnf "
      "-out server.pem";
   std::string out;
   EXPECT_EQ(Shell(cmd + " 2>&1", &out), 0) << out;
   return c;
}

void Restart(MariaDB &db, const Certificates *tls)
{
   db.Stop();
   db.extraArgs.clear();
   if (tls)
      db.extraArgs = {"--ssl-cert=" + tls->cert, "--ssl-key=" + tls->key, "--ssl-ca=" + tls->ca};
   db.Start();
}

void SetSsl(const char *main, const char *irvo)
{
   setenv("QUORVEL_MAIN_SSL", main, 1);
   setenv("QUORVEL_IRVO_SSL", irvo, 1);
   QuorvelSettings::Reload();
}

TTree *Extract(TreeMaker &m, const std::string &user, const std::string &password)
{
   std::string host = Database().Host();
   std::string db = kDb, u = user, p = password, table = "temps", fields = "since_t,stime,T00", cut;
   return m.GetCdbTree(&host[0], &db[0], &u[0], &p[0], 2, &table[0], &fields[0], 2004, 7, 1, 0, 0, 0, 2004, 7, 2, 0, 0,
                       0, &cut[0]);
}

class Tls : public ::testing::Test {
protected:
   static void SetUpTestSuite()
   {
      setenv("TZ", "UTC", 1);
      tzset();
      fDir = new TempDir;
      fCerts = new Certificates(MakeCertificates(*fDir));
      MariaDB &db = Database();
      db.Exec(std::string("CREATE DATABASE ") + kDb + "; USE " + kDb +
              "; CREATE TABLE temps (since_t BIGINT UNSIGNED, stime INT, T00 DOUBLE);"
              " INSERT INTO temps VALUES (1, 1088676000, 21.5), (2, 1088676060, 22.0);"
              " CREATE USER '" +
              kTlsUser + "'@'%' IDENTIFIED BY '" + kTlsPassword +
              "' REQUIRE SSL;"
              " GRANT SELECT ON " +
              kDb + ".* TO '" + kTlsUser + "'@'%';");
      setenv("QUORVELPATH", fDir->Path().c_str(), 1);
      Shell("mkdir -p '" + fDir->Path() + "/data' '" + fDir->Path() + "/plots'");
      UseDatabaseSettings();
   }
   static void TearDownTestSuite()
   {
      Restart(Database(), nullptr);
      unsetenv("SSL_CERT_FILE");
      SetSsl("0", "0");
   }
   static TempDir *fDir;
   static Certificates *fCerts;
};
TempDir *Tls::fDir = nullptr;
Certificates *Tls::fCerts = nullptr;

TEST_F(Tls, SettingAsksForVerifiedTlsWhenTheServerOffersIt)
{
   Restart(Database(), fCerts);
   // The client trusts the test CA through OpenSSL's default certificate file.
   setenv("SSL_CERT_FILE", fCerts->ca.c_str(), 1);
   TreeMaker m(0);

   // Without the setting the connection is in clear, which this user is refused.
   SetSsl("0", "0");
   EXPECT_EQ(Extract(m, kTlsUser, kTlsPassword), nullptr);

   SetSsl("1", "0");
   TTree *t = Extract(m, kTlsUser, kTlsPassword);
   ASSERT_NE(t, nullptr);
   EXPECT_EQ(t->GetEntries(), 2);

   // The Irvo setting governs the Irvo host: the same server named as both
   // gets TLS when either of its settings asks for it.
   SetSsl("0", "1");
   t = Extract(m, kTlsUser, kTlsPassword);
   ASSERT_NE(t, nullptr);
   EXPECT_EQ(t->GetEntries(), 2);

   // A certificate from a CA the client does not trust is refused.
   setenv("SSL_CERT_FILE", fCerts->otherCa.c_str(), 1);
   SetSsl("1", "1");
   Capture err(2);
   EXPECT_EQ(Extract(m, Database().user, Database().password), nullptr);
   std::string text = err.Stop();
   EXPECT_NE(text.find("no connection"), std::string::npos) << text;
}

TEST_F(Tls, AskedButNotOfferedIsRefusedNeverClearText)
{
   Restart(Database(), nullptr);
   setenv("SSL_CERT_FILE", fCerts->ca.c_str(), 1);
   TreeMaker m(0);
   SetSsl("1", "1");
   Capture err(2);
   EXPECT_EQ(Extract(m, Database().user, Database().password), nullptr);
   std::string text = err.Stop();
   EXPECT_NE(text.find("no connection"), std::string::npos) << text;

   // The same server and user in clear text, when nothing asks for TLS.
   SetSsl("0", "0");
   TTree *t = Extract(m, Database().user, Database().password);
   ASSERT_NE(t, nullptr);
   EXPECT_EQ(t->GetEntries(), 2);
}

TEST_F(Tls, HostNamingUrlOptionsIsRefused)
{
   Restart(Database(), nullptr);
   SetSsl("1", "1");
   TreeMaker m(0);
   std::string host = Database().Host() + "?ssl=0", db = kDb, u = Database().user, p = Database().password;
   std::string table = "temps", fields = "since_t", cut;
   Capture err(2);
   EXPECT_EQ(m.GetCdbTree(&host[0], &db[0], &u[0], &p[0], 2, &table[0], &fields[0], 2004, 7, 1, 0, 0, 0, 2004, 7, 2, 0,
                          0, 0, &cut[0]),
             nullptr);
   EXPECT_NE(err.Stop().find("'?'"), std::string::npos);
   SetSsl("0", "0");
}

} // namespace
