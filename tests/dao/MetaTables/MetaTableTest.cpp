// The repository header row on the Teradata test data source, through the factory: the row round
// trips, the CO token and the version switches are read and written, and a second header row is
// an error of the metadata.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dao/MetaTables/MetaTable.h"
#include "testing/repository/SqliteStatement.h"
#include "tests/dao/RepositoryDaoTest.h"

namespace Kelvarin::Dao {
namespace {

using CoFlags = IMetaTable::CoFlags;
using VersionSettings = IMetaTable::VersionSettings;

// Turns the eleven version switches into a list in a fixed order, so that one comparison covers
// them all. The tests insert a header row through the table object, then either read it back
// through that object or look at the raw columns with SQL. Where a test needs column values of a
// particular form, such as NULL or a malformed token, it overwrites them with SetColumns and reads
// them through the table object again. The token and switch readers give an empty optional while
// there is no header row and throw when there are two.
std::vector<bool> Switches(const VersionSettings& s) {
  return {s.tableCreate, s.tableDelete,   s.scriptSave,   s.scriptDelete,   s.procCompile, s.procDelete,
          s.connectSave, s.connectDelete, s.templateSave, s.templateDelete, s.indexDelete};
}

// Gives a header with a token and mixed switches. Members not set here keep their defaults, and
// the round-trip test depends on that: the parent schema is then stored as an empty text and the
// wizard set key as NULL.
MetaTableValues Header(const std::wstring& name) {
  MetaTableValues values;
  values.meta_name = name;
  values.meta_type_code = L"T";
  values.meta_type_desc = L"Teradata";
  values.meta_database = L"kvrepo";
  values.meta_dw_schema = L"dw";
  values.meta_satellite_ind = L"A";
  values.meta_version_table_delete = L"Y";
  values.meta_version_table_create = L"N";
  values.meta_icon_set = -3;
  values.meta_flags = L"~COY-Y-13CO;";
  values.meta_version_template_delete = L"y";
  return values;
}

class MetaTableTest : public Testing::TdLiteRepositoryTest {
 protected:
  // The table object is made on the first call and then shared by the calls of one test.
  // GoogleTest builds a new fixture for each test, so it is not carried over to the next.
  std::shared_ptr<IMetaTable> Table() {
    if (table_ == nullptr) table_ = Factory().CreateMetaTable(nullptr);
    return table_;
  }
  // The assignments are raw SQL, so callers write the quotes themselves and can also assign NULL.
  // There is no WHERE clause: each header row present is changed.
  void SetColumns(const std::string& assignments) {
    Testing::Repository::ExecuteSql(Db(), "UPDATE kv_meta SET " + assignments);
  }

 private:
  std::shared_ptr<IMetaTable> table_;
};

TEST_F(MetaTableTest, TheHeaderRowRoundTripsWithItsTokenAndSwitches) {
  EXPECT_TRUE(Table()->GetAll()->IsEmpty());
  // With no header row the readers return no value, which is different from a value with
  // everything off.
  EXPECT_FALSE(Table()->GetCoFlags().has_value());
  EXPECT_FALSE(Table()->GetVersionSettings().has_value());

  Table()->Insert(Header(L"O'Neil's repository"));
  // Joining a NULL with || would make the whole text NULL, so COALESCE turns it into a visible
  // word. That also separates the empty parent schema, nothing between two bars, from the NULL
  // wizard set key.
  EXPECT_EQ(Value("SELECT meta_name || '|' || meta_icon_set || '|' || meta_flags || '|' || "
                  "COALESCE(meta_parent_schema, 'NULL') || '|' || COALESCE(meta_wizard_set_key, 'NULL') FROM kv_meta"),
            "O'Neil's repository|-3|~COY-Y-13CO;||NULL")
      << "empty texts are written as empty literals, the wizard set key not at all";
  {
    auto rows = Table()->GetAll();
    ASSERT_FALSE(rows->IsEmpty());
    EXPECT_EQ(Rdbms::ToWString(rows->Current().meta_type_desc), L"Teradata");
    EXPECT_EQ(rows->Current().meta_icon_set.Value(), -3);
  }
  // The token's number packs the last two values as third * 12 + fourth, so 13 is read as 1 and 1.
  EXPECT_EQ(Table()->GetCoFlags(), (CoFlags{true, true, 1, 1}));

  // Written the same way round: 2 * 12 + 3 = 27.
  Table()->SetCoFlags({true, false, 2, 3});
  EXPECT_EQ(Value("SELECT meta_flags FROM kv_meta"), "~COY-N-27CO;");
  EXPECT_EQ(Table()->GetCoFlags(), (CoFlags{true, false, 2, 3}));
  Table()->SetCoFlags({false, false, 0, 0});
  EXPECT_EQ(Value("SELECT meta_flags FROM kv_meta"), "~CON-N-0CO;");

  VersionSettings settings;
  // The header was inserted with table delete on. Leaving that switch off here shows that switches
  // which are off are written as N too, not skipped.
  settings.tableCreate = settings.scriptDelete = settings.connectSave = settings.templateDelete = true;
  Table()->SetVersionSettings(settings);
  EXPECT_EQ(
      Value("SELECT meta_version_table_create || meta_version_table_delete || meta_version_script_save || "
            "meta_version_script_delete || meta_version_template_delete || meta_version_index_delete FROM kv_meta"),
      "YNNYYN");
  // Comparing the whole settings also covers the switches the query above leaves out, such as
  // connectSave.
  EXPECT_EQ(Table()->GetVersionSettings(), settings);

  // An absent type code or schema leaves its column alone, so T and dw survive the renaming.
  Table()->UpdateNameTypeCodeAndDwSchema(L"renamed", std::nullopt, std::nullopt);
  EXPECT_EQ(Value("SELECT meta_name || meta_type_code || meta_dw_schema FROM kv_meta"), "renamedTdw");
  // The type code is stored in upper case: f becomes F.
  Table()->UpdateNameTypeCodeAndDwSchema(L"it's", L'f', L"dw'2");
  EXPECT_EQ(Value("SELECT meta_name || meta_type_code || meta_dw_schema FROM kv_meta"), "it'sFdw'2");
  Table()->UpdateNameTypeCodeAndDwSchema(L"quoted", L'\'', std::nullopt);
  EXPECT_EQ(Value("SELECT meta_type_code FROM kv_meta"), "'") << "a quote as type code is stored, not spliced";

  // Switching the indicator off stores an empty text and not NULL, since COALESCE would otherwise
  // show the word NULL.
  Table()->SetSatelliteIndicator(false);
  EXPECT_EQ(Value("SELECT COALESCE(meta_satellite_ind, 'NULL') FROM kv_meta"), "");
  Table()->SetSatelliteIndicator(true);
  EXPECT_EQ(Value("SELECT meta_satellite_ind FROM kv_meta"), "A");
}

TEST_F(MetaTableTest, TheCoTokenIsTheLeftmostMatchOfItsExactForm) {
  Table()->Insert(Header(L"repository"));
  // The flags are complete SQL literals with their quotes, so NULL fits in the same list. Text
  // around a token is ignored and the first of two tokens counts. A lower-case y or missing digits
  // give no token, while 000 is a plain zero. The largest number splits as 178956970 * 12 + 7 =
  // 2147483647.
  const struct {
    std::string flags;
    std::optional<CoFlags> expected;
  } cases[] = {
      {"'x~COY-N-24CO;y'", CoFlags{true, false, 2, 0}},
      {"'~CON-Y-13CO;~COY-Y-1CO;'", CoFlags{false, true, 1, 1}},
      {"'~CON-N-000CO;'", CoFlags{false, false, 0, 0}},
      {"'~COY-Y-2147483647CO;'", CoFlags{true, true, 178956970, 7}},
      {"'~COy-N-5CO;'", std::nullopt},
      {"'~COY-N-CO;'", std::nullopt},
      {"''", std::nullopt},
      {"NULL", std::nullopt},
  };
  for (const auto& c : cases) {
    SetColumns("meta_flags = " + c.flags);
    EXPECT_EQ(Table()->GetCoFlags(), c.expected) << c.flags;
  }

  // This token has the right form but its number is one above the largest 32-bit int, so the read
  // throws instead of reporting that there is no token.
  SetColumns("meta_flags = '~COY-N-2147483648CO;'");
  try {
    Table()->GetCoFlags();
    ADD_FAILURE() << "a number above 2147483647 was read";
  } catch (const std::out_of_range& error) {
    EXPECT_STREQ(error.what(), "stoi argument out of range");
  }
}

TEST_F(MetaTableTest, ASwitchIsOnOnlyForASingleYOfEitherCase) {
  Table()->Insert(Header(L"repository"));
  // The columns are assigned in the order in which Switches lists them, so the n-th value here
  // belongs to the n-th expected flag. Only y and Y count as on; YES, yy, an empty text and NULL
  // are all off.
  SetColumns(
      "meta_version_table_create = 'y', meta_version_table_delete = 'YES', meta_version_script_save = 'N', "
      "meta_version_script_delete = NULL, meta_version_proc_compile = 'Y', meta_version_proc_delete = '', "
      "meta_version_connect_save = 'x', meta_version_connect_delete = 'Y', meta_version_template_save = 'n', "
      "meta_version_template_delete = 'yy', meta_version_index_delete = 'Y'");
  EXPECT_EQ(Switches(*Table()->GetVersionSettings()),
            (std::vector<bool>{true, false, false, false, true, false, false, true, false, false, true}));
  EXPECT_TRUE(Table()->GetCoFlags().has_value()) << "a long switch does not stand in the way of the token";
}

TEST_F(MetaTableTest, TwoHeaderRowsAreAnErrorOfTheMetadata) {
  Table()->Insert(Header(L"first"));
  Table()->Insert(Header(L"second"));
  // Both readers need the header to be unique, so both must throw the same error text.
  for (const auto& read : {std::function<void()>([&] { Table()->GetCoFlags(); }),
                           std::function<void()>([&] { Table()->GetVersionSettings(); })}) {
    try {
      read();
      ADD_FAILURE() << "two header rows were read as one";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), kMoreThanOneRowText);
    }
  }
  // Listing does not check the number of rows: one step past the first row, the second is still
  // there.
  auto rows = Table()->GetAll();
  rows->MoveNext();
  EXPECT_FALSE(rows->IsEnd()) << "the rows themselves are listed";
}

}  // namespace
}  // namespace Kelvarin::Dao
