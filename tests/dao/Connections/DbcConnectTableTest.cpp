// The connection table, one class for every repository, through the factory against the Teradata
// test data source.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "dao/Connections/DbcConnectTable.h"
#include "platform/Text.h"
#include "rdbms/CompoundDataType.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"
#include "tests/support/WarehouseMarkCases.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Testing::TdLiteRepositoryTest;
using ::testing::UnorderedElementsAre;

// Exercises the connection table from both ends: what its writes leave in the database, and which
// connections its reads pick. Optional columns travel in a structure whose unset members are left
// out of the SQL, and several tests build on that difference between unset and empty. Reads are
// reduced to connection names, which makes the expected picks easy to list. The last test swaps
// the data source for a recording statement and an Oracle factory, to pin the exact text of the
// statements.
std::vector<std::wstring> ConnectionNames(const std::shared_ptr<IRowSet<DbcConnectTableRow>>& rows) {
  std::vector<std::wstring> names;
  for (; !rows->IsEnd(); rows->MoveNext()) names.push_back(Rdbms::ToWString(rows->Current().name));
  return names;
}

// Sets just two members; the rest stay unset, so an insert leaves their columns NULL and an update
// leaves them as they were.
IDbcConnectTable::OptionalColumns TypeAndSet(const std::wstring& type, std::int32_t setKey) {
  IDbcConnectTable::OptionalColumns columns;
  columns.type = type;
  columns.wizardSetKey = setKey;
  return columns;
}

using DbcConnectTableTest = TdLiteRepositoryTest;

TEST_F(DbcConnectTableTest, InsertWritesTheSetColumnsOnlyAndUpdateWithNothingSetRunsNoStatement) {
  auto statement = Factory().NewActiveStatement();
  std::vector<std::wstring> sent;
  // The trace collects each SQL text sent through this statement, which lets the test prove that a
  // call sent nothing. The lambda holds a reference to sent, so sent has to outlive the calls made
  // through the table.
  statement->SetTraceCallback([&sent](const std::wstring& sql) { sent.push_back(sql); });
  auto table = Factory().CreateDbcConnectTable(statement);

  IDbcConnectTable::OptionalColumns all;
  all.type = L"D";
  all.odbcSource = L"O'Hara DSN";
  all.extractPwd = L"";  // an empty text is a value
  all.doc1 = L"first";
  all.doc16 = L"last";
  all.wizardSetKey = 7;
  all.dbTypeInd = -1;
  all.authentication = L"kerberos";
  table->Insert(10, L"O'Hara Sales", all);
  table->Insert(11, L"Plain", {});
  // Unset doc2 comes back as NULL, while the empty extractPwd comes back as an empty text between
  // two bars. The -1 shows that a negative number is written as given.
  EXPECT_THAT(Rows("SELECT dc_obj_key, dc_name, dc_type, dc_odbc_source, dc_extract_pwd, dc_doc_1, dc_doc_2, "
                   "dc_doc_16, dc_wizard_set_key, dc_db_type_ind, dc_authentication FROM kv_dbc_connect "
                   "ORDER BY dc_obj_key"),
              ElementsAre("10|O'Hara Sales|D|O'Hara DSN||first|NULL|last|7|-1|kerberos",
                          "11|Plain|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL"));
  // Index 1 is the second insert, so creating the table must not send a statement of its own. With
  // nothing optional set, the column list shrinks to key and name.
  EXPECT_EQ(sent[1], L"INSERT INTO kvrepo.kv_dbc_connect (dc_obj_key, dc_name) VALUES (11, 'Plain');");

  sent.clear();
  // An UPDATE with an empty SET list would not be valid SQL, so with no member set the call has to
  // end before sending.
  table->Update(10, {});
  EXPECT_THAT(sent, IsEmpty());

  IDbcConnectTable::OptionalColumns change;
  // An empty text and a 0 both count as set: they overwrite O'Hara DSN and 7, while type and doc1,
  // left unset, keep D and first.
  change.odbcSource = L"";
  change.wizardSetKey = 0;
  change.doc2 = L"Ann's notes";
  table->Update(10, change);
  table->Update(99, change);  // no such connection: nothing happens
  EXPECT_THAT(Rows("SELECT dc_type, dc_odbc_source, dc_doc_1, dc_doc_2, dc_wizard_set_key FROM kv_dbc_connect "
                   "WHERE dc_obj_key = 10"),
              ElementsAre("D||first|Ann's notes|0"));
  EXPECT_EQ(Count("kv_dbc_connect"), 2);
}

TEST_F(DbcConnectTableTest, ReadsByKeyNameTypesRuleSetAndTheDataWarehouseMarker) {
  auto table = Factory().CreateDbcConnectTable(nullptr);
  IDbcConnectTable::OptionalColumns warehouse = TypeAndSet(L"D", 5);
  warehouse.attributes = L"Port=1025;DataWarehouse;";
  warehouse.dbTypeInd = 4;
  table->Insert(1, L"O'Hara Warehouse", warehouse);
  IDbcConnectTable::OptionalColumns files = TypeAndSet(L"W", 5);
  files.attributes = L"NotDataWarehouse;";  // not the marker: the end of a longer word
  files.dbTypeInd = 4;
  table->Insert(2, L"Files", files);
  IDbcConnectTable::OptionalColumns odbc = TypeAndSet(L"O", 6);
  odbc.attributes = L"DataWarehouse;";
  odbc.dbTypeInd = 2;
  table->Insert(3, L"Billing", odbc);

  EXPECT_THAT(ConnectionNames(table->GetAll()), UnorderedElementsAre(L"O'Hara Warehouse", L"Files", L"Billing"));
  EXPECT_THAT(ConnectionNames(table->GetByKey(2)), ElementsAre(L"Files"));
  EXPECT_TRUE(table->GetByKey(99)->IsEmpty());
  EXPECT_THAT(ConnectionNames(table->GetByName(L"o'HARA warehouse")), ElementsAre(L"O'Hara Warehouse"));
  EXPECT_THAT(ConnectionNames(table->GetByTypes({L"O", L"D"})), UnorderedElementsAre(L"O'Hara Warehouse", L"Billing"));
  EXPECT_TRUE(table->GetByTypes({})->IsEnd());
  // W is given twice, yet Files is expected once. The result is sorted by name, not by the order
  // of the types.
  EXPECT_THAT(ConnectionNames(table->GetByTypesOrderedByName({L"W", L"D", L"O", L"W"})),
              ElementsAre(L"Billing", L"Files", L"O'Hara Warehouse"));
  EXPECT_TRUE(table->GetByTypesOrderedByName({})->IsEmpty());
  EXPECT_THAT(ConnectionNames(table->GetByWizardSetKey(5)), UnorderedElementsAre(L"O'Hara Warehouse", L"Files"));
  EXPECT_EQ(table->CountByWizardSetKey(5), 2);
  EXPECT_EQ(table->CountByWizardSetKey(77), 0);
  EXPECT_THAT(ConnectionNames(table->GetDataWarehouseConnections()),
              UnorderedElementsAre(L"O'Hara Warehouse", L"Billing"));

  // Only database, ODBC and M connections count for the name and database type.
  EXPECT_THAT(ConnectionNames(table->GetByNameAndDbType(L"O'HARA WAREHOUSE", 4)), ElementsAre(L"O'Hara Warehouse"));
  // Files has database type 4 but connection type W, so the type filter drops it. Billing passes
  // that filter as an O connection, but its database type is 2.
  EXPECT_TRUE(table->GetByNameAndDbType(L"files", 4)->IsEmpty());
  EXPECT_TRUE(table->GetByNameAndDbType(L"Billing", 4)->IsEmpty());

  auto rows = table->GetByKey(1);
  const DbcConnectTableRow& row = rows->Current();
  EXPECT_EQ(row.objKey.Value(), 1);
  EXPECT_EQ(Rdbms::ToWString(row.attributes), L"Port=1025;DataWarehouse;");
  EXPECT_EQ(row.wizardSetKey.Value(), 5);
  EXPECT_TRUE(row.docs[0].IsNull());
}

// Every connection marked by an item of its attribute list, in the order read; the others, and a
// list without any, give none.
TEST_F(DbcConnectTableTest, TheWarehouseConnectionsAreThoseMarkedByAnItemOfTheirAttributes) {
  auto table = Factory().CreateDbcConnectTable(nullptr);
  for (const Testing::WarehouseMarkCase& c : Testing::WarehouseMarkCases()) {
    // Each case starts from an empty table, so keys can restart at 1 and no connection of the case
    // before can show up in the result.
    Rows("DELETE FROM kv_dbc_connect");
    std::vector<std::wstring> marked;
    std::int32_t key = 0;
    for (const auto& connection : c.connections) {
      IDbcConnectTable::OptionalColumns columns;
      columns.attributes = Platform::FromUtf8(connection.attributes);
      // The key is raised before it is used, so the first connection is Connection1 with key 1,
      // and the insert below uses the same number.
      const std::wstring name = L"Connection" + std::to_wstring(++key);
      table->Insert(key, name, columns);
      if (connection.marked) marked.push_back(name);
    }
    const auto rows = table->GetDataWarehouseConnections();
    // IsEmpty is asked before ConnectionNames walks the rows to their end. A failure names the
    // case by the attributes of its last connection.
    EXPECT_EQ(rows->IsEmpty(), marked.empty()) << c.connections.back().attributes;
    EXPECT_EQ(ConnectionNames(rows), marked) << c.connections.back().attributes;
  }
}

TEST_F(DbcConnectTableTest, RenamesEveryMatchCopiesVersionsClearsARuleSetAndDeletes) {
  auto table = Factory().CreateDbcConnectTable(nullptr);
  table->Insert(1, L"O'Hara", TypeAndSet(L"D", 5));
  table->Insert(2, L"O'HARA", TypeAndSet(L"O", 5));
  table->Insert(3, L"Other", TypeAndSet(L"O", 6));

  // Names are not unique here: connections 1 and 2 differ only in case, and one rename changes
  // both.
  table->Rename(L"o'hara", L"McKay's");
  EXPECT_THAT(Rows("SELECT dc_name FROM kv_dbc_connect ORDER BY dc_obj_key"),
              ElementsAre("McKay's", "McKay's", "Other"));

  // The version number comes first, then the connection key. Copying key 99, which does not exist,
  // adds no row, so version 5 is absent below.
  table->CopyToVersion(4, 1);
  table->CopyToVersion(5, 99);
  EXPECT_THAT(Rows("SELECT dc_version_no, dc_obj_key, dc_name, dc_type, dc_wizard_set_key FROM kv_dbc_connect_v"),
              ElementsAre("4|1|McKay's|D|5"));

  // The first call clears both connections that use rule set 5. The second finds none left and
  // gives false, and the connection with rule set 6 is untouched.
  EXPECT_TRUE(table->ClearWizardSetKey(5));
  EXPECT_FALSE(table->ClearWizardSetKey(5));
  EXPECT_THAT(Rows("SELECT dc_wizard_set_key FROM kv_dbc_connect ORDER BY dc_obj_key"),
              ElementsAre("NULL", "NULL", "6"));

  table->Delete(2);
  table->Delete(99);
  EXPECT_THAT(Rows("SELECT dc_obj_key FROM kv_dbc_connect ORDER BY dc_obj_key"), ElementsAre("1", "3"));
}

TEST(DbcConnectTableTextTest, ListsAndLayoutAreWrittenAsTheRepositoriesExpectThem) {
  auto statement = std::make_shared<Testing::RecordingStatement>();
  auto factory = Testing::FactoryOfRepositoryType(Testing::kOracle);
  auto table = factory->CreateDbcConnectTable(statement);
  table->Insert(8, L"n", TypeAndSet(L"D", 7));
  table->Update(8, TypeAndSet(L"D", -7));
  // The types are expected sorted and quoted: O and D' go in, and 'D''' comes before 'O' in the
  // list, with the inner quote doubled.
  table->GetByTypes({L"O", L"D'"});
  table->ClearWizardSetKey(3);
  table->GetAll();
  // The texts are compared in the order of the calls above. The two reads are matched by their
  // endings, which spares spelling out the long column list.
  EXPECT_THAT(statement->Texts(),
              ElementsAre(L"INSERT INTO kvrepo.kv_dbc_connect (dc_obj_key, dc_name, \n    dc_type, \n    "
                          L"dc_wizard_set_key) VALUES (8, 'n', \n    'D', \n    7)",
                          L"UPDATE kvrepo.kv_dbc_connect SET\n    dc_type = 'D', \n    dc_wizard_set_key = -7\n"
                          L"WHERE dc_obj_key = 8",
                          ::testing::EndsWith(L"\nFROM kvrepo.kv_dbc_connect\nWHERE dc_type IN ('D''','O')"),
                          L"UPDATE kvrepo.kv_dbc_connect SET     dc_wizard_set_key = NULL WHERE dc_wizard_set_key = 3",
                          ::testing::EndsWith(L", dc_authentication\nFROM kvrepo.kv_dbc_connect\n")));
}

}  // namespace
}  // namespace Kelvarin::Dao
