// The export dispatch over real ODBC: its refusals, the pre-action, the post-export procedure
// (the worse outcome stands) and the sequence the routines name their files with.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "platform/Text.h"
#include "tests/exports/ExportFixture.h"

namespace Kelvarin::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class ExportRoadsTest : public ExportFixture {};

TEST_F(ExportRoadsTest, RefusesWhatItCannotRunWithItsMessages) {
  const int unix = Seed().AddConnection({.name = "UnixHost", .type = "U"});
  const int database = Seed().AddConnection({.name = "OtherDb", .type = "D"});
  const int unixScript = Seed().AddScript({.name = "unix_export", .type = "U", .lines = {"true"}});
  struct Case {
    std::string exportType;
    int connection;
    int script;
    std::wstring message;
  };
  const std::vector<Case> cases = {
      {"F", unix, 0, L"For Unix, only script based export is supported\n"},
      {"F", database, 0,
       L"A File Export is specified but the connection is of type Database\n\n Change the connection to a Unix or "
       L"Windows connection"},
      {"I", unix, 0,
       L"An Integration Services Export is specified but the connection is of type UNIX/Linux\n\n Change the connection to "
       L"a Windows connection"},
      {"S", unix, unixScript, L"Unix script exports are not supported in the Windows scheduler"},
      {"S", WindowsConnection(), unixScript, L"Unable to execute a Unix script over a Windows connection"},
      {"X", WindowsConnection(), 0, L"Not xx implemented"},
      {"E", WindowsConnection(), 0, L"Not yy implemented"},
      {"O", WindowsConnection(), 0, L"Not zz implemented"},
      {"Z", WindowsConnection(), 0, L"Not aa implemented"},
      {"", WindowsConnection(), 0, L"Not aa implemented"},
      {"F", 0, 0, L"No connection is defined for this Export table.\nPlease set the connection in the table properties"},
  };
  int number = 0;
  for (const Case& c : cases) {
    const std::string name = "REFUSED_" + std::to_string(++number);
    const int key = AddExport({.name = name,
                               .type = c.exportType,
                               .connectionKey = c.connection,
                               .otherColumns = {{"et_script_key", Repository::SqlValue{std::int64_t{c.script}}}}});
    EXPECT_FALSE(RunExport(key, name)) << name;
    EXPECT_EQ(LastError(), c.message) << name;
  }
  EXPECT_FALSE(RunExport(9999, "MISSING"));
  EXPECT_EQ(LastError(), L"The specified export table was not found.");
}

// The repository's answer to the look-up of the source object LOST breaks off once the query ran.
class ExportSourceLookupTest : public ExportFixture {
 protected:
  void SetUp() override {
    std::ofstream(RepositoryAnswers())
        << "match contains WHERE UPPER(oo_name) = 'LOST'\nengine\nfetchfails 0 08S01 0 Link lost while the object "
           "was read\nend\n";
    ExportFixture::SetUp();
  }
};

// The source object of a FastExport or TPT export that cannot be looked up fails the export with the
// lookup's reason; one that is not there fails it as before, without a reason of a read.
TEST_F(ExportSourceLookupTest, ASourceObjectThatCannotBeLookedUpFailsTheExportWithTheReason) {
  const std::wstring notFound = L"Cannot find source object information!\n";
  for (const char* routine : {"", "TPT Data Connector"}) {
    for (const char* source : {"lost", "nowhere"}) {
      const std::string name = std::string(source) + (*routine == '\0' ? "_FEXP" : "_TPT");
      const int key = AddExport(
          {.name = name, .connectionKey = WindowsConnection(), .routine = routine},
          {{.name = "NAME", .dataType = "VARCHAR(20)", .sourceTable = source, .sourceColumn = "name"}});
      EXPECT_FALSE(RunExport(key, name)) << name;
      if (std::string(source) == "nowhere") {
        EXPECT_EQ(LastError(), notFound) << name;
      } else {
        EXPECT_THAT(LastError(), ::testing::StartsWith(notFound)) << name;
        EXPECT_THAT(LastError(), HasSubstr(L"Link lost while the object was read")) << name;
      }
    }
  }
}

TEST_F(ExportRoadsTest, RunsThePreSqlAndReportsAFailedOneWithItsText) {
  Warehouse("CREATE TABLE dw.marks (n INTEGER)");
  const int truncate = AddExport({.name = "PRE_T",
                                  .type = "Z",
                                  .connectionKey = WindowsConnection(),
                                  .preAction = "T",
                                  .preSql = "INSERT INTO dw.marks VALUES (1)"});
  // A truncate the exports cannot do is said to the operator; its pre-SQL runs all the same.
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(RunExport(truncate, "PRE_T"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Truncate of Exports is not Supported!\n\n");
  EXPECT_EQ(Warehouse("SELECT COUNT(*) FROM dw.marks"), (Rows{{"1"}}));
  EXPECT_THAT(Reports(2), ElementsAre(L"\nINSERT INTO dw.marks VALUES (1);\n\n"));

  const int broken = AddExport(
      {.name = "PRE_E", .type = "F", .connectionKey = WindowsConnection(), .preAction = "E", .preSql = "DELETE FROM dw.nowhere"});
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(RunExport(broken, "PRE_E"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_THAT(LastError(), HasSubstr(L"Attempt to execute Pre-SQL for Export table has failed!\nDELETE FROM dw.nowhere;\n"));
  EXPECT_EQ(frame_->LastStatement(), L"DELETE FROM dw.nowhere;");
}

TEST_F(ExportRoadsTest, TakesTheKnownSequenceElseDrawsANewOneEachTime) {
  EXPECT_EQ(export_->GetNextSequence().Value(), kSequence);
  export_->jobSequence = 0;
  const std::int32_t first = export_->GetNextSequence().Value();
  const std::int32_t second = export_->GetNextSequence().Value();
  EXPECT_GT(first, 0);
  EXPECT_GT(second, first);
  EXPECT_EQ(export_->jobSequence, 0);
}

}  // namespace
}  // namespace Kelvarin::Testing
