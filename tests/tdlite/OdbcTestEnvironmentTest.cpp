// The driver manager keeps the folder of its drivers from its first connection for the whole
// process, while each test writes a configuration of its own: a process that makes several (a
// benchmark's iterations, a test's cases) finds the drivers of each.

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "tests/tdlite/OdbcClient.h"

namespace Kelvarin::Testing::TdLite {
namespace {

// A driver that only the later configuration names (so that nothing the driver manager keeps of
// the first can answer for it) is found after the first configuration's folder is gone.
TEST(OdbcTestEnvironment, ALaterConfigurationFindsItsDriversAfterTheFirstIsGone) {
  {
    TempFolder first;
    WriteDataSource(first.Path());
    OdbcConnection connection;
    ASSERT_TRUE(SQL_SUCCEEDED(connection.Connect())) << connection.ConnectionDiagnostic().message;
  }
  TempFolder later;
  OdbcTestEnvironment environment(later / "odbc");
  environment.AddDriver("tdlite_later", TDLITE_DRIVER_PATH);
  environment.AddDataSource("later", "tdlite_later",
                            {{"Databases", "kvrepo=" + (later / "kvrepo.db").string()},
                             {"CreateDatabases", "Yes"},
                             {"LogonUser", "dbc"},
                             {"LogonPassword", "secret"}});
  environment.Write();
  OdbcConnection connection;
  EXPECT_TRUE(SQL_SUCCEEDED(connection.Connect("later"))) << connection.ConnectionDiagnostic().message;
}

}  // namespace
}  // namespace Kelvarin::Testing::TdLite
