// The parameters table, one class for every repository, through the factory against the Teradata
// test data source.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dao/Settings/DwParameterTable.h"
#include "rdbms/CompoundDataType.h"
#include "tests/dao/RepositoryDaoTest.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Testing::TdLiteRepositoryTest;

using DwParameterTableTest = TdLiteRepositoryTest;

// Follows parameters through insert, read, update, rename and delete, with a trace callback
// collecting the SQL sent and plain queries showing what is stored. A missing optional leaves its
// column out of the statement, which makes it different from an empty string, and names are
// matched in any case. The steps build on one another, so a change to an early row affects the
// expectations further down.
TEST_F(DwParameterTableTest, WritesOnlyTheValuesGivenAndFindsParametersByNameInAnyCase) {
  auto statement = Factory().NewActiveStatement();
  std::vector<std::wstring> sent;
  statement->SetTraceCallback([&sent](const std::wstring& sql) { sent.push_back(sql); });
  auto table = Factory().CreateDwParameterTable(statement);
  table->Insert(L"O'Hara_Date", L"2024-01-01", L"Ann's date");
  table->Insert(L"Load_Date", std::nullopt, L"only comments");
  table->Insert(L"Empty", L"", std::nullopt);
  table->Insert(L"Bare", std::nullopt, std::nullopt);
  // The second insert gave no value, so dw_parameter_value is absent from the column list and the
  // row gets NULL there. The parameter named Empty, given an empty string, stores that string
  // instead.
  EXPECT_EQ(sent[1],
            L"INSERT INTO kvrepo.dw_parameter\n(dw_parameter_name, dw_parameter_comments)\nVALUES\n"
            L"('Load_Date', 'only comments');");
  EXPECT_THAT(Rows("SELECT dw_parameter_name, dw_parameter_value, dw_parameter_comments FROM dw_parameter "
                   "ORDER BY dw_parameter_name"),
              ElementsAre("Bare|NULL|NULL", "Empty||NULL", "Load_Date|NULL|only comments",
                          "O'Hara_Date|2024-01-01|Ann's date"));

  std::vector<std::wstring> names;
  for (auto rows = table->GetAll(); !rows->IsEnd(); rows->MoveNext())
    names.push_back(Rdbms::ToWString(rows->Current().name));
  EXPECT_THAT(names, ElementsAre(L"Bare", L"Empty", L"Load_Date", L"O'Hara_Date"));
  EXPECT_EQ(Rdbms::ToWString(table->GetByName(L"LOAD_DATE")->Current().comments), L"only comments");
  EXPECT_TRUE(table->GetByName(L"Nobody")->IsEmpty());

  sent.clear();
  // With neither value nor comments there is nothing to set, and no statement is sent.
  table->Update(L"load_date", std::nullopt, std::nullopt);
  EXPECT_THAT(sent, IsEmpty());
  // Only the value is given, so the comments written by the insert must survive, as the query
  // below shows.
  table->Update(L"LOAD_DATE", L"it's set", std::nullopt);
  table->Update(L"o'hara_DATE", L"v2", L"c2");
  EXPECT_EQ(sent.back(),
            L"UPDATE kvrepo.dw_parameter SET\ndw_parameter_value = 'v2', dw_parameter_comments = 'c2'\n"
            L"WHERE UPPER(dw_parameter_name) = UPPER('o''hara_DATE');");
  table->Update(L"Nobody", L"x", L"y");
  EXPECT_THAT(Rows("SELECT dw_parameter_name, dw_parameter_value, dw_parameter_comments FROM dw_parameter "
                   "WHERE dw_parameter_name IN ('Load_Date', 'O''Hara_Date') ORDER BY dw_parameter_name"),
              ElementsAre("Load_Date|it's set|only comments", "O'Hara_Date|v2|c2"));

  // The old name is found in any case, while the new one is stored exactly as given, quote
  // included.
  table->Rename(L"O'HARA_date", L"McKay's_Date");
  table->Delete(L"EMPTY");
  // Deleting an unknown name changes nothing and raises no error, just like the update of one
  // above.
  table->Delete(L"Nobody");
  EXPECT_THAT(Rows("SELECT dw_parameter_name FROM dw_parameter ORDER BY dw_parameter_name"),
              ElementsAre("Bare", "Load_Date", "McKay's_Date"));
}

}  // namespace
}  // namespace Kelvarin::Dao
