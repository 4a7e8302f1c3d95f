// The database-link load: its insert-select as made from the designer's statement or its load
// columns, and the check of its source columns that need not be there, asked of the link's catalog
// (modelled by tables of the repository's database, as its link's remote holds them): each table
// once, in the schema the select reads, as the table an alias names, its names as the remote reads
// them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/Text.h"
#include "tests/loads/LoadFixture.h"
#include "tests/support/FileText.h"

namespace Kelvarin::Testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class DatabaseLinkTest : public LoadFixture {
 protected:
  void SetUp() override {
    LoadFixture::SetUp();
    Warehouse("CREATE TABLE dw.STAGE_ORDERS (ORDER_ID INTEGER, AMOUNT DECIMAL(10,2))");
    Warehouse("INSERT INTO dw.STAGE_ORDERS VALUES (1, 10.50)");
    Warehouse("INSERT INTO dw.STAGE_ORDERS VALUES (2, 20.00)");
    Warehouse("CREATE TABLE dw.ORDERS (ORDER_ID INTEGER, AMOUNT DECIMAL(10,2))");
  }
  // dw.<name>, holding (99, 0), and a load of it on the warehouse connection whose ORDER_ID and
  // AMOUNT are `table`'s ORDER_ID and `amount`, read through `from`: columns that need not be
  // there, unless the load says they must (`checked` false); AMOUNT derived where `code` is its code.
  // A column found missing is warned of. Its pre-load action empties dw.<name>.
  int AddLinkLoad(const std::string& name, const std::string& table, const std::string& amount,
                  const std::string& from, const std::string& sourceSchema = "", bool checked = true,
                  const std::string& code = "") {
    Warehouse("CREATE TABLE dw." + name + " (ORDER_ID INTEGER, AMOUNT DECIMAL(10,2))");
    Warehouse("INSERT INTO dw." + name + " VALUES (99, 0)");
    return Seed().AddLoadTable({.name = name,
                                .loadType = "D",
                                .connectionKey = WarehouseConnection(),
                                .database = "dw",
                                .sourceSchema = sourceSchema,
                                .columns = {{.name = "ORDER_ID", .sourceTable = table, .sourceColumn = "ORDER_ID"},
                                            {.name = "AMOUNT", .sourceTable = table, .sourceColumn = amount,
                                             .transformType = code.empty() ? "" : "D", .transformCode = code}},
                                .otherColumns = {{"lt_transform_ind", std::string("Y")},
                                                 {"lt_non_mandatory_ind", std::string(checked ? "Y" : "N")},
                                                 {"lt_missing_col_act", std::string("W")},
                                                 {"lt_from_table", from},
                                                 {"lt_pre_action", std::string("E")},
                                                 {"lt_pre_sql", "DELETE FROM dw." + name}}});
  }
  // Runs the load of AddLinkLoad: refused with `outcome`'s text, dw.<name> keeping its row, or
  // loaded, dw.<name> holding `outcome`'s rows.
  void ExpectLinkLoad(int key, const std::string& name, const std::variant<std::wstring, Rows>& outcome) {
    const auto* refusal = std::get_if<std::wstring>(&outcome);
    EXPECT_EQ(RunLoad(key, name), !refusal) << name << ": " << Platform::ToUtf8(LastError());
    if (refusal) {
      EXPECT_EQ(LastError(), *refusal) << name;
    }
    const Rows loaded = refusal ? Rows{{"99", "0"}} : std::get<Rows>(outcome);
    EXPECT_EQ(Warehouse("SELECT ORDER_ID, AMOUNT FROM dw." + name + " ORDER BY 1"), loaded) << name;
  }
};

TEST_F(DatabaseLinkTest, RunsTheDesignersStatementWithItsNamesResolved) {
  const int key = Seed().AddLoadTable(
      {.name = "ORDERS",
       .loadType = "D",
       .connectionKey = WarehouseConnection(),
       .database = "dw",
       .loadStatement = "INSERT INTO [ORDERS] SELECT ORDER_ID, AMOUNT FROM [STAGE_ORDERS] WHERE ORDER_ID > "
                        "(SELECT COUNT(*) - 1 FROM [METABASE].kv_load_tab WHERE lt_table_name = 'ORDERS')"});
  ASSERT_TRUE(RunLoad(key, "ORDERS")) << Platform::ToUtf8(LastError());
  EXPECT_EQ(load_->resultText, L"Load Completed Normally. 2 rows inserted.");
  EXPECT_EQ(Warehouse("SELECT COUNT(*) FROM dw.ORDERS"), (Rows{{"2"}}));
  EXPECT_THAT(Messages(1), Contains(HasSubstr(L"INSERT INTO dw.ORDERS SELECT ORDER_ID, AMOUNT FROM dw.STAGE_ORDERS")));
  EXPECT_THAT(Messages(1), Contains(HasSubstr(L"FROM kvrepo.kv_load_tab WHERE")));
  EXPECT_EQ(Repository("SELECT wtr_inserted FROM kv_wrk_task_run"), (Rows{{"2"}}));
}

TEST_F(DatabaseLinkTest, SelectsEveryColumnOfTheViewThroughTheLink) {
  const int local = Seed().AddLoadTable({.name = "ORDERS",
                                         .loadType = "",
                                         .connectionKey = WarehouseConnection(),
                                         .database = "dw",
                                         .otherColumns = {{"lt_view_name", std::string("dw.STAGE_ORDERS")}}});
  ASSERT_TRUE(RunLoad(local, "ORDERS")) << Platform::ToUtf8(LastError());
  EXPECT_EQ(load_->resultText, L"Load Completed Normally. 2 rows inserted.");

  const int linked = Seed().AddConnection({.name = "Linked", .type = "D", .otherColumns = {{"dc_dblink_id", std::string("remote")}}});
  const int remote = Seed().AddLoadTable({.name = "ORDERS",
                                          .loadType = "d",
                                          .connectionKey = linked,
                                          .database = "dw",
                                          .otherColumns = {{"lt_view_name", std::string("orders_v")}}});
  owner_->messages.clear();
  EXPECT_FALSE(RunLoad(remote, "ORDERS"));
  EXPECT_EQ(frame_->LastStatement(), L"Insert into \"dw\".\"ORDERS\"\nSELECT\n * From orders_v@remote\n;");
  EXPECT_THAT(Messages(1), ElementsAre(L"\n", L"Insert into \"dw\".\"ORDERS\"", L"SELECT", L" * From orders_v@remote"));
  const std::vector<std::wstring> errors = Messages(4);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], L"Attempt to load load table has failed!\r\n");
  EXPECT_EQ(LastError(), errors[1]);
}

// With transforms the insert lists its columns, each qualified by the table: the table and the
// columns stand quoted, so that a table name and a column name holding statements stay names; the
// rows arrive and nothing of a name runs.
TEST_F(DatabaseLinkTest, NamesItsTableAndItsColumnsQuoted) {
  Warehouse("CREATE TABLE dw.victim (ID INTEGER)");
  Warehouse("INSERT INTO dw.victim VALUES (1)");
  const std::string table = "ORDERS (ORDER_ID) SELECT 9; DELETE FROM dw.victim; --";
  const std::string column = "AMOUNT\") SELECT 1, 2; DELETE FROM dw.victim; --";
  Warehouse("CREATE TABLE dw.\"" + table + "\" (ORDER_ID INTEGER, \"AMOUNT\"\") SELECT 1, 2; DELETE FROM dw.victim; --\" "
            "DECIMAL(10,2))");
  const int key = Seed().AddLoadTable(
      {.name = table,
       .loadType = "D",
       .connectionKey = WarehouseConnection(),
       .database = "dw",
       .columns = {{.name = "ORDER_ID", .sourceTable = "STAGE_ORDERS", .sourceColumn = "ORDER_ID"},
                   {.name = column, .sourceTable = "STAGE_ORDERS", .sourceColumn = "AMOUNT"}},
       .otherColumns = {{"lt_transform_ind", std::string("Y")}, {"lt_from_table", std::string("dw.STAGE_ORDERS")}}});

  ASSERT_TRUE(RunLoad(key, table)) << Platform::ToUtf8(LastError());

  EXPECT_EQ(load_->resultText, L"Load Completed Normally. 2 rows inserted.");
  // The statement as it ran, reported in pieces (a long line cut after a comma).
  const std::wstring target = L"\"ORDERS (ORDER_ID) SELECT 9; DELETE FROM dw.victim; --\"";
  EXPECT_THAT(Messages(1), ElementsAre(L"\n", L"Insert into \"dw\"." + target,
                                       L"(" + target + L".\"ORDER_ID\", " + target + L".\"AMOUNT\"\") SELECT 1,",
                                       L" 2; DELETE FROM dw.victim; --\")", L"SELECT",
                                       L"STAGE_ORDERS.ORDER_ID,STAGE_ORDERS.AMOUNT", L"From dw.STAGE_ORDERS",
                                       L"2 rows inserted."));
  EXPECT_EQ(Warehouse("SELECT * FROM dw.\"" + table + "\" ORDER BY 1"), (Rows{{"1", "10.5"}, {"2", "20"}}));
  EXPECT_EQ(Warehouse("SELECT * FROM dw.victim"), (Rows{{"1"}}));
}

// The link's catalog as its remote holds it, answered by the engine: user_tab_columns, the link's
// user's own columns (LINKUSER's), has no owner column; all_tab_columns has every schema's. A plain
// name stands there in upper case, a quoted one as written (dw's Mixed_Orders and its Amount). The
// link's user's own STAGE_ORDERS has no AMOUNT; dw's has; sales holds none; a VOID_ORDERS answers a
// row whose column's name is NULL; dw's Odd'"Orders is named with both quotes. The failures are
// scripted: the catalog refused, an answer broken off, and, for a connection whose link is named,
// the link's whole answers and the insert.
class DatabaseLinkCatalogTest : public DatabaseLinkTest {
 protected:
  void SetUp() override {
    std::ofstream(RepositoryAnswers())
        << "match contains upper('CUT_ORDERS') group by owner\nengine\n"
           "fetchfails 1 08S01 0 Link lost while the schemas were read\nend\n"
           "match contains upper('BROKEN_ORDERS')\nengine\nfetchfails 1 08S01 0 Link lost while the columns were read\n"
           "end\n"
           "match contains upper('REFUSED_ORDERS')\nerror 42000 3807 Object 'all_tab_columns' does not exist.\nend\n"
           "match contains all_tab_columns@remote where table_name = upper('STAGE_ORDERS')\n"
           "columns table_name|column_name|owner\nrow STAGE_ORDERS|ORDER_ID|DW\nrow STAGE_ORDERS|AMOUNT|DW\nend\n"
           "match contains all_tab_columns@remote where table_name = upper('ONE_ROW')\n"
           "columns table_name|column_name|owner\nrow ONE_ROW|ONE|DW\nend\n"
           "match contains Insert into \"dw\".\"LINKED_WIDE\"\ncount 2\nend\n";
    std::ofstream(RepositoryJournal()).flush();
    DatabaseLinkTest::SetUp();
    Warehouse("CREATE TABLE dw.ONE_ROW (ONE INTEGER)");
    Warehouse("INSERT INTO dw.ONE_ROW VALUES (1)");
    Warehouse("CREATE TABLE dw.Mixed_Orders (ORDER_ID INTEGER, Amount DECIMAL(10,2))");
    Warehouse("INSERT INTO dw.Mixed_Orders VALUES (1, 10.50), (2, 20.00)");
    Warehouse("CREATE TABLE dw.\"Odd'\"\"Orders\" (ORDER_ID INTEGER, AMOUNT DECIMAL(10,2))");
    Warehouse("INSERT INTO dw.\"Odd'\"\"Orders\" VALUES (1, 10.50), (2, 20.00)");
    // Its catalog's row names no column: the remote's table has none the load reads.
    Warehouse("CREATE TABLE dw.VOID_ORDERS (NOTE INTEGER)");
    Warehouse("INSERT INTO dw.VOID_ORDERS VALUES (1), (2)");
    Repository("CREATE TABLE user_tab_columns (table_name TEXT, column_name TEXT)");
    Repository("CREATE TABLE all_tab_columns (owner TEXT, table_name TEXT, column_name TEXT)");
    Repository("INSERT INTO user_tab_columns VALUES ('STAGE_ORDERS', 'ORDER_ID')");
    Repository("INSERT INTO all_tab_columns VALUES ('LINKUSER', 'STAGE_ORDERS', 'ORDER_ID'), "
               "('DW', 'STAGE_ORDERS', 'ORDER_ID'), ('DW', 'STAGE_ORDERS', 'AMOUNT'), ('DW', 'ONE_ROW', 'ONE'), "
               "('DW', 'Mixed_Orders', 'ORDER_ID'), ('DW', 'Mixed_Orders', 'Amount'), ('DW', 'VOID_ORDERS', NULL), "
               "('DW', 'Odd''\"Orders', 'ORDER_ID'), ('DW', 'Odd''\"Orders', 'AMOUNT'), "
               "('SALES', 'ELSEWHERE_ORDERS', 'ORDER_ID'), "
               "('SA' || char(10) || 'LES', 'ELSEWHERE_ORDERS', 'ORDER_ID'), "
               "('DW', 'CUT_ORDERS', 'ORDER_ID'), ('SALES', 'CUT_ORDERS', 'ORDER_ID'), "
               "('DW', 'BROKEN_ORDERS', 'ORDER_ID'), ('DW', 'BROKEN_ORDERS', 'AMOUNT')");
  }

  // The questions the link's catalog was asked, in order, since the journal was last emptied.
  std::vector<std::string> CatalogQuestions() const {
    std::vector<std::string> questions;
    for (const std::string& line : FileLines(RepositoryJournal())) {
      if (line.find("_tab_columns") != std::string::npos) {
        questions.push_back(line);
      }
    }
    return questions;
  }

  // The refusal of a load whose From, which cannot be read, gives `item` as an alias.
  static std::wstring UnreadAlias(const std::wstring& item, const std::wstring& from) {
    return L"The load's select reads " + item + L", which its From (" + from +
           L") gives as an alias; that From cannot be read as a list or join of tables' names, so the table the alias "
           L"names cannot be told: such a load's columns can be checked only through a From that is a list or join "
           L"of tables' names, each with or without its alias (no comment, no clause of its own), or not at all "
           L"(lt_non_mandatory_ind other than Y).";
  }

  // The refusal of AMOUNT, whose source column the link's catalog of DW.HIDDEN_ORDERS lacks, where the
  // source prepares the select reading it (`read`).
  std::wstring ReadByTheSource(const std::wstring& read) const {
    return unchecked_ + L"The source of the load column \"AMOUNT\" could not be looked up: The source's catalog holds no "
                        L"column AMOUNT in DW.HIDDEN_ORDERS, but the source prepares the load's select reading it (" +
           read +
           L") through its From. Either the source reads a column that its catalog does not list (such as a row id): "
           L"load it without the check (lt_non_mandatory_ind other than Y); or the check read another table than the "
           L"select reads: name the column's table as the From names it (with its schema, or by its alias in a list "
           L"or join of tables' names).";
  }
  // dw.HIDDEN_ORDERS, whose AMOUNT the link's catalog does not list.
  void AddHiddenOrders() {
    Warehouse("CREATE TABLE dw.HIDDEN_ORDERS (ORDER_ID INTEGER, AMOUNT DECIMAL(10,2))");
    Warehouse("INSERT INTO dw.HIDDEN_ORDERS VALUES (1, 10.50), (2, 20.00)");
    Repository("INSERT INTO all_tab_columns VALUES ('DW', 'HIDDEN_ORDERS', 'ORDER_ID')");
  }

  const Rows amounts_ = {{"1", "10.5"}, {"2", "20"}};
  const Rows noAmounts_ = {{"1", "<NULL>"}, {"2", "<NULL>"}};
  const std::wstring unchecked_ = L"Attempt to check source column has failed!\n";
};

// Whether the source has a column that need not be there is asked of it before the pre-load action,
// as it changes nothing: a question whose execute fails, or whose answer breaks off once it ran, fails
// the load with the reason and the target as it was (once, after the target was emptied). A column
// the source has is selected, one it has not loaded as NULL and warned of; a row whose column's name
// is NULL names no column of a table that is there.
TEST_F(DatabaseLinkCatalogTest, AsksTheSourceForItsColumnsBeforeThePreLoadAction) {
  struct Case {
    std::string name;
    std::string table;
    std::string amount;  // AMOUNT's source column
    std::variant<std::wstring, Rows> outcome;
    std::vector<std::wstring> warnings = {};
  } cases[] = {
      {"LINK_AMOUNT", "STAGE_ORDERS", "AMOUNT", amounts_},
      {"LINK_GONE", "STAGE_ORDERS", "GONE", noAmounts_,
       {L"The following column(s) where missing from the source system: STAGE_ORDERS.GONE"}},
      {"LINK_VOID", "VOID_ORDERS", "AMOUNT", Rows{{"<NULL>", "<NULL>"}, {"<NULL>", "<NULL>"}},
       {L"The following column(s) where missing from the source system: VOID_ORDERS.ORDER_ID,VOID_ORDERS.AMOUNT"}},
      {"LINK_BROKEN", "BROKEN_ORDERS", "AMOUNT",
       L"Attempt to validate source column has failed!\n[tdlite][Teradata Database] Link lost while the columns were "
       L"read"},
      {"LINK_REFUSED", "REFUSED_ORDERS", "AMOUNT",
       unchecked_ + L"Object 'all_tab_columns' does not exist."},
  };
  for (const Case& c : cases) {
    owner_->messages.clear();
    ExpectLinkLoad(AddLinkLoad(c.name, c.table, c.amount, "dw." + c.table), c.name, c.outcome);
    EXPECT_EQ(Messages(3), c.warnings) << c.name;
  }
}

// The columns are asked in the schema the insert-select reads: the one that qualifies the table in
// its From, whatever the case, never the link's user's own (where AMOUNT was found missing and the
// amounts loaded NULL), in a From that cannot be read (a comment) as its words name it too (where once
// the link's user's own was asked, and the amounts loaded NULL); a lt_source_schema that names another
// fails the load before its pre-load action, the target as it was. Where the From names no schema, the
// schema lt_source_schema names is asked, and without one the link's user's own. A column found missing
// is one of a table that is there: a schema that holds no such table (sales, whose every column was
// taken for missing and loaded NULL) fails the load before its pre-load action, naming the schemas
// that hold it, as does a table that no schema holds.
TEST_F(DatabaseLinkCatalogTest, AsksTheColumnsInTheSchemaItsFromNames) {
  const std::string commented = "dw.STAGE_ORDERS /* staged */";
  struct Case {
    std::string name;
    std::string from;
    std::string schema;                       // lt_source_schema
    std::variant<std::wstring, Rows> outcome;  // the refusal, or the target's rows
    std::string table = "STAGE_ORDERS";
  } cases[] = {
      {"LINK_FROM", "dw.STAGE_ORDERS", "", amounts_},
      {"LINK_NAMED", "dw.STAGE_ORDERS", "DW", amounts_},
      {"LINK_OTHER", "dw.STAGE_ORDERS", "sales",
       unchecked_ + L"lt_source_schema names sales, but the load's select reads STAGE_ORDERS from dw, as its From "
                    L"(dw.STAGE_ORDERS) names that schema; the From alone says which schema is read (schema.table)."},
      {"LINK_COMMENT_NAMED", commented, "DW", amounts_},
      {"LINK_COMMENT_OTHER", commented, "sales",
       unchecked_ + L"lt_source_schema names sales, but the load's select reads STAGE_ORDERS from dw, as its From "
                    L"(dw.STAGE_ORDERS /* staged */) names that schema; the From alone says which schema is read "
                    L"(schema.table)."},
      {"LINK_COMMENT", commented, "", amounts_},
      {"LINK_ALONE_OTHER", "STAGE_ORDERS /* staged */", "sales",
       unchecked_ + L"The load's select reads STAGE_ORDERS from \"sales\", as lt_source_schema names that schema and "
                    L"its From (STAGE_ORDERS /* staged */) names no schema, but the source holds no table STAGE_ORDERS "
                    L"in \"sales\"; it stands in DW, LINKUSER."},
      {"LINK_FROM_NONE", "sales.STAGE_ORDERS", "",
       unchecked_ + L"The load's select reads STAGE_ORDERS from \"sales\", as its From (sales.STAGE_ORDERS) names "
                    L"that schema, but the source holds no table STAGE_ORDERS in \"sales\"; it stands in DW, "
                    L"LINKUSER."},
      {"LINK_NOWHERE", "GONE_ORDERS /* gone */", "",
       unchecked_ + L"The load's select reads GONE_ORDERS from a schema that cannot be told, as its From (GONE_ORDERS "
                    L"/* gone */) names no schema and the link's user's own schema holds no such table; no schema of "
                    L"the source holds it.",
       "GONE_ORDERS"},
  };
  for (const Case& c : cases) {
    ExpectLinkLoad(AddLinkLoad(c.name, c.table, "AMOUNT", c.from, c.schema), c.name, c.outcome);
  }
}

// A From that names no schema, and no lt_source_schema: the columns are asked of the link's user's own
// schema. Where it holds no such table, the schemas that hold it are asked of
// all_tab_columns (user_tab_columns has no owner to answer), and a name among them that holds a line
// end is shown escaped, the refusal one line. An answer of those schemas that breaks off fails the
// load with its reason, never read as the schemas fetched before. Each refused load keeps its target.
TEST_F(DatabaseLinkCatalogTest, AsksTheSchemasThatHoldATableOfEverySchemasCatalog) {
  struct Case {
    std::string name;
    std::string table;
    std::variant<std::wstring, Rows> outcome;  // the refusal, or the target's rows
  } cases[] = {
      {"LINK_OWN", "STAGE_ORDERS", Rows{{"1", "1"}, {"2", "2"}}},
      {"LINK_ELSEWHERE", "ELSEWHERE_ORDERS",
       unchecked_ + L"The load's select reads ELSEWHERE_ORDERS from a schema that cannot be told, as its From "
                    L"(ELSEWHERE_ORDERS /* untold */) names no schema and the link's user's own schema holds no such "
                    L"table; it stands in SA\\nLES, SALES."},
      {"LINK_CUT", "CUT_ORDERS",
       L"Attempt to validate source column has failed!\n[tdlite][Teradata Database] Link lost while the schemas were "
       L"read"},
  };
  for (const Case& c : cases) {
    // LINK_OWN's AMOUNT is its ORDER_ID, which the link's user's own table has.
    const std::string amount = c.name == "LINK_OWN" ? "ORDER_ID" : "AMOUNT";
    ExpectLinkLoad(AddLinkLoad(c.name, c.table, amount, c.table + " /* untold */"), c.name, c.outcome);
  }
}

// A load column whose table is an alias the From gives (alone, after AS, in a list or a join) is
// asked as the table the alias names, in the schema the From gives it: once, such a load was refused
// as one of a table O that no schema holds. The alias of a subquery names no table the catalog can be
// asked of: the load is refused before its pre-load action, naming its ways out, and loads where its
// columns must be there.
TEST_F(DatabaseLinkCatalogTest, AsksTheTableItsAliasNames) {
  const std::string subquery = "(SELECT ORDER_ID, AMOUNT FROM dw.STAGE_ORDERS) o";
  struct Case {
    std::string name;
    std::string from;
    std::variant<std::wstring, Rows> outcome;  // the refusal, or the target's rows
    std::string schema = "";                   // lt_source_schema
    bool checked = true;                       // whether its columns need not be there
    std::string table = "o";                   // the load columns' source table
  } cases[] = {
      {"LINK_ALIAS", "dw.STAGE_ORDERS o", amounts_},
      {"LINK_ALIAS_AS", "dw.STAGE_ORDERS AS o", amounts_},
      {"LINK_ALIAS_LIST", "dw.ONE_ROW r, dw.STAGE_ORDERS o", amounts_},
      {"LINK_ALIAS_JOIN", "dw.ONE_ROW r INNER JOIN dw.STAGE_ORDERS AS o ON o.ORDER_ID >= r.ONE", amounts_},
      {"LINK_ALIAS_OTHER", "dw.STAGE_ORDERS o",
       unchecked_ + L"lt_source_schema names sales, but the load's select reads STAGE_ORDERS from dw, as its From "
                    L"(dw.STAGE_ORDERS o) names that schema; the From alone says which schema is read (schema.table).",
       "sales"},
      {"LINK_SUBQUERY_CONTROL", subquery, amounts_, "", false},
      // The table's own name where the From gives it only under an alias; a From that cannot be read.
      {"LINK_ALIASED_TABLE", "dw.STAGE_ORDERS o",
       unchecked_ + L"The load's select reads STAGE_ORDERS, a table its From (dw.STAGE_ORDERS o) calls only by its "
                    L"alias o: the source reads STAGE_ORDERS there as one more table, not the From's; name the alias "
                    L"as the load column's table.",
       "", true, "STAGE_ORDERS"},
      {"LINK_UNREAD_ALIAS", "dw.STAGE_ORDERS o /* staged */",
       unchecked_ + UnreadAlias(L"o", L"dw.STAGE_ORDERS o /* staged */")},
      {"LINK_SUBQUERY", subquery,
       unchecked_ + L"The load's select reads o, the alias its From (" + Platform::FromUtf8(subquery) +
           L") gives to a subquery or another item that is not a table's name; such a load's columns can be checked "
           L"only through a table's name or a view, or not at all (lt_non_mandatory_ind other than Y)."},
  };
  for (const Case& c : cases) {
    ExpectLinkLoad(AddLinkLoad(c.name, c.table, "AMOUNT", c.from, c.schema, c.checked), c.name, c.outcome);
  }
}

// The link road asks the same judgement of its From as the ODBC roads: a name that the From's words
// give as an alias is never answered by another table of that name (the link's catalog holds a real
// ONE_ROW, which once answered for the alias ONE_ROW of a From that cannot be read, every column
// missing, the amounts loaded NULL); a linked From whose comment once left it read as one table, its
// alias then asked as a table of the link's user's own schema, gives the alias's refusal and its ways
// out; a table's name given only under an alias is refused, in any letter case. Each beside a control.
TEST_F(DatabaseLinkCatalogTest, ANameTheFromGivesAsAnAliasIsNeverAnsweredByAnotherTable) {
  const std::string where = "dw.STAGE_ORDERS one_row WHERE one_row.ORDER_ID > 0";
  const std::string linked = "dw.STAGE_ORDERS@remote o /* staged */";
  const std::string beside = "dw.STAGE_ORDERS o /* staged */";
  struct Case {
    std::string name;
    std::string table;  // the load columns' source table
    std::string from;
    std::variant<std::wstring, Rows> outcome;  // the refusal, or the target's rows
    bool checked = true;
  } cases[] = {
      {"LINK_WHERE", "one_row", where, unchecked_ + UnreadAlias(L"one_row", Platform::FromUtf8(where))},
      {"LINK_WHERE_CONTROL", "one_row", where, amounts_, false},
      {"LINK_LINKED", "o", linked, unchecked_ + UnreadAlias(L"o", Platform::FromUtf8(linked))},
      {"LINK_BESIDE", "stage_orders", beside,
       unchecked_ + L"The load's select reads stage_orders, a table its From (" + Platform::FromUtf8(beside) +
           L") calls only by its alias o: the source reads stage_orders there as one more table, not the From's; name "
           L"the alias as the load column's table."},
      {"LINK_BESIDE_CASE", "\"stage_orders\"", "dw.STAGE_ORDERS o",
       unchecked_ + L"The load's select reads stage_orders, a table its From (dw.STAGE_ORDERS o) calls only by its "
                    L"alias o: the source reads stage_orders there as one more table, not the From's; name the alias "
                    L"as the load column's table."},
      {"LINK_BESIDE_CONTROL", "o", "dw.STAGE_ORDERS o", amounts_},
  };
  for (const Case& c : cases) {
    ExpectLinkLoad(AddLinkLoad(c.name, c.table, "AMOUNT", c.from, "", c.checked), c.name, c.outcome);
  }
}

// The link road leaves a column out only where the source cannot read it, as the ODBC roads do: its
// From's own level comes first (a subquery's alias that is the name of the table the From starts with),
// an alias in another letter case and a word of an expression after a table's name are the From's
// aliases, and a word its words cannot tell from a clause (AS OF SCN) is refused as such, where each
// once asked another table. Where the link's catalog still lacks a column the select reads, the
// insert-select reading it, prepared on the connection that runs it, refuses the load before its
// pre-load action. A column truly missing loads NULL; each beside a control that loads unchecked.
TEST_F(DatabaseLinkCatalogTest, LeavesAColumnOutOnlyWhereTheSourceCannotReadIt) {
  AddHiddenOrders();
  const std::string exists =
      "dw.STAGE_ORDERS WHERE NOT EXISTS (SELECT 1 FROM dw.ONE_ROW STAGE_ORDERS WHERE STAGE_ORDERS.ONE = 0)";
  const std::string gt = "dw.STAGE_ORDERS gt /* c */";
  const std::string scn = "dw.STAGE_ORDERS@remote AS OF SCN 12345";
  struct Case {
    std::string name;
    std::string table;  // the load columns' source table
    std::string amount;
    std::string from;
    std::variant<std::wstring, Rows> outcome;
    bool checked = true;
  } cases[] = {
      {"LINK_EXISTS", "STAGE_ORDERS", "AMOUNT", exists, amounts_},
      {"LINK_EXISTS_GONE", "STAGE_ORDERS", "GONE", exists, noAmounts_},
      {"LINK_CASE", "\"one_row\"", "AMOUNT", "dw.STAGE_ORDERS ONE_ROW",
       unchecked_ + L"The load's select reads one_row, which differs only in letter case from the alias ONE_ROW its "
                    L"From (dw.STAGE_ORDERS ONE_ROW) gives: the source may read it as that alias or as one more table, "
                    L"not the From's; name the alias as the From writes it (ONE_ROW) as the load column's table, or "
                    L"load without the check (lt_non_mandatory_ind other than Y)."},
      {"LINK_GT", "gt", "AMOUNT", gt, unchecked_ + UnreadAlias(L"gt", Platform::FromUtf8(gt))},
      {"LINK_GT_CONTROL", "gt", "AMOUNT", gt, amounts_, false},
      {"LINK_SCN", "STAGE_ORDERS", "AMOUNT", scn,
       unchecked_ + L"The load's select reads STAGE_ORDERS, a table its From (" + Platform::FromUtf8(scn) +
           L") names followed by OF; whether OF is an alias or begins a clause of the From's own cannot be told from "
           L"its words, so neither can the table the select reads as STAGE_ORDERS: such a load's columns can be "
           L"checked only through a From that is a list or join of tables' names, each with or without its alias (no "
           L"comment, no clause of its own), or not at all (lt_non_mandatory_ind other than Y)."},
      {"LINK_HIDDEN", "HIDDEN_ORDERS", "AMOUNT", "dw.HIDDEN_ORDERS", ReadByTheSource(L"HIDDEN_ORDERS.AMOUNT")},
      {"LINK_HIDDEN_GONE", "HIDDEN_ORDERS", "GONE", "dw.HIDDEN_ORDERS", noAmounts_},
      {"LINK_HIDDEN_CONTROL", "HIDDEN_ORDERS", "AMOUNT", "dw.HIDDEN_ORDERS", amounts_, false},
  };
  for (const Case& c : cases) {
    ExpectLinkLoad(AddLinkLoad(c.name, c.table, c.amount, c.from, "", c.checked), c.name, c.outcome);
  }
}

// The link road asks a derived column by its column, never by its code, and a From whose shape
// depends on the select's list (ORDER BY or GROUP BY by place, a UNION of as many columns) with the
// insert-select's own list, as the ODBC roads do: once a derived column whose code reads no missing
// column was refused, and a column the catalog lacks but the source reads through such a From was
// loaded NULL with success. A column truly missing still loads NULL through each.
TEST_F(DatabaseLinkCatalogTest, AsksADerivedColumnByItsColumnAndAShapedFromInItsShape) {
  AddHiddenOrders();
  struct Case {
    std::string name;
    std::string table;  // the load columns' source table
    std::string amount;
    std::string from;
    std::string code;  // AMOUNT's, where derived
    std::variant<std::wstring, Rows> outcome;
  };
  std::vector<Case> cases = {
      {"LINK_CODE_LITERAL", "STAGE_ORDERS", "GONE", "dw.STAGE_ORDERS", "7", Rows{{"1", "7"}, {"2", "7"}}},
      {"LINK_CODE_OTHER", "STAGE_ORDERS", "GONE", "dw.STAGE_ORDERS", "STAGE_ORDERS.AMOUNT", amounts_},
      {"LINK_CODE_COALESCE", "STAGE_ORDERS", "GONE", "dw.STAGE_ORDERS", "COALESCE(STAGE_ORDERS.GONE, 5)",
       Rows{{"1", "5"}, {"2", "5"}}},
      {"LINK_CODE_HIDDEN", "HIDDEN_ORDERS", "AMOUNT", "dw.HIDDEN_ORDERS", "7", ReadByTheSource(L"HIDDEN_ORDERS.AMOUNT")},
  };
  int shape = 0;
  for (const std::string from :
       {"dw.HIDDEN_ORDERS ORDER BY 2", "dw.HIDDEN_ORDERS GROUP BY 1, 2",
        "dw.HIDDEN_ORDERS WHERE ORDER_ID >= 0 UNION ALL SELECT ORDER_ID, AMOUNT FROM dw.HIDDEN_ORDERS WHERE 1 = 0"}) {
    const std::string name = "LINK_SHAPED_" + std::to_string(++shape);
    cases.push_back({name, "HIDDEN_ORDERS", "AMOUNT", from, "", ReadByTheSource(L"HIDDEN_ORDERS.AMOUNT")});
    cases.push_back({name + "_GONE", "HIDDEN_ORDERS", "GONE", from, "", noAmounts_});
  }
  for (const Case& c : cases) {
    ExpectLinkLoad(AddLinkLoad(c.name, c.table, c.amount, c.from, "", true, c.code), c.name, c.outcome);
  }
}

// The catalog is asked for a name as the link's remote reads it, and answers it as it holds it: a
// plain name folded to upper case (upper()), a quoted one as written, a doubled quote in it undone.
// A quoted column in mixed case is found (once it was asked upper('"Amount"') and loaded NULL); the
// same name plain is AMOUNT, which the table holds only as Amount: the load is refused before its
// pre-load action, naming the catalog's spelling (once it was loaded NULL with success). A schema
// quoted in another case than the catalog's is another schema, which lt_source_schema, a plain
// name, does not name.
TEST_F(DatabaseLinkCatalogTest, AsksANameAsTheRemoteReadsIt) {
  struct Case {
    std::string name;
    std::string table;   // the load columns' source table
    std::string amount;  // AMOUNT's source column
    std::string from;
    std::variant<std::wstring, Rows> outcome;  // the refusal, or the target's rows
    std::string schema = "";                   // lt_source_schema
  } cases[] = {
      {"LINK_QUOTED_COLUMN", "\"Mixed_Orders\"", "\"Amount\"", "dw.\"Mixed_Orders\"", amounts_},
      {"LINK_PLAIN_COLUMN", "\"Mixed_Orders\"", "Amount", "dw.\"Mixed_Orders\"",
       unchecked_ + L"The source of the load column \"AMOUNT\" could not be looked up: The source's catalog holds no "
                    L"column Amount (AMOUNT as the source reads it) in Mixed_Orders but holds Amount, which differs "
                    L"only in letter case and is another name, as the link's source reads a plain name in upper case "
                    L"and a quoted one as written, and compares names by case; name the column as its catalog holds "
                    L"it (\"Amount\") or load without the check (lt_non_mandatory_ind other than Y)."},
      {"LINK_QUOTES", "\"Odd'\"\"Orders\"", "AMOUNT", "dw.\"Odd'\"\"Orders\"", amounts_},
      {"LINK_PLAIN_TABLE", "Mixed_Orders", "\"Amount\"", "dw.Mixed_Orders",
       unchecked_ + L"The load's select reads Mixed_Orders from \"dw\", as its From (dw.Mixed_Orders) names that "
                    L"schema, but the source holds no table Mixed_Orders in \"dw\"; no schema of the source holds it."},
      {"LINK_QUOTED_SCHEMA", "STAGE_ORDERS", "AMOUNT", "\"DW\".STAGE_ORDERS", amounts_, "dw"},
      {"LINK_QUOTED_SCHEMA_CASE", "STAGE_ORDERS", "AMOUNT", "\"Dw\".STAGE_ORDERS",
       unchecked_ + L"The load's select reads STAGE_ORDERS from \"Dw\", as its From (\"Dw\".STAGE_ORDERS) names that "
                    L"schema, but the source holds no table STAGE_ORDERS in \"Dw\"; it stands in DW, LINKUSER."},
      {"LINK_QUOTED_SCHEMA_NAMED", "STAGE_ORDERS", "AMOUNT", "\"Dw\".STAGE_ORDERS",
       unchecked_ + L"lt_source_schema names dw, but the load's select reads STAGE_ORDERS from Dw, as its From "
                    L"(\"Dw\".STAGE_ORDERS) names that schema; the From alone says which schema is read "
                    L"(schema.table).",
       "dw"},
  };
  for (const Case& c : cases) {
    ExpectLinkLoad(AddLinkLoad(c.name, c.table, c.amount, c.from, c.schema), c.name, c.outcome);
  }
}

// A quoted name is asked as written, never through upper(), and of the rows answered only those of
// the very table and owner asked count, compared by case: the modelled catalog, as the engine, matches
// without regard to case, so that the rows of dw, a schema whose quoted name differs from DW only in
// letter case, come back with DW's, and its AMOUNT is no column of DW's OWNED_ORDERS.
TEST_F(DatabaseLinkCatalogTest, AsksAQuotedNameAsWrittenAndTakesOnlyTheRowsOfItsOwner) {
  // As DW's table stands at the remote: no AMOUNT.
  Warehouse("CREATE TABLE dw.OWNED_ORDERS (ORDER_ID INTEGER)");
  Warehouse("INSERT INTO dw.OWNED_ORDERS VALUES (1), (2)");
  Repository("INSERT INTO all_tab_columns VALUES ('DW', 'OWNED_ORDERS', 'ORDER_ID'), ('dw', 'OWNED_ORDERS', 'AMOUNT')");
  const std::string question = "select table_name, column_name, owner from all_tab_columns where table_name = ";
  struct Case {
    std::string name;
    std::string table;   // the load columns' source table
    std::string amount;  // AMOUNT's source column
    std::string from;
    Rows loaded;
    std::string asked;  // the catalog's question
  } cases[] = {
      {"LINK_ASKED_QUOTED", "\"Mixed_Orders\"", "\"Amount\"", "\"DW\".\"Mixed_Orders\"", amounts_,
       question + "'Mixed_Orders' and owner = 'DW'"},
      {"LINK_OWNER_ONLY", "OWNED_ORDERS", "AMOUNT", "dw.OWNED_ORDERS", noAmounts_,
       question + "upper('OWNED_ORDERS') and owner = upper('dw')"},
  };
  for (const Case& c : cases) {
    std::filesystem::resize_file(RepositoryJournal(), 0);
    ExpectLinkLoad(AddLinkLoad(c.name, c.table, c.amount, c.from), c.name, c.loaded);
    EXPECT_THAT(CatalogQuestions(), ElementsAre(HasSubstr(c.asked))) << c.name;
  }
}

// The link's catalog is asked once for each table the load asks about, however many of its columns
// the load asks: once each column was a question of its own, and a column not found one more. With
// the link named, each question names the link's catalog at it, as the link's remote reads it.
TEST_F(DatabaseLinkCatalogTest, AsksEachTableOnceHoweverManyOfItsColumns) {
  Warehouse("CREATE TABLE dw.WIDE (A INTEGER, B DECIMAL(10,2), C INTEGER, D INTEGER, E INTEGER, F INTEGER)");
  Warehouse("CREATE TABLE dw.LINKED_WIDE (A INTEGER, B DECIMAL(10,2), C INTEGER, D INTEGER, E INTEGER, F INTEGER)");
  const int linked =
      Seed().AddConnection({.name = "Linked", .otherColumns = {{"dc_dblink_id", std::string("remote")}}});
  const std::string question = "select table_name, column_name, owner from all_tab_columns";
  struct Case {
    std::string name;
    int connection;
    std::string from;
    std::vector<std::string> questions;  // the catalog's, in order
  } cases[] = {
      {"WIDE", WarehouseConnection(), "dw.STAGE_ORDERS o CROSS JOIN dw.ONE_ROW",
       {question + " where table_name = upper('STAGE_ORDERS') and owner = upper('dw')",
        question + " where table_name = upper('ONE_ROW') and owner = upper('dw')"}},
      {"LINKED_WIDE", linked, "dw.STAGE_ORDERS@remote o CROSS JOIN dw.ONE_ROW@remote",
       {question + "@remote where table_name = upper('STAGE_ORDERS') and owner = upper('dw')",
        question + "@remote where table_name = upper('ONE_ROW') and owner = upper('dw')"}},
  };
  for (const Case& c : cases) {
    std::vector<Repository::LoadColumnSeed> columns;
    for (const auto& [name, table, column] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"A", "o", "ORDER_ID"}, {"B", "o", "AMOUNT"}, {"C", "o", "GONE"}, {"D", "o", "order_id"},
             {"E", "ONE_ROW", "ONE"}, {"F", "ONE_ROW", "TWO"}}) {
      columns.push_back({.name = name, .sourceTable = table, .sourceColumn = column});
    }
    const int key = Seed().AddLoadTable({.name = c.name,
                                         .loadType = "D",
                                         .connectionKey = c.connection,
                                         .database = "dw",
                                         .columns = columns,
                                         .otherColumns = {{"lt_from_table", c.from},
                                                          {"lt_transform_ind", std::string("Y")},
                                                          {"lt_non_mandatory_ind", std::string("Y")}}});
    std::filesystem::resize_file(RepositoryJournal(), 0);
    ASSERT_TRUE(RunLoad(key, c.name)) << c.name << ": " << Platform::ToUtf8(LastError());
    EXPECT_EQ(CatalogQuestions(), c.questions) << c.name;
    EXPECT_THAT(Messages(1), Contains(L"o.ORDER_ID,o.AMOUNT,NULL,o.order_id,ONE_ROW.ONE,NULL")) << c.name;
  }
  EXPECT_EQ(Warehouse("SELECT A, B, C, D, E, F FROM dw.WIDE ORDER BY 1"),
            (Rows{{"1", "10.5", "<NULL>", "1", "1", "<NULL>"}, {"2", "20", "<NULL>", "2", "1", "<NULL>"}}));
}

}  // namespace
}  // namespace Kelvarin::Testing
