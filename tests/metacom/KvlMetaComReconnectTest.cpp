// A pool slot whose connection the server has dropped: the driver-name probe fails and the slot
// is connected afresh, without the caller noticing. The repository is reached through a driver
// that hands every call on to tdlite and can drop its open connections (DroppableTdLiteDriver).

#include <gtest/gtest.h>

#include <dlfcn.h>

#include "metacom/EnumerationTexts.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/MetadataSettings.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"
#include "testing/odbc_env/OdbcTestEnvironment.h"
#include "testing/repository/RepositorySchema.h"
#include "testing/repository/RepositorySeed.h"
#include "tests/metacom/MetaComRepositoryTest.h"
#include "tests/support/TempFolder.h"

namespace Kelvarin::Testing {
namespace {

void DropOpenConnections() {
  void* driver = ::dlopen(DROPPABLE_DRIVER_PATH, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(driver, nullptr) << "the driver manager has not loaded the droppable driver";
  auto* drop = reinterpret_cast<void (*)()>(::dlsym(driver, "KvTestDropConnections"));
  ASSERT_NE(drop, nullptr);
  drop();
  ::dlclose(driver);
}

TEST(MetaComReconnectTest, ASlotWhoseConnectionWasDroppedIsConnectedAfresh) {
  TempFolder folder;
  const std::filesystem::path file = folder / "kvrepo.db";
  Repository::CreateRepositoryDatabase(file);
  OdbcTestEnvironment odbc(folder / "odbc");
  const std::string dataSource = "droppable_" + folder.Path().filename().string();
  // The data source names its driver library: see RepositoryDataSources.cpp.
  odbc.AddDataSource(dataSource, DROPPABLE_DRIVER_PATH, {{"Databases", "kvrepo=" + file.string()}});
  odbc.Write();
  InitialiseMetadataSettings(Platform::FromUtf8(dataSource), L"kv_user", L"kv_password", L"kvrepo", L"kvrepo.",
                             L"dw_user", DatabaseType::Teradata, DsnArchitecture::Bits64);
  {
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(nullptr, sqlite3_close);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    db.reset(raw);
    Repository::RepositorySeed(raw, "main").SetParameter("Region", "EU");
  }

  CKvlMetaCom metaCom;
  int slot = -1;
  KvOdbcHandle environment, firstConnection, firstStatement;
  ASSERT_TRUE(metaCom.AcquireStatement(slot, environment, firstConnection, firstStatement)) << Platform::ToUtf8(metaCom.LastError);
  metaCom.ReleaseStatement(slot);

  DropOpenConnections();
  const std::uint64_t before = NextAccessLayerHandle();
  KvOdbcHandle connection, statement;
  ASSERT_TRUE(metaCom.AcquireStatement(slot, environment, connection, statement)) << Platform::ToUtf8(metaCom.LastError);
  // The probe failed: a new connection and a new statement (and this reading), nothing else.
  EXPECT_EQ(NextAccessLayerHandle() - before, 3u);
  EXPECT_EQ(slot, 0);
  EXPECT_NE(connection, firstConnection);
  EXPECT_NE(statement, firstStatement);
  metaCom.ReleaseStatement(slot);

  const Platform::Lookup<std::wstring> region = metaCom.GetParameterValue(L"region");
  ASSERT_TRUE(region.IsFound());
  EXPECT_EQ(region.Value(), L"EU");
}

}  // namespace
}  // namespace Kelvarin::Testing
