// The check of the ODBC roads' source columns that need not be there, over real drivers: names asked
// for as the source reads them, a driver whose tables stand in no schema, a load column's table that
// is an alias its From gives, and each table read once however many of its columns are asked.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <tuple>
#include <variant>
#include <vector>

#include "platform/Text.h"
#include "tests/loads/LoadFixture.h"
#include "tests/support/FileText.h"

namespace Kelvarin::Testing {
namespace {

class SourceColumnCheckTest : public LoadFixture {
 protected:
  void SetUp() override {
    LoadFixture::SetUp();
    AddStageAndSalesOrders();
  }

  // An ODBC connection to a data source of Debian's SQLite driver over a file of its own that holds
  // load_orders as stage's does.
  int AddSqliteSource() {
    const std::filesystem::path file = folder_ / "sqlite_source.db";
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TABLE load_orders (order_id INTEGER, region VARCHAR(10));"
                           "INSERT INTO load_orders VALUES (1, 'N'); INSERT INTO load_orders VALUES (2, 'S');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const std::string dataSource = "sqlite_" + folder_.Path().filename().string();
    odbc_->AddDriver("SQLite3", OdbcTestEnvironment::SqliteDriverLibrary());
    odbc_->AddDataSource(dataSource, "SQLite3", {{"Database", file.string()}});
    odbc_->Write();
    return Seed().AddConnection({.name = "SqliteSource",
                                 .type = "O",
                                 .odbcSource = dataSource,
                                 .workDir = Work().string(),
                                 .attributes = "OdbcDsnArch~=2;64"});
  }

  // A data source of the databases sales and stage, each holding a load_orders, stage its default,
  // with the test data source's further `settings`.
  int AddSalesAndStageSource(const std::string& name, const OdbcTestEnvironment::Attributes& settings = {}) {
    OdbcTestEnvironment::Attributes attributes = {{"Databases", SourceDatabases({"sales", "stage"})},
                                                  {"DefaultDatabase", "stage"}};
    attributes.insert(attributes.end(), settings.begin(), settings.end());
    return AddSourceDriver(name, attributes);
  }

  // The refusal of a column that the catalog of `table` holds only as `held`, in another letter
  // case, which the driver says makes it another name: `asked` as the load writes it (and as the
  // source reads it), `written` as the load is to write it.
  static std::wstring OtherCaseColumn(const std::wstring& asked, const std::wstring& table, const std::wstring& held,
                                      const std::wstring& written) {
    return L"The source's catalog holds no column " + asked + L" in " + table + L" but holds " + held +
           L", which differs only in letter case and is another name, as the source's driver says it compares names "
           L"by case; name the column as its catalog holds it (" + written +
           L") or load without the check (lt_non_mandatory_ind other than Y).";
  }

  // The refusal of a load whose From, which cannot be read, gives `item` as an alias.
  static std::wstring UnreadAlias(const std::wstring& item, const std::string& from) {
    return L"The load's select reads " + item + L", which its From (" + Platform::FromUtf8(from) +
           L") gives as an alias; that From cannot be read as a list or join of tables' names, so the table the alias "
           L"names cannot be told: such a load's columns can be checked only through a From that is a list or join "
           L"of tables' names, each with or without its alias (no comment, no clause of its own), or not at all "
           L"(lt_non_mandatory_ind other than Y).";
  }
  // The refusal of a load column's table load_orders that `from` calls only by its alias o.
  static std::wstring AliasedOrders(const std::string& from) {
    return L"The load's select reads load_orders, a table its From (" + Platform::FromUtf8(from) +
           L") calls only by its alias o: the source reads load_orders there as one more table, not the From's; name "
           L"the alias as the load column's table.";
  }

  // The refusal of a load column whose source `column` the catalog of `asked` lacks, where the source
  // prepares the load's select reading it (`read`).
  static std::wstring ReadByTheSource(const std::wstring& column, const std::wstring& asked, const std::wstring& read) {
    return L"The source's catalog holds no column " + column + L" in " + asked +
           L", but the source prepares the load's select reading it (" + read +
           L") through its From. Either the source reads a column that its catalog does not list (such as a row id): "
           L"load it without the check (lt_non_mandatory_ind other than Y); or the check read another table than the "
           L"select reads: name the column's table as the From names it (with its schema, or by its alias in a list "
           L"or join of tables' names).";
  }

  const Rows regions_ = {{"1", "N"}, {"2", "S"}};
  const Rows missing_ = {{"1", ""}, {"2", ""}};
};

// The catalog is asked for the names the select reads as the source reads them, and its rows are
// compared without regard to case only where the driver says the source compares names so: a
// driver that stores plain names in lower case (its catalog matching by case, as such catalogs do)
// finds STAGE.LOAD_ORDERS in stage.load_orders, which once answered nothing, so that the load was
// refused as one of a table no schema holds; a quoted name is asked as written. Where the driver
// compares by case, a name in another case is another name. The test driver's own way, names
// stored as written and compared without regard to case, finds the table and column named in any
// case. A driver without schemas (its rows name none, and a schema asked of it answers nothing)
// answers the table for every schema, which once refused the load as one of a table no schema holds;
// Debian's SQLite driver, which names no schema and says it compares names by case, finds the table
// by its own name and refuses another case.
TEST_F(SourceColumnCheckTest, NamesAreAskedForAsTheSourceReadsThem) {
  const std::string stage = SourceDatabases({"stage"});
  const int mixed = AddSourceDriver("Mixed", {{"Databases", stage}});
  const int lower = AddSourceDriver("Lower", {{"Databases", stage}, {"IdentifierCase", "Lower"}});
  const int upper = AddSourceDriver("Upper", {{"Databases", stage}, {"IdentifierCase", "Upper"}});
  const int sensitive = AddSourceDriver("Sensitive", {{"Databases", stage}, {"IdentifierCase", "Sensitive"}});
  const int none = AddSourceDriver("NoSchemas", {{"Databases", stage}, {"NoSchemas", "Yes"}});
  const int sqlite = AddSqliteSource();
  const auto absent = [](const std::wstring& table, const std::wstring& schema, const std::wstring& from) {
    return L"The load's select reads " + table + L" from \"" + schema + L"\", as its From (" + from +
           L") names that schema, but the source holds no table " + table + L" in \"" + schema +
           L"\"; no schema of the source holds it.";
  };
  const std::wstring sqliteFile = Platform::FromUtf8((folder_ / "sqlite_source.db").string());
  ExpectOrdersLoads({
      {"MIXED_UPPER", mixed, {"LOAD_ORDERS", "STAGE.LOAD_ORDERS", "REGION"}, "", regions_},
      {"MIXED_QUOTED", mixed, {"\"Load_Orders\"", "\"Stage\".\"Load_Orders\"", "\"Region\""}, "", regions_},
      {"LOWER_UPPER", lower, {"LOAD_ORDERS", "STAGE.LOAD_ORDERS", "REGION"}, "", regions_},
      {"LOWER_QUOTED", lower, {"\"LOAD_ORDERS\"", "\"STAGE\".\"LOAD_ORDERS\"", "region"}, "",
       absent(L"LOAD_ORDERS", L"STAGE", L"\"STAGE\".\"LOAD_ORDERS\"")},
      {"LOWER_QUOTED_STORED", lower, {"load_orders", "\"stage\".\"load_orders\"", "\"region\""}, "", regions_},
      {"LOWER_NAMED", lower, {"LOAD_ORDERS", "STAGE.LOAD_ORDERS /* staged */", "REGION"}, "STAGE", regions_},
      {"UPPER_PLAIN", upper, {"load_orders", "stage.load_orders", "region"}, "",
       absent(L"LOAD_ORDERS", L"STAGE", L"stage.load_orders")},
      // The plain order_id is ORDER_ID there, which the table holds only as order_id: once it was
      // loaded NULL.
      {"UPPER_QUOTED", upper, {"\"load_orders\"", "\"stage\".\"load_orders\"", "\"region\""}, "",
       OtherCaseColumn(L"order_id (ORDER_ID as the source reads it)", L"load_orders", L"order_id", L"\"order_id\"")},
      {"SENSITIVE", sensitive, {"load_orders", "stage.load_orders", "region"}, "", regions_},
      {"SENSITIVE_UPPER", sensitive, {"LOAD_ORDERS", "STAGE.LOAD_ORDERS", "region"}, "",
       absent(L"LOAD_ORDERS", L"STAGE", L"STAGE.LOAD_ORDERS")},
      {"SENSITIVE_COLUMN", sensitive, {"load_orders", "stage.load_orders", "REGION"}, "",
       OtherCaseColumn(L"REGION", L"load_orders", L"region", L"region"), "REGIONX"},
      {"NO_SCHEMAS", none, {"load_orders", "stage.load_orders", "region"}, "", regions_},
      {"NO_SCHEMAS_MISSING", none, {"load_orders", "stage.load_orders", "regionx"}, "", missing_},
      {"NO_SCHEMAS_NAMED", none, {"load_orders", "stage.load_orders /* staged */", "region"}, "stage", regions_},
      {"NO_SCHEMAS_ALONE", none, {"load_orders", "load_orders", "region"}, "", regions_},
      {"NO_SCHEMAS_GONE", none, {"gone_orders", "stage.gone_orders", "region"}, "",
       absent(L"gone_orders", L"stage", L"stage.gone_orders")},
      {"DEBIAN_SQLITE", sqlite, {"load_orders", "load_orders", "region"}, "", regions_},
      {"DEBIAN_SQLITE_MISSING", sqlite, {"load_orders", "load_orders", "regionx"}, "", missing_},
      {"DEBIAN_SQLITE_NAMED", sqlite, {"load_orders", "load_orders /* one */", "region"}, "stage", regions_},
      {"DEBIAN_SQLITE_READ_NAMED", sqlite, {"load_orders", "load_orders", "region"}, "stage", regions_},
      {"DEBIAN_SQLITE_UPPER", sqlite, {"LOAD_ORDERS", "LOAD_ORDERS", "region"}, "",
       L"The load's select reads LOAD_ORDERS from a schema that cannot be told, as its From (LOAD_ORDERS) names no "
       L"schema, the current database the source's driver tells (" + sqliteFile +
           L") holds no such table; no schema of the source holds it. Its catalog answers load_orders, which differs "
           L"only in letter case and is another name, as the source's driver says it compares names by case."},
  });
}

// A load column's table that is an alias its From gives is asked as the table the alias names:
// alone, with AS, in a list or a join, quoted, in the schema the From names, else in the current
// database the driver tells (sales, whose load_orders has regionx). Such a load was refused as one
// of a table no schema holds, naming no way out, though the load that checks nothing (the control,
// lt_non_mandatory_ind N) loads. A lt_source_schema that names another schema than the From's is
// refused as for the table's own name. An alias of a subquery is refused before the pre-load action,
// naming the ways out, as is the alias of a From that cannot be read: never is another table taken for
// the alias's.
TEST_F(SourceColumnCheckTest, ALoadColumnsAliasIsAskedAsTheTableItNames) {
  const int two = AddSourceDriver("Two", {{"Databases", SourceDatabases({"sales", "stage"})}});
  const int sensitive = AddSourceDriver(
      "Sensitive", {{"Databases", SourceDatabases({"sales", "stage"})}, {"IdentifierCase", "Sensitive"}});
  const std::string subquery = "(SELECT * FROM stage.load_orders) o";
  const std::string commented = "stage.load_orders o /* staged */";
  ExpectOrdersLoads({
      {"CONTROL", two, {"o", "stage.load_orders o", "region", false}, "", regions_},
      {"ALIAS", two, {"o", "stage.load_orders o", "region"}, "", regions_},
      {"ALIAS_AS", two, {"O", "stage.load_orders AS o", "region"}, "", regions_},
      {"ALIAS_MISSING", two, {"o", "stage.load_orders o", "regionx"}, "", missing_},
      {"ALIAS_LIST", two, {"o", "stage.one_row r, stage.load_orders o", "region"}, "", regions_},
      {"ALIAS_JOIN", two, {"o", "stage.one_row r INNER JOIN stage.load_orders AS o ON o.order_id >= r.one", "region"},
       "", regions_},
      {"ALIAS_QUOTED", two, {"\"o x\"", "stage.load_orders \"o x\"", "region"}, "", regions_},
      {"ALIAS_NAMED", two, {"o", "stage.load_orders o", "region"}, "STAGE", regions_},
      {"ALIAS_ALONE", two, {"o", "load_orders o", "regionx"}, "", Rows{{"7", "W"}}},
      {"ALIAS_SALES", two, {"o", "stage.load_orders o", "region"}, "sales",
       L"lt_source_schema names sales, but the load's select reads load_orders from stage, as its From "
       L"(stage.load_orders o) names that schema; the From alone says which schema is read (schema.table)."},
      {"ALIAS_NOSUCH", two, {"o", "nosuch.load_orders o", "region"}, "",
       L"The load's select reads load_orders from \"nosuch\", as its From (nosuch.load_orders o) names that schema, "
       L"but the source holds no table load_orders in \"nosuch\"; it stands in sales, stage."},
      {"SUBQUERY_CONTROL", two, {"o", subquery, "region", false}, "", regions_},
      {"SUBQUERY", two, {"o", subquery, "region"}, "",
       L"The load's select reads o, the alias its From (" + Platform::FromUtf8(subquery) +
           L") gives to a subquery or another item that is not a table's name; such a load's columns can be checked "
           L"only through a table's name or a view, or not at all (lt_non_mandatory_ind other than Y)."},
      {"COMMENTED_CONTROL", two, {"o", commented, "region", false}, "", regions_},
      {"COMMENTED", two, {"o", commented, "region"}, "", UnreadAlias(L"o", commented)},
      // The table's own name, which the From gives only under an alias: the source would read it as one
      // more table (here, the current database's load_orders, joined again).
      {"ALIASED_TABLE", two, {"load_orders", "stage.load_orders o", "region"}, "", AliasedOrders("stage.load_orders o")},
      {"ALIASED_TABLE_QUOTED", two, {"load_orders", "\"stage\".\"load_orders\" AS \"O\"", "region"}, "",
       L"The load's select reads load_orders, a table its From (\"stage\".\"load_orders\" AS \"O\") calls only by its "
       L"alias \"O\": the source reads load_orders there as one more table, not the From's; name the alias as the "
       L"load column's table."},
      {"ALIASED_TABLE_ALSO_NAMED", two, {"load_orders", "stage.load_orders o, sales.load_orders", "regionx"}, "",
       Rows{{"7", "W"}, {"7", "W"}}},
      // Also named in another letter case, where the From cannot be read.
      {"ALIASED_TABLE_ALSO_NAMED_CASE", two, {"load_orders", "stage.load_orders o, sales.LOAD_ORDERS /* c */",
       "regionx"}, "", Rows{{"7", "W"}, {"7", "W"}}},
      // Where the source compares names by case, LOAD_ORDERS is no load_orders, which the From then gives
      // only under its alias, read or not.
      {"ALIASED_TABLE_ALSO_NAMED_SENSITIVE", sensitive, {"load_orders", "stage.load_orders o, sales.LOAD_ORDERS",
       "regionx"}, "", AliasedOrders("stage.load_orders o, sales.LOAD_ORDERS")},
      {"ALIASED_TABLE_ALSO_NAMED_SENSITIVE_UNREAD", sensitive,
       {"load_orders", "stage.load_orders o, sales.LOAD_ORDERS /* c */", "regionx"}, "",
       AliasedOrders("stage.load_orders o, sales.LOAD_ORDERS /* c */")},
  });
}

// A name that the From's words give as an alias is never answered by another table of that name: the
// source holds a real stage.one_row, which once answered for the alias one_row of a From that cannot
// be read (its WHERE, its comment, a subquery's alias): none of the load's columns was found there,
// and the load completed with every value blank. Such a load is refused before the pre-load action
// with the alias's refusal and its ways out, lt_source_schema or not; an alias that is its own table's
// name names that table. A table that the From gives only under an alias is refused where the From
// cannot be read too, and in another letter case on a driver that compares names by case (once the
// current database's table was asked, the target emptied and the select failed). Each beside a
// control that loads unchecked.
TEST_F(SourceColumnCheckTest, ANameTheFromGivesAsAnAliasIsNeverAnsweredByAnotherTable) {
  const int two = AddSourceDriver("Two", {{"Databases", SourceDatabases({"sales", "stage"})}});
  const int sensitive =
      AddSourceDriver("Sensitive", {{"Databases", SourceDatabases({"stage"})}, {"IdentifierCase", "Sensitive"}});
  const int sqlite = AddSqliteSource();
  const std::string where = "stage.load_orders one_row WHERE one_row.order_id > 0";
  const std::string comment = "stage.load_orders one_row /* c */";
  const std::string subquery = "(SELECT * FROM stage.load_orders) one_row /* c */";
  const std::string own = "stage.one_row one_row WHERE one_row.one > 0";
  const std::string beside = "stage.load_orders o /* c */";
  const std::string besideAs = "stage.load_orders AS o WHERE o.order_id > 0";
  const std::string upper = "stage.LOAD_ORDERS o";
  const std::string sqliteUpper = "LOAD_ORDERS o";
  const std::string sqliteWhere = "load_orders one_row WHERE one_row.order_id > 0";
  ExpectOrdersLoads({
      {"WHERE", two, {"one_row", where, "region"}, "", UnreadAlias(L"one_row", where)},
      {"WHERE_CONTROL", two, {"one_row", where, "region", false}, "", regions_},
      {"COMMENT", two, {"one_row", comment, "region"}, "", UnreadAlias(L"one_row", comment)},
      {"COMMENT_NAMED", two, {"one_row", comment, "region"}, "stage", UnreadAlias(L"one_row", comment)},
      {"COMMENT_CONTROL", two, {"one_row", comment, "region", false}, "", regions_},
      {"SUBQUERY", two, {"one_row", subquery, "region"}, "", UnreadAlias(L"one_row", subquery)},
      {"SUBQUERY_CONTROL", two, {"one_row", subquery, "region", false}, "", regions_},
      {"LITE", sqlite, {"one_row", sqliteWhere, "region"}, "", UnreadAlias(L"one_row", sqliteWhere)},
      {"LITE_CONTROL", sqlite, {"one_row", sqliteWhere, "region", false}, "", regions_},
      // Its own table's name: stage.one_row, whose one stands for the orders' region and which has no
      // order_id.
      {"OWN", two, {"one_row", own, "one"}, "", Rows{{"<NULL>", "1"}}},
      // The table's own name beside its alias.
      {"BESIDE", two, {"load_orders", beside, "region"}, "", AliasedOrders(beside)},
      {"BESIDE_AS", two, {"load_orders", besideAs, "region"}, "", AliasedOrders(besideAs)},
      {"BESIDE_CONTROL", two, {"o", beside, "region"}, "", UnreadAlias(L"o", beside)},
      {"BESIDE_UNCHECKED", two, {"o", beside, "region", false}, "", regions_},
      {"BESIDE_CASE", sensitive, {"load_orders", upper, "region"}, "", AliasedOrders(upper)},
      {"BESIDE_CASE_CONTROL", sensitive, {"o", upper, "region", false}, "", regions_},
      {"LITE_CASE", sqlite, {"load_orders", sqliteUpper, "region"}, "", AliasedOrders(sqliteUpper)},
      {"LITE_CASE_CONTROL", sqlite, {"o", sqliteUpper, "region", false}, "", regions_},
  });
}

// A column that the source's driver says it compares by case, and that the catalog holds only in
// another letter case, is refused before the pre-load action, naming the catalog's spelling and the
// way to write it: once it was taken for missing and loaded NULL with success, though a source that
// reads names without regard to case (Debian's SQLite driver, whatever its driver says; the test
// driver set to Sensitive) would have loaded its values. The controls: the same column named as its
// catalog holds it, a driver that compares without regard to case, a column in no case (missing, as
// ever), the same load unchecked.
TEST_F(SourceColumnCheckTest, AColumnHeldOnlyInAnotherLetterCaseIsRefusedNamingTheCatalogsSpelling) {
  Source({"stage"}, "CREATE TABLE stage.UPPER_ORDERS (ORDER_ID INTEGER, REGION VARCHAR(10))");
  Source({"stage"}, "INSERT INTO stage.UPPER_ORDERS VALUES (1, 'N')");
  Source({"stage"}, "INSERT INTO stage.UPPER_ORDERS VALUES (2, 'S')");
  const std::string stage = SourceDatabases({"stage"});
  const int mixed = AddSourceDriver("Mixed", {{"Databases", stage}});
  const int lower = AddSourceDriver("Lower", {{"Databases", stage}, {"IdentifierCase", "Lower"}});
  const int upper = AddSourceDriver("Upper", {{"Databases", stage}, {"IdentifierCase", "Upper"}});
  const int sensitive = AddSourceDriver("Sensitive", {{"Databases", stage}, {"IdentifierCase", "Sensitive"}});
  const int sqlite = AddSqliteSource();
  const std::string upperFrom = "\"stage\".UPPER_ORDERS";
  ExpectOrdersLoads({
      {"MIXED", mixed, {"load_orders", "stage.load_orders", "REGION"}, "", regions_},
      {"MIXED_QUOTED", mixed, {"load_orders", "stage.load_orders", "\"REGION\""}, "", regions_},
      {"LOWER", lower, {"load_orders", "stage.load_orders", "REGION"}, "", regions_},
      {"LOWER_QUOTED", lower, {"load_orders", "stage.load_orders", "\"REGION\""}, "",
       OtherCaseColumn(L"\"REGION\"", L"load_orders", L"region", L"region"), "REGIONX"},
      {"UPPER", upper, {"UPPER_ORDERS", upperFrom, "region"}, "", regions_},
      {"UPPER_QUOTED", upper, {"UPPER_ORDERS", upperFrom, "\"Region\""}, "",
       OtherCaseColumn(L"\"Region\"", L"UPPER_ORDERS", L"REGION", L"REGION"), "REGIONX"},
      {"UPPER_NONE", upper, {"UPPER_ORDERS", upperFrom, "regionx"}, "", missing_},
      {"SENSITIVE", sensitive, {"load_orders", "stage.load_orders", "Region"}, "",
       OtherCaseColumn(L"Region", L"load_orders", L"region", L"region"), "REGIONX"},
      {"SENSITIVE_QUOTED", sensitive, {"load_orders", "stage.load_orders", "\"REGION\""}, "",
       OtherCaseColumn(L"\"REGION\"", L"load_orders", L"region", L"region"), "REGIONX"},
      {"SENSITIVE_STORED", sensitive, {"load_orders", "stage.load_orders", "region"}, "", regions_},
      {"SENSITIVE_NONE", sensitive, {"load_orders", "stage.load_orders", "REGIONX"}, "", missing_},
      {"SENSITIVE_UNCHECKED", sensitive, {"load_orders", "stage.load_orders", "REGION", false}, "", regions_},
      {"DEBIAN_SQLITE", sqlite, {"load_orders", "load_orders", "REGION"}, "",
       OtherCaseColumn(L"REGION", L"load_orders", L"region", L"region"), "REGIONX"},
      {"DEBIAN_SQLITE_STORED", sqlite, {"load_orders", "load_orders", "region"}, "", regions_},
      {"DEBIAN_SQLITE_UNCHECKED", sqlite, {"load_orders", "load_orders", "REGION", false}, "", regions_},
  });
}

// Where the source's catalog names no schema but each row names its catalog (a driver whose databases
// are catalogs), the catalog stands for the schema: the From's qualifier, lt_source_schema or, for a
// table named alone, the current database the driver tells names the rows that are the select's,
// where the round before refused such loads as rows of more than one table. A name that is no catalog
// holding the table is refused as a schema without it is, naming those that do, where the rows of one
// catalog once answered for any schema and the select then failed at the source. Only where nothing
// names one and more than one answers is the load refused, never pooled, in the words a source with
// schemas has for it (the current database untold, or holding no such table); rows that name no catalog
// either are told apart by nothing, and a column standing twice in them shows two tables.
TEST_F(SourceColumnCheckTest, RowsWithoutASchemaAreToldApartByTheirCatalog) {
  Source({"misc"}, "CREATE TABLE misc.other_rows (one INTEGER)");
  const std::string both = SourceDatabases({"sales", "stage"});
  const int catalogs =
      AddSourceDriver("Catalogs", {{"Databases", both}, {"NoSchemas", "Yes"}, {"DefaultDatabase", "stage"}});
  const int untold = AddSourceDriver(
      "Untold", {{"Databases", both}, {"NoSchemas", "Yes"}, {"DefaultDatabase", "stage"}, {"UntoldDatabase", "Yes"}});
  const int otherDatabase = AddSourceDriver(
      "OtherDatabase",
      {{"Databases", SourceDatabases({"misc", "sales", "stage"})}, {"NoSchemas", "Yes"}, {"DefaultDatabase", "misc"}});
  const int unnamed = AddSourceDriver("Unnamed", {{"Databases", both}, {"NoSchemas", "Yes"}, {"NoCatalogs", "Yes"}});
  const int one = AddSourceDriver("One", {{"Databases", SourceDatabases({"misc", "stage"})}, {"NoSchemas", "Yes"}});
  // Drivers that take no notice of a schema asked: the current database's question answers every
  // catalog's rows, or rows of two tables that name none.
  const int any = AddSourceDriver(
      "Any", {{"Databases", both}, {"NoSchemas", "Yes"}, {"DefaultDatabase", "stage"}, {"AnySchema", "Yes"}});
  const int anyUnnamed = AddSourceDriver("AnyUnnamed", {{"Databases", both},
                                                        {"NoSchemas", "Yes"},
                                                        {"DefaultDatabase", "stage"},
                                                        {"AnySchema", "Yes"},
                                                        {"NoCatalogs", "Yes"}});
  const std::wstring pooled =
      L"The load's select reads load_orders, which the source's catalog, naming no schema, answers from ";
  const std::wstring wayOut =
      L": which table the select reads cannot be told, and another's columns would be taken for its own; such a "
      L"load's columns can be checked only where one table of that name answers, or not at all "
      L"(lt_non_mandatory_ind other than Y).";
  const std::wstring untoldSchema =
      L"The load's select reads load_orders from a schema that cannot be told, as its From (load_orders) names no "
      L"schema, ";
  const std::wstring twoSchemas = L" and the table stands in more than one schema (sales, stage)";
  const std::wstring namedWayOut = L"; the From (schema.table) or lt_source_schema says which schema is read.";
  // The TPT load reads no lt_source_schema, and says so.
  const std::wstring unnamedWayOut =
      L"; this load reads no lt_source_schema, so only a From that names the table with its schema (schema.table, in "
      L"a list or join too) says which schema is read, or no column is looked up where none need be there "
      L"(lt_non_mandatory_ind other than Y).";
  const Rows sales = {{"7", "W"}};
  ExpectOrdersLoads({
      {"CATALOGS", catalogs, {"load_orders", "stage.load_orders", "region"}, "", regions_},
      {"CATALOGS_MISSING", catalogs, {"load_orders", "stage.load_orders", "regionx"}, "", missing_},
      {"CATALOGS_SALES", catalogs, {"load_orders", "sales.load_orders", "regionx"}, "", sales},
      {"CATALOGS_ALIAS", catalogs, {"o", "sales.load_orders o", "regionx"}, "", sales},
      {"CATALOGS_ALONE", catalogs, {"load_orders", "load_orders", "region"}, "", regions_},
      {"CATALOGS_NAMED", catalogs, {"load_orders", "load_orders /* c */", "region"}, "stage", regions_},
      {"CATALOGS_NAMED_OTHER", catalogs, {"load_orders", "load_orders", "region"}, "sales",
       L"lt_source_schema names sales, but the load's select reads load_orders from stage, the current database the "
       L"source's driver tells, as its From (load_orders) names no schema; the From alone says which schema is read "
       L"(schema.table)."},
      {"CATALOGS_NEITHER", catalogs, {"load_orders", "misc.load_orders", "region"}, "",
       L"The load's select reads load_orders from \"misc\", as its From (misc.load_orders) names that schema, but the "
       L"source holds no table load_orders in \"misc\"; it stands in sales, stage."},
      {"CATALOGS_COMMENT", catalogs, {"load_orders", "load_orders /* c */", "region"}, "", regions_},
      // A current database that is untold, or holds no such table, tells no catalog, as it tells no
      // schema.
      {"CATALOGS_UNTOLD_DATABASE", untold, {"load_orders", "load_orders", "region"}, "",
       untoldSchema + L"the source's driver tells no current database" + twoSchemas + namedWayOut},
      {"CATALOGS_OTHER_DATABASE", otherDatabase, {"load_orders", "load_orders", "region"}, "",
       untoldSchema + L"the current database the source's driver tells (misc) holds no such table" + twoSchemas +
           namedWayOut},
      {"CATALOGS_UNCHECKED", catalogs, {"load_orders", "load_orders /* c */", "region", false}, "", regions_},
      {"UNNAMED", unnamed, {"load_orders", "stage.load_orders", "region"}, "",
       pooled + L"more than one table (its column order_id stands in more than one of its rows)" + wayOut},
      {"UNNAMED_UNCHECKED", unnamed, {"load_orders", "stage.load_orders", "region", false}, "", regions_},
      {"ANY_ALONE", any, {"load_orders", "load_orders", "region"}, "", regions_},
      {"ANY_SALES", any, {"load_orders", "sales.load_orders", "regionx"}, "", sales},
      {"ANY_UNNAMED_ALONE", anyUnnamed, {"load_orders", "load_orders", "region"}, "",
       pooled + L"more than one table (its column order_id stands in more than one of its rows)" + wayOut},
      {"ANY_UNNAMED_UNCHECKED", anyUnnamed, {"load_orders", "load_orders", "region", false}, "", regions_},
      {"ONE", one, {"load_orders", "stage.load_orders", "region"}, "", regions_},
      {"ONE_MISSING", one, {"load_orders", "stage.load_orders", "regionx"}, "", missing_},
      {"ONE_NEITHER", one, {"load_orders", "sales.load_orders", "region"}, "",
       L"The load's select reads load_orders from \"sales\", as its From (sales.load_orders) names that schema, but "
       L"the source holds no table load_orders in \"sales\"; it stands in stage."},
  }, [&](const std::wstring& refusal) { return Platform::Replace(refusal, namedWayOut, unnamedWayOut); });
}

// A column is loaded blank only where the source itself cannot read it: before a column its catalog
// lacks is left out, the load's select reading it through the load's own From is prepared (never run)
// on the source's connection, and where the source prepares it the load is refused before its pre-load
// action, naming the column and the table the check asked. Three kinds of From once had the check ask
// another table than the source reads, each loading every value blank with success: a subquery's alias
// that is the name of the table the From starts with (in a NOT EXISTS, in a UNION ALL), now read as the
// From's own table; an alias in another letter case than the load column's table beside a real table of
// that name, now refused; and a word of an expression as an alias (gt, lt) in a From that cannot be
// read, now refused as that alias. Where the check still asks another table (a lt_source_schema that
// names another schema than the select reads, where the driver tells no current database; a column its
// catalog does not list, rowid), the source's prepare refuses the load. Where the source cannot tell (a
// driver that checks nothing when it prepares), and for a column truly missing, the column loads blank
// as ever. Each on both ODBC roads (the TPT load reads no lt_source_schema), on the test driver and on
// Debian's SQLite driver, which checks a select when it prepares it, beside a control unchecked.
TEST_F(SourceColumnCheckTest, AColumnIsLeftOutOnlyWhereTheSourceCannotReadIt) {
  Source({"stage"}, "CREATE TABLE stage.gt (k INTEGER)");
  const int two = AddSalesAndStageSource("Two");
  const int sensitive =
      AddSourceDriver("Sensitive", {{"Databases", SourceDatabases({"stage"})}, {"IdentifierCase", "Sensitive"}});
  const int lower = AddSourceDriver("Lower", {{"Databases", SourceDatabases({"stage"})}, {"IdentifierCase", "Lower"}});
  const int untold = AddSalesAndStageSource("Untold", {{"UntoldDatabase", "Yes"}});
  const int deferred = AddSalesAndStageSource("Deferred", {{"UntoldDatabase", "Yes"}, {"DeferredPrepare", "Yes"}});
  const int sqlite = AddSqliteSource();
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder_ / "sqlite_source.db").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE o (k INTEGER); CREATE TABLE one_row (k INTEGER);", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  const std::string exists =
      "stage.load_orders WHERE NOT EXISTS (SELECT 1 FROM sales.load_orders load_orders WHERE load_orders.regionx = "
      "'zz')";
  const std::string unionAll = "stage.load_orders WHERE order_id NOT IN (SELECT order_id FROM sales.load_orders "
                               "load_orders UNION ALL SELECT one + 98 FROM stage.one_row)";
  const auto otherCase = [](const std::wstring& item, const std::string& from, const std::wstring& alias) {
    return L"The load's select reads " + item + L", which differs only in letter case from the alias " + alias +
           L" its From (" + Platform::FromUtf8(from) + L") gives: the source may read it as that alias or as one "
           L"more table, not the From's; name the alias as the From writes it (" + alias +
           L") as the load column's table, or load without the check (lt_non_mandatory_ind other than Y).";
  };
  const std::string gt = "stage.load_orders gt /* c */";
  const std::string lt = "stage.load_orders lt WHERE lt.order_id > 0";
  const std::string commented = "load_orders /* c */";
  ExpectOrdersLoads({
      {"EXISTS", two, {"load_orders", exists, "region"}, "", regions_},
      {"EXISTS_MISSING", two, {"load_orders", exists, "regionx"}, "", missing_},
      {"EXISTS_UNCHECKED", two, {"load_orders", exists, "region", false}, "", regions_},
      {"UNION", two, {"load_orders", unionAll, "region"}, "", regions_},
      {"CASE", sensitive, {"one_row", "stage.load_orders ONE_ROW", "region"}, "",
       otherCase(L"one_row", "stage.load_orders ONE_ROW", L"ONE_ROW")},
      {"CASE_UNCHECKED", sensitive, {"one_row", "stage.load_orders ONE_ROW", "region", false}, "", regions_},
      // Where the source compares the two names alike, the column's table is the alias.
      {"CASE_MIXED", two, {"one_row", "stage.load_orders ONE_ROW", "region"}, "", regions_},
      {"CASE_LOWER", lower, {"one_row", "stage.load_orders ONE_ROW", "region"}, "", regions_},
      {"LITE_CASE", sqlite, {"o", "load_orders O", "region"}, "", otherCase(L"o", "load_orders O", L"O")},
      {"LITE_CASE_COMMENT", sqlite, {"one_row", "load_orders ONE_ROW /* c */", "region"}, "",
       otherCase(L"one_row", "load_orders ONE_ROW /* c */", L"ONE_ROW")},
      {"LITE_CASE_UNCHECKED", sqlite, {"o", "load_orders O", "region", false}, "", regions_},
      {"GT", two, {"gt", gt, "region"}, "", UnreadAlias(L"gt", gt)},
      {"GT_UNCHECKED", two, {"gt", gt, "region", false}, "", regions_},
      {"LT", two, {"lt", lt, "region"}, "", UnreadAlias(L"lt", lt)},
      // The check asks another table than the select reads: the source's word refuses the load.
      {"NAMED_OTHER", untold, {"load_orders", commented, "region"}, "sales",
       ReadByTheSource(L"region", L"sales.load_orders", L"load_orders.region"), "REGIONX"},
      {"NAMED_OTHER_MISSING", untold, {"load_orders", commented, "regionx"}, "stage", missing_},
      {"NAMED_OTHER_DEFERRED", deferred, {"load_orders", commented, "region"}, "sales", missing_},
      {"NAMED_OTHER_UNCHECKED", untold, {"load_orders", commented, "region", false}, "sales", regions_},
      {"ROWID", two, {"load_orders", "stage.load_orders", "rowid"}, "",
       ReadByTheSource(L"rowid", L"stage.load_orders", L"load_orders.rowid"), "REGIONX"},
      {"ROWID_DEFERRED", deferred, {"load_orders", "stage.load_orders", "rowid"}, "", missing_},
      {"LITE_ROWID", sqlite, {"load_orders", "load_orders", "rowid"}, "",
       ReadByTheSource(L"rowid", L"load_orders", L"load_orders.rowid"), "REGIONX"},
      {"LITE_MISSING", sqlite, {"load_orders", "load_orders", "regionx"}, "", missing_},
  });
}

// A derived column whose source column the catalog lacks is asked of the source by that column, as
// the load's select would name it, never by its code, which the source reads whether the column is
// there or not: once every such load was refused, "the source prepares the load's select reading it
// ('X')". Each mention of the missing column in the code becomes NULL (a COALESCE of it loads its
// other value); a column its catalog does not list but the source reads is refused by its column,
// whatever the code; on Debian's SQLite driver too.
TEST_F(SourceColumnCheckTest, ADerivedColumnIsAskedByItsColumnNeverByItsCode) {
  const int two = AddSalesAndStageSource("Two");
  const int sqlite = AddSqliteSource();
  const Rows x = {{"1", "X"}, {"2", "X"}};
  const Rows z = {{"1", "Z"}, {"2", "Z"}};
  const std::string coalesce = "COALESCE(load_orders.regionx, 'Z')";
  ExpectOrdersLoads({
      {"CODE_LITERAL", two, {"load_orders", "stage.load_orders", "regionx", true, "'X'"}, "", x},
      {"CODE_OTHER_COLUMN", two, {"load_orders", "stage.load_orders", "regionx", true, "load_orders.region"}, "",
       regions_},
      {"CODE_UPPER", two, {"load_orders", "stage.load_orders", "regionx", true, "UPPER(load_orders.region)"}, "",
       regions_},
      {"CODE_COALESCE", two, {"load_orders", "stage.load_orders", "regionx", true, coalesce}, "", z},
      {"CODE_UNCHECKED", two, {"load_orders", "stage.load_orders", "region", false, "'X'"}, "", x},
      {"CODE_ROWID", two, {"load_orders", "stage.load_orders", "rowid", true, "'X'"}, "",
       ReadByTheSource(L"rowid", L"stage.load_orders", L"load_orders.rowid"), "REGIONX"},
      {"LITE_CODE_LITERAL", sqlite, {"load_orders", "load_orders", "regionx", true, "'X'"}, "", x},
      {"LITE_CODE_COALESCE", sqlite, {"load_orders", "load_orders", "regionx", true, coalesce}, "", z},
      {"LITE_CODE_ROWID", sqlite, {"load_orders", "load_orders", "rowid", true, "'X'"}, "",
       ReadByTheSource(L"rowid", L"load_orders", L"load_orders.rowid"), "REGIONX"},
  });
}

// A From whose shape depends on the select's list (ORDER BY or GROUP BY by place, a UNION of as many
// columns) cannot be prepared with one item: the source is asked with the load's own list, as it is
// sent, the column in its item's place, where once such a load kept the catalog's answer and loaded
// blanks with success though the source reads the column: a From that reads another schema's table
// than lt_source_schema names, and a column the catalog does not list. A column the source truly
// lacks still loads blank through each, and a driver that checks nothing when it prepares keeps the
// catalog's answer.
TEST_F(SourceColumnCheckTest, AFromShapedByItsListIsAskedInThatShape) {
  const int two = AddSalesAndStageSource("Two");
  const int untold = AddSalesAndStageSource("Untold", {{"UntoldDatabase", "Yes"}});
  const int deferred = AddSalesAndStageSource("Deferred", {{"UntoldDatabase", "Yes"}, {"DeferredPrepare", "Yes"}});
  const int sqlite = AddSqliteSource();
  const std::string ordered = "load_orders /* c */ ORDER BY 2";
  const std::string united =
      "load_orders /* c */ WHERE order_id >= 0 UNION ALL SELECT order_id, region FROM "
      "stage.load_orders WHERE 1 = 0";
  const auto shapes = [](const std::string& table) {
    return std::vector<std::string>{
        table + " ORDER BY 2", table + " GROUP BY 1, 2",
        table + " WHERE order_id >= 0 UNION ALL SELECT order_id, region FROM " + table + " WHERE 1 = 0"};
  };
  const std::wstring otherSchema = ReadByTheSource(L"region", L"sales.load_orders", L"load_orders.region");
  std::vector<OrdersLoadCase> cases = {
      {"SHAPED_ORDER", untold, {"load_orders", ordered, "region"}, "sales", otherSchema, "REGIONX"},
      {"SHAPED_UNION", untold, {"load_orders", united, "region"}, "sales", otherSchema, "REGIONX"},
      {"SHAPED_ORDER_MISSING", untold, {"load_orders", ordered, "regionx"}, "stage", missing_},
      {"SHAPED_UNION_MISSING", untold, {"load_orders", united, "regionx"}, "stage", missing_},
      {"SHAPED_DEFERRED", deferred, {"load_orders", ordered, "region"}, "sales", missing_},
      {"SHAPED_UNCHECKED", untold, {"load_orders", ordered, "region", false}, "sales", regions_},
  };
  for (const auto& [name, connection, table, asked] :
       std::vector<std::tuple<std::string, int, std::string, std::wstring>>{
           {"ROWID", two, "stage.load_orders", L"stage.load_orders"},
           {"LITE_ROWID", sqlite, "load_orders", L"load_orders"}}) {
    int shape = 0;
    for (const std::string& from : shapes(table)) {
      const std::string at = name + "_" + std::to_string(++shape);
      cases.push_back({at, connection, {"load_orders", from, "rowid"}, "",
                       ReadByTheSource(L"rowid", asked, L"load_orders.rowid"), "REGIONX"});
      cases.push_back({at + "_MISSING", connection, {"load_orders", from, "regionx"}, "", missing_});
    }
  }
  ExpectOrdersLoads(cases);
}

// A load statement reads no From: where its table stands in more than one schema, only
// lt_source_schema says which is read, and its refusal says so (once it named the From as a way
// out, and a lt_from_table naming the schema was refused in the same words). Its select is the
// statement whatever the check finds, so nothing of it is asked through lt_from_table: a column the
// catalog does not list, which the source reads, leaves the statement's rows loading.
TEST_F(SourceColumnCheckTest, ALoadStatementIsToldItsSchemaOnlyByLtSourceSchemaAndAsksNothingMore) {
  const int two = AddSalesAndStageSource("Two");
  const int staged = AddSourceDriver("Staged", {{"Databases", SourceDatabases({"stage"})}});
  const std::string statement = "SELECT order_id, region FROM stage.load_orders";
  const std::wstring untold =
      L"The load's select reads load_orders from a schema that cannot be told, as its select is the load statement "
      L"and the table stands in more than one schema (sales, stage); ";
  ExpectOrdersLoads(
      {
          {"STATEMENT", two, {"load_orders", "", "region", true, "", statement}, "",
           untold + L"a load statement reads no From, so only lt_source_schema says which schema is read."},
          {"STATEMENT_FROM", two, {"load_orders", "stage.load_orders", "region", true, "", statement}, "",
           untold + L"a load statement reads no From, so only lt_source_schema says which schema is read."},
      },
      [&](const std::wstring&) {
        return untold +
               L"this load reads no lt_source_schema, and a load statement no From: only without its load statement "
               L"does a From that names the table with its schema (schema.table, in a list or join too) say which "
               L"schema is read, or no column is looked up where none need be there (lt_non_mandatory_ind other than "
               L"Y).";
      });
  ExpectOrdersLoads({
      {"STATEMENT_NAMED", two, {"load_orders", "stage.load_orders", "region", true, "", statement}, "stage", regions_},
      {"STATEMENT_ROWID", staged, {"load_orders", "stage.load_orders", "rowid", true, "", statement}, "", regions_},
  });
}

// Whether the source tells a column it has from one it has not is asked once for each qualifier:
// where it prepares any column of one (a scripted answer stands in for its prepare, as for a driver
// that checks nothing of it), its columns the catalog lacks load blank, and a column of another that
// the source reads is still refused. Answered once for the first qualifier only, the other's column
// loaded blank with success.
TEST_F(SourceColumnCheckTest, WhetherTheSourceTellsIsAskedForEachQualifier) {
  const std::filesystem::path answers = folder_ / "qualifier-answers.txt";
  WriteFile(answers, "match contains o.kvl_check_no_such_column\nend\n");
  const int scripted =
      AddSourceDriver("Scripted", {{"Databases", SourceDatabases({"stage"})}, {"Answers", answers.string()}});
  Warehouse("CREATE TABLE dw.QUALIFIED (A VARCHAR(10), B INTEGER)");
  for (const auto& [name, column, outcome] : std::vector<std::tuple<std::string, std::string, std::optional<Rows>>>{
           {"QUALIFIED", "rowid", std::nullopt}, {"QUALIFIED_MISSING", "gone", Rows{{"", ""}, {"", ""}}}}) {
    Warehouse("DELETE FROM dw.QUALIFIED");
    Warehouse("INSERT INTO dw.QUALIFIED VALUES ('kept', 99)");
    const int key = Seed().AddLoadTable(
        {.name = name,
         .loadType = "O",
         .connectionKey = scripted,
         .database = "dw",
         .columns = {{.name = "A", .sourceTable = "o", .sourceColumn = "regionx"},
                     {.name = "B", .sourceTable = "r", .sourceColumn = column}},
         .otherColumns = {{"lt_from_table", std::string("stage.load_orders o, stage.one_row r")},
                          {"lt_transform_ind", std::string("Y")},
                          {"lt_non_mandatory_ind", std::string("Y")},
                          {"lt_pre_action", std::string("E")},
                          {"lt_pre_sql", std::string("DELETE FROM dw.QUALIFIED")}}});
    EXPECT_EQ(RunLoad(key, "QUALIFIED"), outcome.has_value()) << name << ": " << Platform::ToUtf8(LastError());
    if (!outcome) {
      EXPECT_EQ(LastError(), L"Attempt to look up the source's columns has failed!\nThe source of the load column \"B\" "
                             L"could not be looked up: " +
                                 ReadByTheSource(L"rowid", L"stage.one_row", L"r.rowid"));
    }
    EXPECT_EQ(Warehouse("SELECT COALESCE(A, ''), COALESCE(CAST(B AS VARCHAR(10)), '') FROM dw.QUALIFIED"),
              outcome.value_or(Rows{{"kept", "99"}}))
        << name;
  }
}

// The columns a load found missing are named whole, in rows of their own that an audit row keeps (256
// characters each), however long the list: once the transfer named them only after its select in
// its audit text, whose row kept its first 256 characters, so that a wide table's or a long where
// clause's load named none of the columns it loaded blank. The transfer's rows carry the word
// lt_missing_col_act gives, as its audit text does.
TEST_F(SourceColumnCheckTest, TheColumnsFoundMissingAreNamedWholeInRowsOfTheirOwn) {
  const int staged = AddSourceDriver("Staged", {{"Databases", SourceDatabases({"stage"})}});
  std::vector<Repository::LoadColumnSeed> columns = {{.name = "ORDER_ID", .sourceTable = "load_orders",
                                                      .sourceColumn = "order_id"}};
  std::string create = "CREATE TABLE dw.WIDE_MISSING (ORDER_ID INTEGER";
  std::wstring list;
  for (int i = 0; i < 30; ++i) {
    const std::string name = "a_column_that_is_not_there_" + std::to_string(i);
    columns.push_back({.name = "M" + std::to_string(i), .sourceTable = "load_orders", .sourceColumn = name});
    create += ", M" + std::to_string(i) + " VARCHAR(10)";
    list += (i == 0 ? L"" : L",") + Platform::FromUtf8("load_orders." + name);
  }
  Warehouse(create + ")");
  for (const auto& [road, action, kind, heading] : std::vector<std::tuple<std::string, std::string, int, std::wstring>>{
           {"O", "W", 3, L"Warning: The following column(s) were missing from the source system: "},
           {"T", "E", 4, L"The following column(s) where missing from the source system: "}}) {
    owner_->messages.clear();
    const int key = Seed().AddLoadTable({.name = "WIDE_MISSING",
                                         .loadType = road,
                                         .connectionKey = staged,
                                         .database = "dw",
                                         .columns = columns,
                                         .otherColumns = {{"lt_from_table", std::string("stage.load_orders")},
                                                          {"lt_transform_ind", std::string("Y")},
                                                          {"lt_non_mandatory_ind", std::string("Y")},
                                                          {"lt_missing_col_act", action}}});
    ASSERT_TRUE(RunLoad(key, "WIDE_MISSING")) << road << ": " << Platform::ToUtf8(LastError());
    std::wstring named;
    for (const std::wstring& row : Messages(kind)) {
      EXPECT_LE(row.size(), 256u) << road;
      named += road == "O" && !named.empty() ? row.substr(std::wstring(L"Warning: ").size()) : row;
    }
    EXPECT_EQ(named, heading + list) << road;
    EXPECT_GT(Messages(kind).size(), 1u) << road;
  }
}

// The catalog is read once for each table, in each schema, the load asks about, however many of its
// columns it asks: once a catalog call was made for every column, each reading every column of the
// table, so that the check took a time that grew with the square of the columns. The every-schema
// question where no From tells is read once too.
TEST_F(SourceColumnCheckTest, EachTableIsReadOnceHoweverManyOfItsColumnsTheLoadAsks) {
  const std::filesystem::path journal = folder_ / "catalog.journal";
  const int journaled =
      AddSourceDriver("Journaled", {{"Databases", SourceDatabases({"stage"})}, {"Journal", journal.string()}});
  Warehouse("CREATE TABLE dw.WIDE (A INTEGER, B VARCHAR(10), C VARCHAR(10), D INTEGER, E INTEGER, F INTEGER)");
  struct Case {
    std::string from;
    std::string orders;  // the load columns' name of load_orders
    std::vector<std::string> questions;  // the journal's catalog calls, in order
    std::string statement = "";          // lt_load_statement
  } cases[] = {
      {"stage.load_orders o, stage.one_row", "o",
       {"SQLColumns stage|load\\_orders|%", "SQLColumns stage|one\\_row|%"}},
      // Named alone, the tables are asked of the current database.
      {"load_orders o CROSS JOIN one_row", "o", {"SQLColumns stage|load\\_orders|%", "SQLColumns stage|one\\_row|%"}},
      // A From that cannot be read is asked where its words name each table.
      {"stage.load_orders /* staged */, stage.one_row", "load_orders",
       {"SQLColumns stage|load\\_orders|%", "SQLColumns stage|one\\_row|%"}},
      // Where no From tells (the select is the load's statement), the one schema that holds each table is
      // found by one question.
      {"", "load_orders", {"SQLColumns %|load\\_orders|%", "SQLColumns %|one\\_row|%"},
       "SELECT o.order_id, o.region, NULL, o.order_id, r.one, NULL FROM stage.load_orders o, stage.one_row r"},
  };
  for (const Case& c : cases) {
    std::vector<Repository::LoadColumnSeed> columns;
    for (const auto& [name, table, column] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"A", c.orders, "order_id"}, {"B", c.orders, "region"}, {"C", c.orders, "regionx"},
             {"D", c.orders, "ORDER_ID"}, {"E", "one_row", "one"}, {"F", "one_row", "two"}}) {
      columns.push_back({.name = name, .sourceTable = table, .sourceColumn = column});
    }
    const int key = Seed().AddLoadTable({.name = "WIDE",
                                         .loadType = "O",
                                         .connectionKey = journaled,
                                         .database = "dw",
                                         .loadStatement = c.statement,
                                         .columns = columns,
                                         .otherColumns = {{"lt_from_table", c.from},
                                                          {"lt_transform_ind", std::string("Y")},
                                                          {"lt_non_mandatory_ind", std::string("Y")},
                                                          {"lt_pre_action", std::string("E")},
                                                          {"lt_pre_sql", std::string("DELETE FROM dw.WIDE")}}});
    std::filesystem::remove(journal);
    ASSERT_TRUE(RunLoad(key, "WIDE")) << c.from << ": " << Platform::ToUtf8(LastError());
    EXPECT_EQ(Warehouse("SELECT A, B, C, D, E, F FROM dw.WIDE ORDER BY 1"),
              (Rows{{"1", "N", "<NULL>", "1", "1", "<NULL>"}, {"2", "S", "<NULL>", "2", "1", "<NULL>"}}))
        << c.from;
    std::vector<std::string> questions;
    for (const std::string& line : FileLines(journal)) {
      if (line.starts_with("SQLColumns ")) questions.push_back(line);
    }
    EXPECT_EQ(questions, c.questions) << c.from;
  }
}

}  // namespace
}  // namespace Kelvarin::Testing
