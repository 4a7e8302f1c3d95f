// Object and column attribute documents and the version copies of the object documents through
// the factory against the Teradata test data source.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dao/Objects/ColumnAttributesTable.h"
#include "dao/Objects/ObjectAttributesTable.h"
#include "rdbms/CompoundDataType.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using Testing::TdLiteRepositoryTest;

using AttributeDocumentsTest = TdLiteRepositoryTest;

// Runs the read and passes only if it throws a std::runtime_error with exactly the text for more
// than one row. Any other exception type is not caught here and fails the calling test.
void ExpectMoreRowsError(const std::function<void()>& read) {
  try {
    read();
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), kMoreThanOneRowText);
  }
}

TEST_F(AttributeDocumentsTest, ObjectDocumentsAreStoredUnchangedAndFoundByTypeWithoutRegardToCase) {
  Rdbms::PooledStatementLease record;  // builds on the record's statement: here none, so a new one
  auto documents = Factory().CreateObjectAttributesTable(record);
  // Creating the table must not put its new statement into the caller's lease.
  EXPECT_EQ(record.GetStatement(), nullptr);
  // The document mixes double and single quotes, so a quoting error would change it or break the
  // INSERT.
  const std::wstring json = L"{\"name\": \"O'Neil\", \"note\": \"it's\"}";
  documents->Insert(7, L"Connection'Properties", json);
  documents->Insert(3, L"Other", L"");
  documents->Insert(7, L"Other", L"{}");
  EXPECT_THAT(
      Rows("SELECT oat_obj_key, oat_att_type, oat_att_values_json FROM kv_object_attributes"),
      ElementsAre("7|Connection'Properties|{\"name\": \"O'Neil\", \"note\": \"it's\"}", "3|Other|", "7|Other|{}"));

  // The documents went in under the keys 7, 3, 7 and come out as 3, 7, 7, so GetAll sorts by
  // object key.
  std::vector<std::int32_t> keys;
  for (auto rows = documents->GetAll(); !rows->IsEnd(); rows->MoveNext())
    keys.push_back(rows->Current().objKey.Value());
  EXPECT_THAT(keys, ElementsAre(3, 7, 7));
  std::optional<ObjectAttributesTableRow> found = documents->GetByObjectKeyAndType(7, L"CONNECTION'PROPERTIES");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(Rdbms::ToWString(found->attValuesJson), json);
  // The type "Other" exists for objects 3 and 7, so finding nothing for 8 shows that the key
  // counts as well as the type.
  EXPECT_FALSE(documents->GetByObjectKeyAndType(8, L"Other").has_value());

  documents->Update(7, L"Connection'Properties", L"{\"a\": \"b'\"}");
  documents->Update(9, L"Other", L"x");  // no such document: nothing changes
  // Delete needs both key and type to match: the "Other" document of object 7 stays.
  documents->Delete(3, L"Other");
  EXPECT_THAT(Rows("SELECT oat_obj_key, oat_att_type, oat_att_values_json FROM kv_object_attributes"),
              ElementsAre("7|Connection'Properties|{\"a\": \"b'\"}", "7|Other|{}"));

  // Insert does not refuse a type that differs only in case. The lookup then matches both "Other"
  // and "OTHER" and raises an error instead of picking one.
  documents->Insert(7, L"OTHER", L"[]");
  ExpectMoreRowsError([&] { documents->GetByObjectKeyAndType(7, L"other"); });
}

TEST_F(AttributeDocumentsTest, ColumnDocumentsAreKeptPerObjectColumnAndType) {
  auto documents = Factory().CreateColumnAttributesTable(nullptr);
  // The three documents share a type and differ in one key at a time: (7, 1) against (7, 2) in the
  // column, (7, 1) against (6, 1) in the object. A lookup that ignored either key would match two
  // rows and throw.
  documents->Insert(7, 1, L"Format's", L"{\"mask\": \"'9'\"}");
  documents->Insert(7, 2, L"Format's", L"{}");
  documents->Insert(6, 1, L"Format's", L"{}");
  std::optional<ColumnAttributesTableRow> found = documents->GetByColumnKeyAndType(7, 1, L"format's");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(Rdbms::ToWString(found->attValuesJson), L"{\"mask\": \"'9'\"}");
  EXPECT_EQ(found->colKey.Value(), 1);

  // Only column 2 of object 7 may change, so the document of column 1 must read back as it was
  // inserted.
  documents->Update(7, 2, L"Format's", L"{\"b\": \"'\"}");
  documents->Delete(6, 1, L"Format's");
  EXPECT_THAT(Rows("SELECT ca_obj_key, ca_col_key, ca_att_values_json FROM kv_column_attributes ORDER BY ca_col_key"),
              ElementsAre("7|1|{\"mask\": \"'9'\"}", "7|2|{\"b\": \"'\"}"));
  std::vector<std::int32_t> columns;
  for (auto rows = documents->GetAll(); !rows->IsEnd(); rows->MoveNext())
    columns.push_back(rows->Current().colKey.Value());
  // Two documents are left after the delete. Only their number is checked, not their order.
  EXPECT_EQ(columns.size(), 2u);

  // A second document for the same object and column whose type differs only in case makes the
  // lookup ambiguous.
  documents->Insert(7, 1, L"FORMAT'S", L"{}");
  ExpectMoreRowsError([&] { documents->GetByColumnKeyAndType(7, 1, L"Format's"); });
}

TEST_F(AttributeDocumentsTest, AQuoteInAVersionCopysTypeAndDocumentIsStoredIntact) {
  auto copies = Factory().CreateObjectAttributesVTable(nullptr);
  // Two versions of the same document, so that the calls below have more than one row to act on.
  for (int version : {1, 2}) {
    Seed().Insert("kv_object_attributes_v", {{"oat_version_no", std::int64_t{version}},
                                             {"oat_obj_key", std::int64_t{7}},
                                             {"oat_att_type", std::string("Type's")},
                                             {"oat_att_values_json", std::string("{}")}});
  }
  // This row has another type and no document. It must keep version 1 and its null through the
  // update, and it must outlast the delete.
  Seed().Insert(
      "kv_object_attributes_v",
      {{"oat_version_no", std::int64_t{1}}, {"oat_obj_key", std::int64_t{7}}, {"oat_att_type", std::string("Other")}});

  std::vector<std::int32_t> versions;
  for (auto rows = copies->GetByObjectKeyAndType(7, L"Type's"); !rows->IsEnd(); rows->MoveNext()) {
    versions.push_back(rows->Current().versionNo.Value());
  }
  EXPECT_THAT(versions, ElementsAre(1, 2));

  // The second argument is the version number to write, not a filter: the copies with versions 1
  // and 2 both become 5. The document contains a quote, a bracket and SQL words, and all of it has
  // to come back as plain text.
  EXPECT_TRUE(copies->Update(7, 5, L"Type's", L"{\"x\": \"'); DELETE FROM kv_obj_object; --\"}"));
  EXPECT_THAT(Rows("SELECT oat_version_no, oat_att_type, oat_att_values_json FROM kv_object_attributes_v "
                   "ORDER BY oat_att_type DESC"),
              ElementsAre("5|Type's|{\"x\": \"'); DELETE FROM kv_obj_object; --\"}",
                          "5|Type's|{\"x\": \"'); DELETE FROM kv_obj_object; --\"}", "1|Other|NULL"));
  // False tells the caller that no row matched, here because object 8 has no copies.
  EXPECT_FALSE(copies->Update(8, 5, L"Type's", L"{}"));
  EXPECT_TRUE(copies->Delete(7, L"Type's"));
  // The first delete removed both copies at once, so the same call now finds nothing and returns
  // false.
  EXPECT_FALSE(copies->Delete(7, L"Type's"));
  EXPECT_THAT(Rows("SELECT oat_att_type FROM kv_object_attributes_v"), ElementsAre("Other"));
}

TEST(ObjectAttributesVTableTextTest, TheTypeAndDocumentAreQuotedAndTheResultsFollowTheRepository) {
  auto statement = std::make_shared<Testing::RecordingStatement>();
  auto factory = Testing::FactoryOfRepositoryType(Testing::kSqlServer);  // the table refers to its settings
  auto copies = factory->CreateObjectAttributesVTable(statement);
  // Each scripted answer serves one request. NoData makes Update and the first Delete return
  // false, while the second Delete gets no script and returns true.
  statement->AnswerNext(Testing::ScriptedAnswer{.result = Rdbms::StatementResult::NoData});
  EXPECT_FALSE(copies->Update(7, 5, L"T'", L"{'}"));
  statement->AnswerNext(Testing::ScriptedAnswer{.result = Rdbms::StatementResult::NoData});
  EXPECT_FALSE(copies->Delete(7, L"T'"));
  EXPECT_TRUE(copies->Delete(7, L"T'"));
  // The text is compared to the character, runs of blanks included. Quotes are doubled inside the
  // literals, so {'} becomes '{''}' and T' becomes 'T'''.
  EXPECT_THAT(statement->Texts()[0],
              ::testing::StrEq(L"UPDATE kvrepo.kv_object_attributes_v SET     oat_version_no = 5,"
                               L"     oat_att_values_json = '{''}' WHERE oat_obj_key = 7 AND "
                               L"oat_att_type = 'T''' ;"));
  EXPECT_EQ(statement->Texts()[1],
            L"DELETE FROM kvrepo.kv_object_attributes_v WHERE oat_obj_key = 7 AND oat_att_type = 'T''' ;");
}

}  // namespace
}  // namespace Kelvarin::Dao
