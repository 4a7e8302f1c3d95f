// Fixed mappings of the Rdbms layer: parameter SQL types and repository types from product texts.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "rdbms/CTypeToSqlType.h"
#include "rdbms/Connection.h"
#include "rdbms/MetadataRepository.h"

namespace Kelvarin::Rdbms {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(CTypeToSqlTypeTest, MapsTheCTypesOfParameters) {
  EXPECT_EQ(CTypeToSqlType(SQL_C_WCHAR), SQL_WVARCHAR);
  EXPECT_EQ(CTypeToSqlType(SQL_C_CHAR), SQL_VARCHAR);
  EXPECT_EQ(CTypeToSqlType(SQL_C_SLONG), SQL_INTEGER);
  // SQL_C_TIMESTAMP and SQL_C_TYPE_TIMESTAMP are different codes in ODBC, so each needs its own
  // mapping to the one SQL type.
  EXPECT_EQ(CTypeToSqlType(SQL_C_TIMESTAMP), SQL_TYPE_TIMESTAMP);
  EXPECT_EQ(CTypeToSqlType(SQL_C_TYPE_TIMESTAMP), SQL_TYPE_TIMESTAMP);
  EXPECT_EQ(CTypeToSqlType(SQL_C_UBIGINT), SQL_BIGINT);
  EXPECT_EQ(CTypeToSqlType(SQL_C_INTERVAL_DAY_TO_SECOND), SQL_INTERVAL_DAY_TO_SECOND);
  EXPECT_EQ(CTypeToSqlType(SQL_C_GUID), SQL_GUID);
  // The catch checks the wording as well as the type. ADD_FAILURE records the failure when the
  // call returns normally, since no handler would run then.
  try {
    CTypeToSqlType(SQL_C_DEFAULT);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Unexpected SQL_C_XXX datatype used");
  }
}

TEST(DetectDatabaseTypesTest, TellsRepositoryTypesFromDbmsAndDriverTexts) {
  EXPECT_THAT(DetectDatabaseTypes(L"Teradata 17.20", L"tdata.so 17.20"), ElementsAre(4));
  EXPECT_THAT(DetectDatabaseTypes(L"SQL Server 16.00", L"sqlsrv.so 18"), ElementsAre(2));
  EXPECT_THAT(DetectDatabaseTypes(L"DB2/LINUXX8664 11.5", L"libdb2.so 11"), ElementsAre(3));
  // The DBMS text names no known product here, so the 3 has to come from the driver text: either
  // text can decide the type.
  EXPECT_THAT(DetectDatabaseTypes(L"Some DBMS 4.50", L"IBM driver 4.50"), ElementsAre(3));
  EXPECT_THAT(DetectDatabaseTypes(L"Oracle 19c", L"ora.so 19"), ElementsAre(5));
  // A text that names two products yields both types. ElementsAre also fixes their order, 5 before
  // 4, so the result is not sorted by number.
  EXPECT_THAT(DetectDatabaseTypes(L"Oracle on Teradata", L""), ElementsAre(5, 4));
  EXPECT_THAT(DetectDatabaseTypes(L"SQLite 3.40", L"sqlite3odbc.so 0.9998"), IsEmpty());
  EXPECT_THAT(DetectDatabaseTypes(L"teradata", L""), IsEmpty());  // the tests are case-sensitive
}

TEST(MetadataRepositoryTest, HoldsTheSettingsItWasGiven) {
  MetadataRepository repository(5, L"dsn", L"user", L"password", L"kvrepo.", L"kvrepo.", L"", DsnArchitecture::Bits32,
                                10);
  EXPECT_EQ(repository.GetRepositoryType(), 5);
  EXPECT_EQ(repository.GetDataSourceName(), L"dsn");
  EXPECT_EQ(repository.GetUserName(), L"user");
  EXPECT_EQ(repository.GetPassword(), L"password");
  EXPECT_EQ(repository.GetTableQualifier(), L"kvrepo.");
  EXPECT_EQ(repository.GetSecondTableQualifier(), L"kvrepo.");
  EXPECT_EQ(repository.GetStatementTerminator(), L"");
  EXPECT_EQ(repository.GetDsnArchitecture(), DsnArchitecture::Bits32);
  EXPECT_FALSE(repository.GetEnvironment()->IsPoolExhausted());

  // Type 5 was kept above, but 7 reads back as 0: the constructor replaces a type it does not
  // accept instead of throwing.
  EXPECT_EQ(MetadataRepository(7, L"", L"", L"", L"", L"", L";", DsnArchitecture::Bits64, 10).GetRepositoryType(), 0);
  // The last argument limits the environment's pool. With 0 it is exhausted before anything is
  // taken from it, while with 10 it starts with room.
  EXPECT_TRUE(MetadataRepository(4, L"", L"", L"", L"", L"", L";", DsnArchitecture::Bits64, 0)
                  .GetEnvironment()
                  ->IsPoolExhausted());
}

}  // namespace
}  // namespace Kelvarin::Rdbms
