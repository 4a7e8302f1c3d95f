// Each row of the object catalogue maps its table's columns in the table's order; the generic
// records name only columns that each kind's tables have; and the factory makes these classes by
// their own rules.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "metacom/ObjectTypeTables.h"
#include "dao/Objects/ApplicationObjectTable.h"
#include "dao/Objects/ColumnAttributesTable.h"
#include "dao/Objects/ObjCheckoutTable.h"
#include "dao/Objects/ObjColumnsTable.h"
#include "dao/Objects/ObjGroupTable.h"
#include "dao/Objects/ObjIndexColTable.h"
#include "dao/Objects/ObjObjectTable.h"
#include "dao/Objects/ObjProMapTable.h"
#include "dao/Objects/ObjProjectTable.h"
#include "dao/Objects/ObjTableTable.h"
#include "dao/Objects/ObjTypeTable.h"
#include "dao/Objects/ObjVersionsTable.h"
#include "dao/Objects/ObjectAttributesTable.h"
#include "dao/Objects/ProGroMapTable.h"
#include "testing/repository/RepositorySchema.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using Testing::ColumnMapNames;
using Testing::TableColumnNames;

// Each comparison takes the two name lists whole, so a column that is missing, extra or merely out
// of place fails its line. A change to a table's definition therefore has to be made in the row's
// column map at the same position.
TEST(ObjectsLayoutTest, RowsMapTheirTablesColumnsInOrder) {
  EXPECT_EQ(ColumnMapNames<ObjObjectTableRow>(), TableColumnNames("kv_obj_object"));
  EXPECT_EQ(ColumnMapNames<ObjTypeTableRow>(), TableColumnNames("kv_obj_type"));
  EXPECT_EQ(ColumnMapNames<ObjProMapTableRow>(), TableColumnNames("kv_obj_pro_map"));
  EXPECT_EQ(ColumnMapNames<ObjCheckoutTableRow>(), TableColumnNames("kv_obj_checkout"));
  EXPECT_EQ(ColumnMapNames<ObjVersionsTableRow>(), TableColumnNames("kv_obj_versions"));
  EXPECT_EQ(ColumnMapNames<ObjGroupTableRow>(), TableColumnNames("kv_obj_group"));
  EXPECT_EQ(ColumnMapNames<ProGroMapTableRow>(), TableColumnNames("kv_pro_gro_map"));
  EXPECT_EQ(ColumnMapNames<ObjectAttributesTableRow>(), TableColumnNames("kv_object_attributes"));
  EXPECT_EQ(ColumnMapNames<ObjectAttributesVTableRow>(), TableColumnNames("kv_object_attributes_v"));
  EXPECT_EQ(ColumnMapNames<ColumnAttributesTableRow>(), TableColumnNames("kv_column_attributes"));
  EXPECT_EQ(ColumnMapNames<ApplicationObjectTableRow>(), TableColumnNames("kv_app_obj"));
  // The project row maps one column fewer than its table has, so the expected list is cut before
  // comparing. pop_back takes whichever name stands last: a column added to the table after
  // op_create_date would be the one dropped here, and the comparison would then fail.
  std::vector<std::string> project = TableColumnNames("kv_obj_project");
  project.pop_back();  // op_create_date is written, not read
  EXPECT_EQ(ColumnMapNames<ObjProjectTableRow>(), project);
}

// Every name a generic record selects for a kind is a column of that kind's table (or of
// kv_obj_object, or a constant that stands for a column the table lacks).
TEST(ObjectsLayoutTest, GenericRecordsNameOnlyColumnsOfEachKindsTables) {
  // ASSERT_NE returns from this lambda and not from the test, which is why the lambda has to
  // return void. A table name that the repository schema lacks ends the check of that table alone,
  // and the loop below goes on.
  auto check = [](const std::wstring& table, const ColumnBindings& columns) {
    const Testing::Repository::TableDefinition* definition =
        Testing::Repository::FindRepositoryTable(Platform::ToUtf8(table));
    ASSERT_NE(definition, nullptr) << Platform::ToUtf8(table);
    for (const ColumnBinding& column : columns) {
      const std::string name = Platform::ToUtf8(column.name);
      // Three sorts of name are passed over: the constant 0, the null text constant and names of
      // the object table. rfind with position 0 can match only at the start of the string, so it
      // works as a prefix test: oo_name is skipped, while a name with oo_ further in is still
      // looked up.
      if (name == "0" || column.name == kNullTextColumn || name.rfind("oo_", 0) == 0) continue;
      EXPECT_TRUE(definition->HasColumn(name)) << name << " in " << Platform::ToUtf8(table);
    }
  };
  // One pair of row classes serves all these type keys. The table name and the column prefix are
  // looked up for the type at run time, so the same bindings yield other names for each type and
  // must be held against that type's own table. A new type key that uses the generic records
  // belongs in this list.
  for (std::int32_t type : {5, 6, 7, 8, 9, 13, 21, 26, 27}) {
    const TableNameAndColumnPrefix columnTable = GetMetaColTableNameAndColumnPrefix(type);
    const TableNameAndColumnPrefix recordTable = GetMetaTabTableNameAndColumnPrefix(type);
    // The rows are never filled; they serve only to hand out the column names for a prefix.
    ObjColumnsTableRow column;
    ObjTableTableRow record;
    check(columnTable.tableName, column.GetColumnBindings(columnTable.columnPrefix));
    check(recordTable.tableName, record.GetColumnBindings(recordTable.columnPrefix));
  }
}

// The order of the checks inside the factory is what this test pins: repository type 0 and the
// lack of a connection are both grounds for refusal, and the text of the error tells which one was
// met first.
TEST(ObjectsFactoryTest, AnUnsupportedRepositoryTypeIsRefusedByTheFlavouredPairsOnly) {
  auto factory = Testing::FactoryOfRepositoryType(0);  // no active connection either
  // Turns the outcome of a creation into text: the message of the error, or "made" when nothing
  // was thrown. Only std::runtime_error and its subclasses are caught, so an exception of another
  // kind leaves the lambda and fails the test.
  auto refusal = [](const std::function<void()>& create) {
    try {
      create();
    } catch (const std::runtime_error& error) {
      return std::string(error.what());
    }
    return std::string("made");
  };
  const std::string unsupported = kUnsupportedRepositoryTypeText;
  // Neither a statement nor a connection is at hand here, yet the error is about the type. So
  // these creations look at the repository type before they try to get a statement.
  for (const auto& create : std::vector<std::function<void()>>{
           [&] { factory->CreateObjObjectTable(nullptr); }, [&] { factory->CreateObjColumnsTable(nullptr); },
           [&] { factory->CreateObjVersionsTable(nullptr); }, [&] { factory->CreateObjectAttributesTable(nullptr); },
           [&] { factory->CreateColumnAttributesTable(nullptr); }, [&] { factory->CreateObjGroupTable(nullptr); },
           [&] { factory->CreateObjProjectTable(nullptr); }, [&] { factory->CreateObjIndexColTable(nullptr); }}) {
    EXPECT_EQ(refusal(create), unsupported);
  }
  // The application objects settle their statement first: without a connection that fails first.
  EXPECT_EQ(refusal([&] { factory->CreateApplicationObjectTable(nullptr); }),
            "Unable to retrieve an active connection");
  // The others need only a statement.
  auto statement = std::make_shared<Testing::RecordingStatement>();
  // Type 0 does not stop these six: once a statement is passed in, no connection is needed and the
  // table is made.
  for (const auto& create : std::vector<std::function<void()>>{
           [&] { factory->CreateObjTypeTable(statement); }, [&] { factory->CreateObjProMapTable(statement); },
           [&] { factory->CreateObjTableTable(statement); }, [&] { factory->CreateObjCheckoutTable(statement); },
           [&] { factory->CreateObjectAttributesVTable(statement); },
           [&] { factory->CreateProGroMapTable(statement); }}) {
    EXPECT_EQ(refusal(create), "made");
  }
  // The same call with a statement gets past the connection step and is now refused for its type.
  // With the null call above this fixes the order for application objects: statement first, type
  // second.
  EXPECT_EQ(refusal([&] { factory->CreateApplicationObjectTable(statement); }), unsupported);
}

}  // namespace
}  // namespace Kelvarin::Dao
