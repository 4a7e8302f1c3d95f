#include "tests/exports/ExportFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Text.h"
#include "testing/standins/StandInJournal.h"

namespace Kelvarin::Testing {
namespace {

constexpr int kExportObjectType = 13;

Repository::SqlValue TextValue(const std::string& text) {
  return text.empty() ? Repository::SqlValue{} : Repository::SqlValue{text};
}

}  // namespace

void ExportFixture::SetUp() {
  LoadFixture::SetUp();
  export_ = std::make_unique<CObjExportTeraCom>();
  export_->owner = owner_;
  export_->SetMainFrame(frame_);
  export_->jobSequence = kSequence;
  export_->auditJobKey = kJobKey;
  export_->auditTaskKey = kTaskKey;
  export_->jobName = L"Nightly's";
  export_->taskName = L"export task";
  export_->schedulerLog = Platform::FromUtf8((folder_ / "job.log").string());
  owner_->procedureOutcomeCode = &export_->resultCode;
  owner_->procedureOutcomeText = &export_->resultText;
}

void ExportFixture::TearDown() {
  export_.reset();
  LoadFixture::TearDown();
}

int ExportFixture::AddExport(const ExportSeed& seed, const std::vector<ExportColumnSeed>& columns) {
  const int key = Seed().AddObject(seed.name, kExportObjectType);
  Repository::ColumnValues values = {{"et_obj_key", Repository::SqlValue{std::int64_t{key}}},
                                     {"et_table_name", seed.name},
                                     {"et_short_name", seed.name.substr(0, 22)},
                                     {"et_tablespace", std::string("dw")},
                                     {"et_type", TextValue(seed.type)},
                                     {"et_connect_key", Repository::SqlValue{std::int64_t{seed.connectionKey}}},
                                     {"et_procedure_key", Repository::SqlValue{std::int64_t{seed.procedureKey}}},
                                     {"et_pre_action", TextValue(seed.preAction)},
                                     {"et_pre_sql", TextValue(seed.preSql)},
                                     {"et_export_routine", TextValue(seed.routine)}};
  values.insert(values.end(), seed.otherColumns.begin(), seed.otherColumns.end());
  Seed().Insert("kv_export_tab", values);
  int order = 0;
  for (const ExportColumnSeed& column : columns) {
    Seed().Insert("kv_export_col", {{"ec_obj_key", Repository::SqlValue{std::int64_t{key}}},
                                    {"ec_col_name", column.name},
                                    {"ec_data_type", TextValue(column.dataType)},
                                    {"ec_src_table", TextValue(column.sourceTable)},
                                    {"ec_src_column", TextValue(column.sourceColumn)},
                                    {"ec_display_name", TextValue(column.displayName)},
                                    {"ec_order", Repository::SqlValue{std::int64_t{++order}}}});
  }
  return key;
}

void ExportFixture::AddSalesTable(const std::string& name) {
  const std::string table = "dw.\"" + Platform::ToUtf8(Platform::Replace(Platform::FromUtf8(name), L"\"", L"\"\"")) + "\"";
  Warehouse("CREATE TABLE " + table + " (name VARCHAR(20), amount INTEGER)");
  Warehouse("INSERT INTO " + table + " VALUES ('Bob''s', 5)");
  Warehouse("INSERT INTO " + table + " VALUES (NULL, 7)");
  Seed().AddLoadTable({.name = name, .database = "dw"});
}

bool ExportFixture::RunExport(int exportKey, const std::string& name) {
  frame_->lastError.clear();
  frame_->LastStatement().clear();
  export_->resultText = L"No return information provided";
  export_->resultCode = -3;
  export_->workDirectoryOverride = Platform::FromUtf8(Work().string());
  return export_->Export(exportKey, Platform::FromUtf8(name), 1, 0);
}

void ExportFixture::ExpectCredentialsRefusedBeforeAnyFile(
    const std::vector<RefusedCredentials>& cases,
    const std::function<int(const std::string&, const Repository::ColumnValues&)>& addExport) {
  int number = 0;
  for (const RefusedCredentials& c : cases) {
    frame_->metaUserName = c.user;
    frame_->metaPassword = c.password;
    const std::string name = "CREDENTIALS_" + std::to_string(++number);
    const int key = addExport(name, c.settings);
    EXPECT_FALSE(RunExport(key, name));
    EXPECT_EQ(LastError(), c.refusal);
    EXPECT_EQ(LastError().find(L"Sekr1t"), std::wstring::npos);
  }
  EXPECT_TRUE(std::filesystem::is_empty(Work()));
  EXPECT_TRUE(std::filesystem::is_empty(Data()));
  EXPECT_TRUE(StandIns::ReadJournal(folder_ / "journal").empty());
}

}  // namespace Kelvarin::Testing
