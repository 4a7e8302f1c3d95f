// Views on the warehouse: a generated view over two tables with its locking clause, its
// replicated copy, and their drops.

#include <algorithm>

#include "metacom/EnumerationTexts.h"
#include "metacom/KvlView.h"
#include "metacom/ObjectTypes.h"
#include "platform/Text.h"
#include "tests/target/TargetFixture.h"

namespace Kelvarin::Testing {
namespace {

using Repository::SqlValue;

class TargetViewsTest : public TargetFixture {};

TEST_F(TargetViewsTest, ViewOverTwoTablesAndItsCopyReturnTheRows) {
  Warehouse("CREATE TABLE dw.orders (id INTEGER, amount INTEGER)");
  Warehouse("CREATE TABLE dw.notes (id INTEGER, note VARCHAR(20))");
  Warehouse("INSERT INTO dw.orders VALUES (1, 10)");
  Warehouse("INSERT INTO dw.notes VALUES (1, 'it''s')");
  const int warehouse = ConnectionOf(DatabaseType::Teradata);
  const int target = Seed().AddTarget({.name = "views_target", .connectionKey = warehouse, .database = "dw"});
  const int key = Seed().AddObject("order_notes", ObjectType::View, target);
  Seed().Insert("kv_view_tab", {{"vt_obj_key", SqlValue{std::int64_t{key}}},
                                {"vt_table_name", std::string("order_notes")},
                                {"vt_view_where", std::string("WHERE orders.id = notes.id")},
                                {"vt_lock_mode", std::string("LOCK ROW FOR ACCESS")}});
  int order = 0;
  for (const auto& [column, table, source, title] :
       std::vector<std::tuple<std::string, std::string, std::string, std::string>>{
           {"id", "orders", "id", ""}, {"amount", "ORDERS", "amount", "Cust's amount"}, {"note", "notes", "note", ""}}) {
    Seed().Insert("kv_view_col", {{"vc_obj_key", SqlValue{std::int64_t{key}}},
                                  {"vc_col_name", column},
                                  {"vc_src_table", table},
                                  {"vc_src_column", source},
                                  {"vc_display_name", title},
                                  {"vc_order", SqlValue{std::int64_t{++order}}}});
  }
  Seed().Insert("kv_view_repl", {{"vr_obj_key", SqlValue{std::int64_t{key}}},
                                 {"vr_view_name", std::string("order_notes_copy")},
                                 {"vr_target_key", SqlValue{std::int64_t{target}}},
                                 {"vr_active", std::string("N")},
                                 {"vr_lock_mode", std::string("LOCK ROW FOR ACCESS")}});

  structKvlObject view = Lookup(key);
  structKvlView definition;
  ASSERT_TRUE(metaCom_->GetViewInfo(view, definition, false));
  ASSERT_TRUE(target_->CreateView(view, definition)) << Platform::ToUtf8(target_->LastError);
  const std::wstring ddl = target_->LastSql;
  EXPECT_NE(ddl.find(L"AS \nLOCK ROW FOR ACCESS\nSELECT "), std::wstring::npos) << Platform::ToUtf8(ddl);
  EXPECT_NE(ddl.find(L"ORDERS.amount (TITLE 'Cust''s amount') "), std::wstring::npos);
  // One FROM entry per table whatever its spelling.
  EXPECT_NE(ddl.find(L"FROM orders orders \n   , notes notes "), std::wstring::npos);
  EXPECT_EQ(Warehouse("SELECT id, amount, note FROM dw.order_notes"), (Rows{{"1", "10", "it's"}}));

  // Every copy is made, the inactive one too.
  ASSERT_TRUE(target_->CreateReplicatedViews(view)) << Platform::ToUtf8(target_->LastError);
  EXPECT_EQ(Warehouse("SELECT id, amount, note FROM dw.order_notes_copy"), (Rows{{"1", "10", "it's"}}));

  ASSERT_TRUE(target_->DropReplicatedViews(view)) << Platform::ToUtf8(target_->LastError);
  EXPECT_TRUE(Warehouse("SELECT TableName FROM DBC.TablesV WHERE TableName = 'order_notes_copy'").empty());
  ASSERT_TRUE(target_->DropView(view));
  EXPECT_TRUE(Warehouse("SELECT TableName FROM DBC.TablesV WHERE TableName = 'order_notes'").empty());
  // Dropping what is gone succeeds and says so.
  structKvlObject gone = Lookup(key);
  EXPECT_TRUE(target_->DropView(gone));
  EXPECT_EQ(target_->LastError, L"View dw.order_notes does not exist.");
}

// A copy on a target whose connection row is gone is neither made nor dropped through the
// repository's own data source, as a copy on a target without a connection would be: the
// copies' step fails with the key named.
TEST_F(TargetViewsTest, ACopyOnATargetWhoseConnectionIsGoneIsRefused) {
  Warehouse("CREATE TABLE dw.orders (id INTEGER)");
  const int target = Seed().AddTarget({.name = "views_target", .connectionKey = ConnectionOf(DatabaseType::Teradata),
                                       .database = "dw"});
  const int gone = Seed().AddConnection({.name = "gone"});
  const int goneTarget = Seed().AddTarget({.name = "gone_target", .connectionKey = gone, .database = "dw"});
  Repository("DELETE FROM kv_dbc_connect WHERE dc_obj_key = " + std::to_string(gone));
  const int key = Seed().AddObject("order_ids", ObjectType::View, target);
  Seed().Insert("kv_view_tab",
                {{"vt_obj_key", SqlValue{std::int64_t{key}}}, {"vt_table_name", std::string("order_ids")}});
  Seed().Insert("kv_view_col", {{"vc_obj_key", SqlValue{std::int64_t{key}}},
                                {"vc_col_name", std::string("id")},
                                {"vc_src_table", std::string("orders")},
                                {"vc_src_column", std::string("id")},
                                {"vc_order", SqlValue{std::int64_t{1}}}});
  Seed().Insert("kv_view_repl", {{"vr_obj_key", SqlValue{std::int64_t{key}}},
                                 {"vr_view_name", std::string("order_ids_copy")},
                                 {"vr_target_key", SqlValue{std::int64_t{goneTarget}}}});
  structKvlObject view = Lookup(key);
  structKvlView definition;
  ASSERT_TRUE(metaCom_->GetViewInfo(view, definition, false));
  ASSERT_TRUE(target_->CreateView(view, definition)) << Platform::ToUtf8(target_->LastError);

  const std::wstring missing = L"The target connection (key " + std::to_wstring(gone) +
                               L") could not be read: The specified connection could not be found.";
  EXPECT_FALSE(target_->CreateReplicatedViews(view));
  EXPECT_EQ(target_->LastError, missing);
  EXPECT_TRUE(Warehouse("SELECT TableName FROM DBC.TablesV WHERE TableName = 'order_ids_copy'").empty());
  EXPECT_FALSE(target_->DropReplicatedViews(view));
  EXPECT_EQ(target_->LastError, missing);
}

// A SQL Server view without a target of its own has its copy on another target made after a switch
// to that target's database, which the copy's statement does not name, as is a copy on a PDW target
// (its session switched afresh after the copy's existence check): a switch that fails fails the copy
// with the database's reason, and its statement is not sent into whatever database the session is
// in. The controls' switches answer and their copies are made.
TEST_F(TargetViewsTest, ACopyWhoseDatabaseCannotBeSwitchedToIsNotMade) {
  const int key = Seed().AddObject("v", ObjectType::View);
  Seed().Insert("kv_view_col", {{"vc_obj_key", SqlValue{std::int64_t{key}}},
                                {"vc_col_name", std::string("id")},
                                {"vc_order", SqlValue{std::int64_t{1}}}});
  const int copyTarget = Seed().AddTarget({.name = "copies", .connectionKey = ConnectionOf(DatabaseType::SqlServer),
                                           .database = "other_db", .schema = "dbo"});
  Seed().Insert("kv_view_repl", {{"vr_obj_key", SqlValue{std::int64_t{key}}},
                                 {"vr_view_name", std::string("v_copy")},
                                 {"vr_target_key", SqlValue{std::int64_t{copyTarget}}}});
  // The view as the lookup of an object without a target gives it on a SQL Server repository.
  structKvlObject view;
  view.objectKey = key;
  view.objectType = ObjectType::View;
  view.typeName = L"View";
  view.isView = true;
  view.databaseType = view.storedDatabaseType = DatabaseType::SqlServer;
  view.connectionKey = ConnectionOf(DatabaseType::SqlServer);
  view.name = L"v";
  view.schema = L"dbo";
  view.statementName = view.fullName = L"dbo.v";
  view.statementTerminator = L";";
  view.auxiliaryValue = 1;
  const std::string refusal = "error 08004 911 Database 'other_db' does not exist.\nend\n";
  for (const bool pdw : {false, true}) {
    if (pdw) {
      // A PDW view and its copy on another PDW target.
      Repository("UPDATE kv_dbc_target SET dt_connect_key = " + std::to_string(ConnectionOf(DatabaseType::Pdw)) +
                 " WHERE dt_target_key = " + std::to_string(copyTarget));
      view.databaseType = view.storedDatabaseType = DatabaseType::Pdw;
      view.connectionKey = ConnectionOf(DatabaseType::Pdw);
    }
    for (const bool switched : {false, true}) {
      // A PDW copy's existence check switches first, and answers; the switch for its statement fails.
      const std::string failure = pdw ? "match equals USE other_db\ntimes 1\nend\nmatch equals USE other_db\n" + refusal
                                      : "match contains USE other_db\n" + refusal;
      WriteAnswers("match equals SELECT DB_NAME()\nrow dwdb\nend\n" + (switched ? "" : failure) +
                   "match contains COUNT(1)\nrow 0\nend\nmatch any\nend\n");
      CloseEverySlot();
      const std::size_t before = ScriptedJournal().size();
      const bool made = target_->CreateReplicatedViews(view);
      const std::vector<std::string> journal = ScriptedJournal();
      const bool sent = std::any_of(journal.begin() + static_cast<std::ptrdiff_t>(before), journal.end(),
                                    [](const std::string& line) { return line.starts_with("CREATE VIEW"); });
      EXPECT_EQ(made, switched) << pdw << " " << Platform::ToUtf8(target_->LastError);
      EXPECT_EQ(sent, switched) << pdw;
      if (!switched) {
        EXPECT_EQ(target_->LastError, pdw ? L"Create View dbo.v has failed.\nAttempt to switch to database other_db has "
                                            L"failed!\nDatabase 'other_db' does not exist."
                                          : L"Create View dbo.v has failed.\n Database 'other_db' does not exist.");
      }
    }
  }
}

TEST_F(TargetViewsTest, AViewWithoutSourceTablesIsRefused) {
  const int target = Seed().AddTarget({.name = "bare_target", .connectionKey = ConnectionOf(DatabaseType::Teradata),
                                       .database = "dw"});
  const int key = Seed().AddObject("bare", ObjectType::View, target);
  Seed().Insert("kv_view_tab", {{"vt_obj_key", SqlValue{std::int64_t{key}}}, {"vt_table_name", std::string("bare")}});
  Seed().Insert("kv_view_col", {{"vc_obj_key", SqlValue{std::int64_t{key}}},
                                {"vc_col_name", std::string("one")},
                                {"vc_transform_code", std::string("1")},
                                {"vc_order", SqlValue{std::int64_t{1}}}});
  structKvlObject view = Lookup(key);
  structKvlView definition;
  ASSERT_TRUE(metaCom_->GetViewInfo(view, definition, false));
  EXPECT_FALSE(target_->CreateView(view, definition));
  EXPECT_EQ(target_->LastError, L"The specified view had no src tables defined. Aborting...");
}

}  // namespace
}  // namespace Kelvarin::Testing
