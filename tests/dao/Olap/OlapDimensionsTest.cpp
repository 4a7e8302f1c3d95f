// Attributes and hierarchies of OLAP dimensions on the Teradata test data source, through the
// factory: found by their owner's name, and the attribute's source-column keys set by column name.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dao/Olap/OlapDimAttTable.h"
#include "dao/Olap/OlapDimHieTable.h"
#include "rdbms/ExceptionBase.h"
#include "tests/dao/Olap/OlapRepositoryTest.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Seeds OLAP dimensions with attributes, source columns and hierarchies, then checks that the
// lookups pick rows by the names of their owner and that the setters turn a column name into a
// key. Seeding goes through the fixture's helpers, and the classes under test come from the
// factory, so rows written one way are read back the other. Names are compared without regard to
// case throughout, which is why two owners that differ only in case make a lookup fail.
std::vector<std::wstring> AttributeNames(std::shared_ptr<IRowSet<OlapDimAttTableRow>> rows) {
  std::vector<std::wstring> names;
  for (; !rows->IsEnd(); rows->MoveNext()) names.push_back(Rdbms::ToWString(rows->Current().oda_att_name));
  return names;
}

class OlapDimensionsTest : public Testing::OlapRepositoryTest {
 protected:
  // Only owner and name are given, so the attribute's column keys start out as NULL, which the
  // setter test relies on.
  int AddAttribute(int dimension, const std::string& name) {
    return AddRow("kv_olap_dim_att", {{"oda_obj_key", std::int64_t{dimension}}, {"oda_att_name", name}});
  }
  int AddSource(int attribute, const std::string& column) {
    return AddRow("kv_olap_dim_att_src", {{"odas_att_key", std::int64_t{attribute}}, {"odas_column", column}});
  }
  // COALESCE turns an unset key into the text NULL, so a test can tell it from a number. The
  // column name goes into the SQL as it is and must be a plain identifier.
  std::string AttributeColumn(const std::string& column, int attribute) {
    return Value("SELECT COALESCE(" + column +
                 ", 'NULL') FROM kv_olap_dim_att WHERE oda_att_key = " + std::to_string(attribute))
        .value();
  }
};

// Both dimensions own an attribute called Name, so a lookup that ignored the owner would return a
// row too many.
TEST_F(OlapDimensionsTest, AttributesAreFoundByTheirDimension) {
  const int customer = AddDimension("dim_customer", "Customer", "O'Customers");
  const int product = AddDimension("dim_product", "Product", "products");
  AddAttribute(customer, "Name");
  AddAttribute(customer, "O'Region");
  AddAttribute(product, "Name");
  auto attributes = Factory().CreateOlapDimAttTable(nullptr);
  {
    auto rows = attributes->GetByObjectKeyWithObject(customer);
    std::vector<std::wstring> seen;
    for (; !rows->IsEnd(); rows->MoveNext()) {
      const OlapDimAttObjObjectJoinRow& row = rows->Current();
      EXPECT_EQ(row.oda_obj_key.Value(), customer);
      // 24 is the object type that AddDimension gives to the objects it seeds.
      EXPECT_EQ(row.oo_type_key.Value(), 24);
      seen.push_back(Rdbms::ToWString(row.oo_name) + L"." + Rdbms::ToWString(row.oda_att_name));
    }
    EXPECT_THAT(seen, UnorderedElementsAre(L"dim_customer.Name", L"dim_customer.O'Region"));
  }
  EXPECT_TRUE(attributes->GetByObjectKeyWithObject(-1)->IsEmpty());
  EXPECT_THAT(AttributeNames(attributes->GetByObjectNameAndAttName(L"DIM_CUSTOMER", L"o'region")),
              ElementsAre(L"O'Region"));
  // The arguments are dimension name, source table and attribute name, in that order, although the
  // method's name puts the attribute first.
  EXPECT_THAT(AttributeNames(attributes->GetByAttNameAndDimension(L"customer", L"o'customers", L"NAME")),
              ElementsAre(L"Name"));
  EXPECT_THAT(AttributeNames(attributes->GetByObjectNameAndAttName(L"dim_nothing", L"Name")), IsEmpty());
  // Customer and products both exist, but on different dimensions; the two names must belong to
  // the same one.
  EXPECT_THAT(AttributeNames(attributes->GetByAttNameAndDimension(L"Customer", L"products", L"Name")), IsEmpty());
}

TEST_F(OlapDimensionsTest, SourceColumnKeysAreSetByColumnName) {
  const int customer = AddDimension("dim_customer", "Customer", "customers");
  const int name = AddAttribute(customer, "Name");
  const int region = AddAttribute(customer, "Region");
  const int nameSource = AddSource(name, "cust_name");
  const int keySource = AddSource(name, "cust'key");
  // The same column name under another attribute. Were the search not limited to the sources of
  // the attribute being set, cust_name would match two rows and the setters below would fail.
  AddSource(region, "cust_name");
  auto attributes = Factory().CreateOlapDimAttTable(nullptr);

  attributes->SetNameColumn(L"CUST_NAME", name);
  attributes->SetKeyColumn(L"cust'key", name);
  attributes->SetValueColumn(L"cust_name", name);
  // This setter takes a key and looks up no name: the first argument is the attribute to order by,
  // the second the one that is changed.
  attributes->SetOrderByAttribute(region, name);
  EXPECT_EQ(AttributeColumn("oda_name_column_key", name), std::to_string(nameSource));
  EXPECT_EQ(AttributeColumn("oda_key_column_key", name), std::to_string(keySource));
  EXPECT_EQ(AttributeColumn("oda_value_column_key", name), std::to_string(nameSource));
  EXPECT_EQ(AttributeColumn("oda_order_by_att_key", name), std::to_string(region));

  // An unknown column name is no error: it overwrites the key set above with NULL, so a mistyped
  // name clears the column.
  attributes->SetValueColumn(L"no such column", name);
  EXPECT_EQ(AttributeColumn("oda_value_column_key", name), "NULL");
  EXPECT_EQ(AttributeColumn("oda_name_column_key", region), "NULL") << "only the attribute named is changed";

  // CUST_NAME and cust_name now both belong to this attribute and are equal without regard to
  // case. The setter throws, and the key stored earlier stays in place.
  AddSource(name, "CUST_NAME");
  EXPECT_THROW(attributes->SetNameColumn(L"cust_name", name), Rdbms::ExceptionBase) << "two source columns of the name";
  EXPECT_EQ(AttributeColumn("oda_name_column_key", name), std::to_string(nameSource));
}

TEST_F(OlapDimensionsTest, HierarchiesAreFoundByNameWithinTheirDimension) {
  const int customer = AddDimension("dim_customer", "Customer", "customers");
  const int product = AddDimension("dim_product", "Product", "products");
  // Only this hierarchy gets an order. The product dimension has one of the same name, so the 2
  // and the owner's key show which row was found.
  AddRow("kv_olap_dim_hie", {{"odh_obj_key", std::int64_t{customer}},
                             {"odh_hie_name", std::string("O'Calendar")},
                             {"odh_order", std::int64_t{2}}});
  AddRow("kv_olap_dim_hie", {{"odh_obj_key", std::int64_t{customer}}, {"odh_hie_name", std::string("Geography")}});
  AddRow("kv_olap_dim_hie", {{"odh_obj_key", std::int64_t{product}}, {"odh_hie_name", std::string("O'Calendar")}});
  auto hierarchies = Factory().CreateOlapDimHieTable(nullptr);
  {
    auto rows = hierarchies->GetByHieNameAndDimension(L"CUSTOMER", L"Customers", L"o'calendar");
    ASSERT_FALSE(rows->IsEmpty());
    EXPECT_EQ(rows->Current().odh_obj_key.Value(), customer);
    EXPECT_EQ(rows->Current().odh_order.Value(), 2);
    // Stepping once must reach the end, which proves that the other dimension's O'Calendar was not
    // returned too.
    rows->MoveNext();
    EXPECT_TRUE(rows->IsEnd());
  }
  EXPECT_TRUE(hierarchies->GetByHieNameAndDimension(L"Customer", L"customers", L"Time")->IsEmpty());
  EXPECT_TRUE(hierarchies->GetByHieNameAndDimension(L"Nothing", L"customers", L"Geography")->IsEmpty());
}

// The second dimension differs from the first only in case, so the subquery that looks for the
// owner yields two keys where one is allowed.
TEST_F(OlapDimensionsTest, AnOwnerNameThatTwoOwnersShareMakesTheLookupFail) {
  const int customer = AddDimension("dim_customer", "Customer", "customers");
  AddAttribute(customer, "Name");
  AddDimension("DIM_CUSTOMER", "Customer", "CUSTOMERS");
  auto attributes = Factory().CreateOlapDimAttTable(nullptr);
  auto hierarchies = Factory().CreateOlapDimHieTable(nullptr);
  // No hierarchy called Calendar is seeded, yet that lookup must fail too: the error comes from
  // the owner's name and not from the rows sought. Each lookup has its own try, so one that fails
  // to throw doesn't hide the next.
  for (const auto& lookup : std::vector<std::function<void()>>{
           [&] { attributes->GetByObjectNameAndAttName(L"dim_customer", L"Name"); },
           [&] { attributes->GetByAttNameAndDimension(L"Customer", L"customers", L"Name"); },
           [&] { hierarchies->GetByHieNameAndDimension(L"Customer", L"customers", L"Calendar"); },
       }) {
    try {
      lookup();
      ADD_FAILURE() << "one of two owners of the name was taken";
    } catch (const Rdbms::ExceptionBase& error) {
      EXPECT_THAT(error.what(), HasSubstr("More than one value was returned by a subquery."));
    }
  }
}

}  // namespace
}  // namespace Kelvarin::Dao
