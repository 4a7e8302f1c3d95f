// A fact table and a dimension run by the real job runner against a tdlite repository whose
// warehouse database "dw" shares its data source: each is created from its own kind's tables,
// loaded by its update procedure (the fact table through a Process task, which also rebuilds its
// index, the dimension through an Update task) and dropped.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/repository/RepositorySeed.h"
#include "tests/e2e/JobRunnerFixture.h"

namespace Kelvarin::Testing {
namespace {

namespace ActionType = Repository::ActionType;
using Repository::SqlValue;
using Rows = std::vector<std::vector<std::string>>;

// The value picks the repository tables in AddTable: kFactTable leads to kv_fact_tab and
// kv_fact_col, any other value to kv_dim_tab and kv_dim_col. A task must name the same type its
// object was added with.
constexpr int kFactTable = 5;
constexpr int kDimension = 6;

// SetUp leaves a target that AddTable hangs its objects on; the test then refers to each table by
// the key AddTable returns and reads results back as rows of text.
class FactDimensionJobTest : public ::testing::Test {
 protected:
  FactDimensionJobTest() : fixture_({"dw"}) {}

  void SetUp() override {
    fixture_.ShortenWaits(5);
    // The warehouse connection names the data source kvrepo, so "dw" is reached there as a
    // database of its own, and the load statements qualify their tables with it.
    const int warehouse = Seed().AddConnection(
        {.name = "DataWarehouse", .odbcSource = "kvrepo", .databaseId = "kvrepo", .extractUser = "kvuser",
         .extractPassword = "Pa55'word", .attributes = "DataWarehouse;"});
    target_ = Seed().AddTarget({.name = "dw_target", .connectionKey = warehouse, .database = "dw"});
  }

  // Built anew for each call; what has to outlast a call is the integer key it returns.
  Repository::RepositorySeed Seed() { return Repository::RepositorySeed(fixture_.Repository(), "main"); }

  // A table of a warehouse kind with its record (table prefix p, column prefix c), its columns
  // (name, data type; the first is the primary index) and its update procedure, which answers
  // `message` after running `sql`.
  int AddTable(int objectType, const std::string& name, const std::string& p, const std::string& c,
               const std::vector<std::pair<std::string, std::string>>& columns, const std::string& sql,
               const std::string& message) {
    // For sales_fact this gives update_sales_fact. The name is used twice: for the procedure that
    // answers the call, and for the repository object whose key the table's record holds as its
    // update key.
    const std::string procedure = "update_" + name;
    fixture_.DefineProcedure(procedure, {message, "1"}, sql);
    const int procedureKey = Seed().AddProcedure({.name = procedure, .type = "P"});
    const int key = Seed().AddObject(name, objectType, target_);
    // The caller must pass prefixes that fit the kind, such as "ft" and "fc" for a fact table. The
    // short name is cut to 10 characters: sales_fact stays whole, customer_dim becomes customer_d.
    Seed().Insert("kv_" + std::string(objectType == kFactTable ? "fact" : "dim") + "_tab",
                  {{p + "_obj_key", SqlValue{std::int64_t{key}}},
                   {p + "_table_name", name},
                   {p + "_short_name", name.substr(0, 10)},
                   {p + "_update_key", SqlValue{std::int64_t{procedureKey}}},
                   {p + "_multiset_ind", std::string("Y")},
                   {p + "_primary_index_unique", std::string("Y")}});
    // Braced lists are evaluated left to right, so ++order in the order entry takes effect before
    // the primary index entry tests it: sale_id gets 1 and "1", amount gets 2 and "N". With the
    // two entries swapped, the second column would be marked instead.
    int order = 0;
    for (const auto& [column, dataType] : columns) {
      Seed().Insert("kv_" + std::string(objectType == kFactTable ? "fact" : "dim") + "_col",
                    {{c + "_obj_key", SqlValue{std::int64_t{key}}},
                     {c + "_col_name", column},
                     {c + "_data_type", dataType},
                     {c + "_order", SqlValue{std::int64_t{++order}}},
                     {c + "_primary_index_ind", std::string(order == 1 ? "1" : "N")}});
    }
    return key;
  }

  // A completed job's tasks are moved from the run table to the log, so both are read. There is no
  // filter by job: rows of an earlier job appear too unless they are deleted first.
  Rows Outcomes() {
    return fixture_.Query("SELECT wtr_name, wtr_audit_status, wtr_run_status, wtr_return_msg FROM (SELECT * FROM "
                          "kv_wrk_task_log UNION ALL SELECT * FROM kv_wrk_task_run) ORDER BY wtr_task_key");
  }
  // Ordered by column id, so a comparison also checks the order in which the columns were created.
  Rows Columns(const std::string& table) {
    return fixture_.Warehouse("SELECT ColumnName FROM DBC.ColumnsV WHERE DatabaseName = 'dw' AND TableName = '" +
                              table + "' ORDER BY ColumnId");
  }

  JobRunnerFixture fixture_;
  int target_ = 0;
};

TEST_F(FactDimensionJobTest, AFactTableAndADimensionAreCreatedLoadedAndDropped) {
  const int sales = AddTable(kFactTable, "sales_fact", "ft", "fc", {{"sale_id", "INTEGER"}, {"amount", "DECIMAL(10,2)"}},
                             "INSERT INTO dw.sales_fact VALUES (1, 2.50), (2, 7.25)", "Sales loaded");
  // Dropped before the load and built again after it.
  Seed().AddIndex(sales, {.name = "ix_amount", .columns = {"amount"}, .otherColumns = {{"ih_pre_drop_flag", std::string("Y")}}});
  // The doubled apostrophe is SQL's escape; the stored name is O'Hara.
  const int customer = AddTable(kDimension, "customer_dim", "dt", "dc", {{"customer_id", "INTEGER"}, {"name", "VARCHAR(40)"}},
                                "INSERT INTO dw.customer_dim VALUES (7, 'O''Hara')", "Customers loaded");

  // The loads insert into tables that the two create tasks make, and a failed job ends the test
  // here.
  ASSERT_TRUE(fixture_.RunJobOfTasks("Build", {{"CREATE_SALES", sales, kFactTable, ActionType::Create},
                                               {"CREATE_CUSTOMER", customer, kDimension, ActionType::Create},
                                               {"LOAD_SALES", sales, kFactTable, ActionType::Process},
                                               {"LOAD_CUSTOMER", customer, kDimension, ActionType::Update}}));
  EXPECT_EQ(Outcomes(), (Rows{{"CREATE_SALES", "S", "C", "Create completed. Table created."},
                              {"CREATE_CUSTOMER", "S", "C", "Create completed. Table created."},
                              {"LOAD_SALES", "S", "C", "Sales loaded"},
                              {"LOAD_CUSTOMER", "S", "C", "Customers loaded"}}))
      << ::testing::PrintToString(fixture_.Query("SELECT wa_status, wa_message FROM kv_wrk_audit_log"));
  EXPECT_EQ(Columns("sales_fact"), (Rows{{"sale_id"}, {"amount"}}));
  EXPECT_EQ(Columns("customer_dim"), (Rows{{"customer_id"}, {"name"}}));
  // Values are compared as text: 2.50 comes back as "2.5".
  EXPECT_EQ(fixture_.Warehouse("SELECT sale_id, amount FROM dw.sales_fact ORDER BY 1"), (Rows{{"1", "2.5"}, {"2", "7.25"}}));
  EXPECT_EQ(fixture_.Warehouse("SELECT name FROM dw.customer_dim"), (Rows{{"O'Hara"}}));
  // DISTINCT gives one row per index name, and indexes without a name are left out.
  EXPECT_EQ(fixture_.Warehouse("SELECT DISTINCT IndexName FROM DBC.IndicesV WHERE TableName = 'sales_fact' AND "
                               "IndexName IS NOT NULL"),
            (Rows{{"ix_amount"}}));
  // Each table's own record carries the dates of its creation.
  EXPECT_EQ(fixture_.Query("SELECT COUNT(*) FROM kv_fact_tab WHERE ft_dbcreated_dt IS NOT NULL"), (Rows{{"1"}}));
  EXPECT_EQ(fixture_.Query("SELECT COUNT(*) FROM kv_dim_tab WHERE dt_dbcreated_dt IS NOT NULL"), (Rows{{"1"}}));

  // Otherwise the four rows of Build would still be among the outcomes of Teardown.
  fixture_.Query("DELETE FROM kv_wrk_task_log");
  ASSERT_TRUE(fixture_.RunJobOfTasks("Teardown", {{"DROP_SALES", sales, kFactTable, ActionType::Drop},
                                                  {"DROP_CUSTOMER", customer, kDimension, ActionType::Drop}}));
  EXPECT_EQ(Outcomes(), (Rows{{"DROP_SALES", "S", "C", "Drop completed. Table dropped."},
                              {"DROP_CUSTOMER", "S", "C", "Drop completed. Table dropped."}}));
  // Counts every table of the database, so a leftover of either kind would show.
  EXPECT_EQ(fixture_.Warehouse("SELECT COUNT(*) FROM DBC.TablesV WHERE DatabaseName = 'dw'"), (Rows{{"0"}}));
}

}  // namespace
}  // namespace Kelvarin::Testing
