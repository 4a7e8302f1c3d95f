/*
 * Checks the layout of a newly created repository database by reading it back from SQLite.
 * ColumnsOf returns a table's columns as an ordered list, so comparing two lists checks position
 * as well as name and type. That order matters because rows are copied and read with SELECT *,
 * which goes by position. The remaining tests cover generated keys, text comparison and the
 * refusal to create a database over an existing file.
 */
#include "testing/repository/RepositorySchema.h"

#include "tests/repository/RepositoryTestDatabase.h"

#include <gtest/gtest.h>

namespace Kelvarin::Testing::Repository {
namespace {

struct ColumnInfo {
  std::string name;
  std::string type;
  // Lets whole column lists be compared with ==, which EXPECT_EQ needs; names and types must match
  // exactly, including case.
  bool operator==(const ColumnInfo&) const = default;
};

std::vector<ColumnInfo> ColumnsOf(sqlite3* db, const std::string& table) {
  std::vector<ColumnInfo> columns;
  SqliteStatement statement(db, "SELECT name, type FROM pragma_table_info('" + table + "', 'kvrepo')");
  while (statement.Step()) columns.push_back({statement.Text(0), statement.Text(1)});
  return columns;
}

TEST(RepositorySchemaTest, CreatesEveryTableWithItsColumnsInOrder) {
  RepositoryTestDatabase repository;
  for (const auto& table : RepositoryTables()) {
    // The expected list comes from the same definitions that RepositoryTables returns, so this
    // test follows a change to them; the fixed positions are pinned in a test of their own below.
    std::vector<ColumnInfo> expected;
    for (const auto& column : table.columns) expected.push_back({column.name, column.type});
    EXPECT_EQ(ColumnsOf(repository.Db(), table.name), expected) << table.name;
  }
  // In WAL mode readers can go on while another connection writes.
  EXPECT_EQ(repository.Value("PRAGMA kvrepo.journal_mode"), "wal");
}

TEST(RepositorySchemaTest, LogTablesTakeTheRunTablesRowsWithSelectStar) {
  RepositoryTestDatabase repository;
  for (const auto& [run, log] : {std::pair{"kv_wrk_job_run", "kv_wrk_job_log"},
                                 std::pair{"kv_wrk_task_run", "kv_wrk_task_log"}}) {
    // INSERT ... SELECT * pairs columns by position, so a column added to a run table must be
    // added at the same place in its log table.
    EXPECT_EQ(ColumnsOf(repository.Db(), run), ColumnsOf(repository.Db(), log)) << run;
  }
  ExecuteSql(repository.Db(),
             "INSERT INTO kvrepo.kv_wrk_job_run (wjr_job_key, wjr_name, wjr_sequence, wjr_status, wjr_idle_thread_wait)"
             " VALUES (7, 'Nightly', 3, 'C', 30);"
             "INSERT INTO kvrepo.kv_wrk_task_run (wtr_task_key, wtr_job_key, wtr_sequence, wtr_name, wtr_action_ind,"
             " wtr_errors) VALUES (11, 7, 3, 'load_x', 'A', 2);"
             "INSERT INTO kvrepo.kv_wrk_job_log SELECT * FROM kvrepo.kv_wrk_job_run WHERE wjr_job_key = 7;"
             "INSERT INTO kvrepo.kv_wrk_task_log SELECT * FROM kvrepo.kv_wrk_task_run WHERE wtr_job_key = 7;");
  // Reads a text and a number from separate columns, so values that landed in the wrong column
  // would show: 'Nightly' and 30 join to "Nightly30".
  EXPECT_EQ(repository.Value("SELECT wjr_name || wjr_idle_thread_wait FROM kvrepo.kv_wrk_job_log"), "Nightly30");
  EXPECT_EQ(repository.Value("SELECT wtr_action_ind || wtr_errors FROM kvrepo.kv_wrk_task_log"), "A2");
}

// Readers that use "select *" rely on these positions (counted from 1).
TEST(RepositorySchemaTest, KeepsTheColumnPositionsThatSelectStarReadersUse) {
  RepositoryTestDatabase repository;
  // A column inserted ahead of one of these moves it and breaks its readers; one added behind them
  // does not.
  const struct {
    const char* table;
    std::size_t position;
    const char* column;
  } cases[] = {
      {"kv_scr_header", 4, "sh_type"},
      {"kv_scr_header", 25, "sh_script_language_key"},
      {"kv_script_language", 4, "sl_file_extension"},
      {"kv_wrk_job_ctrl", 69, "wjc_idle_thread_wait"},
      {"kv_wrk_job_run", 54, "wjr_idle_thread_wait"},
      {"kv_load_tab", 81, "lt_script_connect_key"},
      {"kv_dbc_connect", 42, "dc_authentication"},
  };
  for (const auto& c : cases) {
    const auto columns = ColumnsOf(repository.Db(), c.table);
    // Ends the test if the table is too short, since the next line would then read past the end.
    // Position 4, for example, is index 3.
    ASSERT_GE(columns.size(), c.position) << c.table;
    EXPECT_EQ(columns[c.position - 1].name, c.column) << c.table;
  }
}

TEST(RepositorySchemaTest, VersionTablesPutTheVersionNumberInFrontOfTheTablesColumns) {
  RepositoryTestDatabase repository;
  // kv_pro_line appears twice because two version tables share its layout.
  for (const auto& [table, twin] : {std::pair{"kv_scr_header", "kv_scr_header_v"}, std::pair{"kv_scr_line", "kv_scr_line_v"},
                                    std::pair{"kv_pro_header", "kv_pro_header_v"}, std::pair{"kv_pro_line", "kv_pro_line_v"},
                                    std::pair{"kv_pro_line", "kv_zt_pro_line_v"},
                                    std::pair{"kv_index_header", "kv_index_header_v"},
                                    std::pair{"kv_index_col", "kv_index_col_v"}}) {
    auto columns = ColumnsOf(repository.Db(), twin);
    // Taking the front of an empty list, or erasing from it, is undefined, so a missing table has
    // to stop the test here.
    ASSERT_FALSE(columns.empty()) << twin;
    EXPECT_EQ(columns.front().type, "INTEGER");
    // With the leading version column dropped, the rest must equal the base table in name, type
    // and order.
    columns.erase(columns.begin());
    EXPECT_EQ(columns, ColumnsOf(repository.Db(), table)) << twin;
  }
}

TEST(RepositorySchemaTest, IdentityKeysAreMadeOnInsertingNullAndTextComparesWithoutCase) {
  RepositoryTestDatabase repository;
  // A NULL in an integer primary key makes SQLite assign the next number, so in the empty table
  // 'Nightly' gets 1 and 'Weekly' gets 2.
  ExecuteSql(repository.Db(),
             "INSERT INTO kvrepo.kv_wrk_job_ctrl (wjc_job_key, wjc_name) VALUES (NULL, 'Nightly');"
             "INSERT INTO kvrepo.kv_wrk_job_ctrl (wjc_job_key, wjc_name) VALUES (NULL, 'Weekly');"
             "INSERT INTO kvrepo.kv_wrk_sequence (kv_sequence, kv_date, kv_session) VALUES (NULL, '2024-01-01', 5);");
  // 'WEEKLY' finds the row stored as 'Weekly' only if the column compares without case, which
  // SQLite's = does not do by default.
  EXPECT_EQ(repository.Value("SELECT wjc_job_key FROM kvrepo.kv_wrk_job_ctrl WHERE wjc_name = 'WEEKLY'"), "2");
  EXPECT_EQ(repository.Value("SELECT MAX(kv_sequence) FROM kvrepo.kv_wrk_sequence WHERE kv_session = 5"), "1");
  EXPECT_EQ(repository.Count("SELECT COUNT(*) FROM kvrepo.kv_wrk_job_ctrl WHERE wjc_name LIKE 'night%'"), 1);
}

TEST(RepositorySchemaTest, RefusesToCreateOverAnExistingFile) {
  // The helper has already created kvrepo.sqlite in its folder, so the second creation at the same
  // path must throw.
  RepositoryTestDatabase repository;
  EXPECT_THROW(CreateRepositoryDatabase(repository.Folder() / "kvrepo.sqlite"), SqliteError);
}

}  // namespace
}  // namespace Kelvarin::Testing::Repository
