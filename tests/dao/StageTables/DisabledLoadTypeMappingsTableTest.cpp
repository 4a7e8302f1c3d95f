// Disabled load-type mappings: on the Teradata test data source through the factory, and the
// insert texts of the other flavours.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "dao/StageTables/DisabledLoadTypeMappingsTable.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/HolderValues.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using Testing::IntegerHolder;

// Inserts short lists of four-value mappings and checks what reaches kv_table_attributes, where
// they are rows of type 'Y' with negative keys. The fixture tests run real statements on the test
// store and read the table back with their own queries. The last test instead gives the factory of
// each other repository type a recording statement and compares the text it receives. Rows are
// built with all four values set, so a test that needs a null replaces a holder afterwards.
DisabledLoadTypeMappingsTableRow Mapping(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
  DisabledLoadTypeMappingsTableRow row;
  row.ta_val_1 = IntegerHolder(a);
  row.ta_val_2 = IntegerHolder(b);
  row.ta_val_3 = IntegerHolder(c);
  row.ta_val_4 = IntegerHolder(d);
  return row;
}

class DisabledLoadTypeMappingsTableTest : public Testing::TdLiteRepositoryTest {
 protected:
  // Keys fall from -1 downwards, so descending key order gives back the list order. Over no rows
  // group_concat yields null, which becomes the empty string here.
  std::string Stored() const {
    return Value(
               "SELECT group_concat(ta_obj_key || ':' || ta_val_1 || ',' || ta_val_2 || ',' || ta_val_3 || ',' || "
               "ta_val_4, ' ') FROM (SELECT * FROM kv_table_attributes WHERE ta_type = 'Y' ORDER BY ta_obj_key DESC)")
        .value_or("");
  }
};

TEST_F(DisabledLoadTypeMappingsTableTest, MappingsGetTheKeysMinusOneToMinusNInListOrder) {
  auto table = Factory().CreateDisabledLoadTypeMappingsTable(nullptr);
  table->Insert({Mapping(1, 2, 3, 4), Mapping(-5, 0, 7, 8), Mapping(9, 10, 11, 12)});
  EXPECT_EQ(Stored(), "-1:1,2,3,4 -2:-5,0,7,8 -3:9,10,11,12");

  std::vector<int> read;
  for (auto rows = table->GetAll(); !rows->IsEnd(); rows->MoveNext()) read.push_back(rows->Current().ta_val_1.Value());
  // The order in which GetAll returns rows is left open, so the values are sorted before they are
  // compared.
  std::sort(read.begin(), read.end());
  EXPECT_EQ(read, (std::vector<int>{-5, 1, 9}));

  // Rows of the kind that are not negative are neither read nor deleted.
  Seed().AddTableAttributes(0, "Y", {{"ta_val_1", std::int64_t{99}}});
  // The seeded row also has type 'Y', so only its key 0 sets it apart from the mappings. The query
  // below has no type filter and shows everything left in the table.
  table->DeleteAll();
  EXPECT_EQ(Value("SELECT group_concat(ta_obj_key || ':' || ta_val_1) FROM kv_table_attributes"), "0:99");
  EXPECT_TRUE(table->GetAll()->IsEmpty());
}

TEST_F(DisabledLoadTypeMappingsTableTest, AMappingWithANullValueStoresNoneOfTheList) {
  auto table = Factory().CreateDisabledLoadTypeMappingsTable(nullptr);
  std::vector<DisabledLoadTypeMappingsTableRow> mappings{Mapping(1, 2, 3, 4), Mapping(5, 6, 7, 8)};
  // The null sits in the last mapping, so an insert that stored rows one by one before noticing it
  // would leave the first behind.
  mappings.back().ta_val_4 = Rdbms::IntegerDataType();
  EXPECT_THROW(table->Insert(mappings), std::logic_error);
  // An empty list is accepted without an exception and adds no row; the check below covers both
  // inserts.
  table->Insert({});
  EXPECT_EQ(Stored(), "");
}

TEST(DisabledLoadTypeMappingsFlavourTest, EachFlavourWritesTheListWithOneText) {
  struct Case {
    std::int32_t repositoryType;
    std::wstring text;
  };
  const std::wstring into =
      L"kvrepo.kv_table_attributes (ta_type, ta_obj_key, ta_val_1, ta_val_2, ta_val_3, ta_val_4)\n";
  // Keys are written into the text as literals, -1 and then -2. Type 4 needs an INSERT per
  // mapping, but both are joined into one text.
  const std::vector<Case> cases{
      {2, L"INSERT INTO " + into + L"VALUES ('Y', -1, 1, 2, 3, 4),\n\t('Y', -2, -5, 6, 7, 8);"},
      {3, L"INSERT INTO " + into +
              L"SELECT 'Y', -1, 1, 2, 3, 4 FROM SYSIBM.SYSDUMMY1 UNION ALL\n"
              L"SELECT 'Y', -2, -5, 6, 7, 8 FROM SYSIBM.SYSDUMMY1;"},
      {4, L"INSERT INTO " + into + L"VALUES ('Y', -1, 1, 2, 3, 4)\n;INSERT INTO " + into +
              L"VALUES ('Y', -2, -5, 6, 7, 8)\n;"},
      {5, L"INSERT ALL\nINTO " + into + L"VALUES ('Y', -1, 1, 2, 3, 4)\nINTO " + into +
              L"VALUES ('Y', -2, -5, 6, 7, 8)\nSELECT 1 FROM DUAL"},
  };
  for (const Case& c : cases) {
    const auto factory = Testing::FactoryOfRepositoryType(c.repositoryType);
    auto statement = std::make_shared<Testing::RecordingStatement>();
    auto table = factory->CreateDisabledLoadTypeMappingsTable(statement);
    table->Insert({Mapping(1, 2, 3, 4), Mapping(-5, 6, 7, 8)});
    // The assertion ends the test when no text was recorded, before the next line indexes the
    // first one.
    ASSERT_EQ(statement->Texts().size(), 1u) << c.repositoryType;
    EXPECT_EQ(statement->Texts()[0], c.text) << c.repositoryType;

    // An insert that reports it stored nothing is a failure.
    statement->AnswerNext(Testing::ScriptedAnswer{.rows = {}, .rowCount = 1, .result = Rdbms::StatementResult::NoData});
    // The scripted answer pairs a row count of 1 with NoData, so the exception must come from the
    // result and not from the count.
    EXPECT_THROW(table->Insert({Mapping(1, 2, 3, 4)}), std::runtime_error) << c.repositoryType;
  }
}

}  // namespace
}  // namespace Kelvarin::Dao
