// The extended storage attributes and the process-wide Hadoop connector names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "metacom/HadoopConnectorNames.h"
#include "metacom/TableStorageInfo.h"

namespace Kelvarin {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

TEST(ExtendedStorageAttributes, ItemsDependOnTheirFlags) {
  ExtendedStorageAttributes a;
  // The number before a value is its length in characters, which is why the next item can follow
  // without a separator: "5;/data" ends right before KvClust. Table properties pair a name and a
  // value by their number; the third has a value but no name and is left out.
  ParseExtendedStorageAttributes(L"KvExternal~;KvExtLocn~=5;/dataKvClust~;KvClustBuck~=8;KvSkewVal~=3;a,bKvNonNative~;"
                                 L"KvTPN1~=1;aKvTPV1~=1;1KvTPN2~=1;bKvTPV2~=1;2KvTPV3~=1;3KvStoreForm~=3;ORC",
                                 a);
  EXPECT_TRUE(a.external);
  EXPECT_EQ(a.externalLocation, L"/data");
  EXPECT_TRUE(a.clustered);
  EXPECT_EQ(a.bucketCount, 8);
  EXPECT_FALSE(a.skewed);
  EXPECT_EQ(a.skewValues, L"") << "read only for a skewed table";
  EXPECT_FALSE(a.native);
  EXPECT_EQ(a.storageFormat, L"ORC");
  EXPECT_THAT(a.tableProperties, ElementsAre(Pair(L"a", L"1"), Pair(L"b", L"2")));

  // The same object is parsed into again, so flags and values of the first text must be reset;
  // native returns to true because its opposite is no longer named.
  ParseExtendedStorageAttributes(L"KvExtLocn~=5;/data", a);
  EXPECT_FALSE(a.external);
  EXPECT_EQ(a.externalLocation, L"") << "a location without the external flag is ignored";
  EXPECT_TRUE(a.native);
}

TEST(HadoopConnectorNames, BothTablesStayTheSameWhenFilledTwice) {
  // The tables are shared by the whole process, so a second fill must not add entries again.
  SetHadoopConnectorNames();
  SetHadoopConnectorNames();
  EXPECT_THAT(HadoopConnectorNames(), ElementsAre(Pair(L"NoConnector", L"No Connector (Native SSH)"),
                                                  Pair(L"Oracle_OLH", L"Oracle Loader for Hadoop"),
                                                  Pair(L"Oracle_OSCH", L"Oracle SQL Connector for HDFS")));
  // The second table is the reverse of the first, from display name to key.
  EXPECT_EQ(HadoopConnectorKeys().size(), 3u);
  EXPECT_EQ(HadoopConnectorKeys().at(L"Oracle Loader for Hadoop"), L"Oracle_OLH");
}

}  // namespace
}  // namespace Kelvarin
