// The Rdbms layer against real data sources, through the entry points, the dispatcher and the
// driver manager. The suite runs once per data-source description (DataSources.h).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "rdbms/ColumnBinding.h"
#include "odbc_client/ColumnData.h"
#include "odbc_client/KvOdbcDispatcher.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/Connection.h"
#include "rdbms/Environment.h"
#include "rdbms/MetadataRepository.h"
#include "rdbms/ScalarDataType.h"
#include "rdbms/Statement.h"
#include "tests/rdbms/DataSources.h"
#include "tests/support/ExceptionText.h"
#include "tests/support/TempFolder.h"

namespace Kelvarin::Rdbms {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using Testing::DataSourceDescription;

// The row of the probe table with its column map.
struct ProbeRow {
  IntegerDataType id;
  WideTextDataType label;
  TimestampDataType stamp;

  std::vector<ColumnBinding> GetColumnBindings(std::uint64_t labelWidth = 40) {
    return {{L"id", &id, 1, 0}, {L"label", &label, labelWidth, 0}, {L"stamp", &stamp, 1, 0}};
  }
};

// Holders carry no setters: parameter values are written where the driver would read them.
IntegerDataType IntegerParameter(std::int32_t value) {
  IntegerDataType holder;
  std::memcpy(holder.GetDataPointer(), &value, sizeof value);
  *holder.GetIndicatorPointer() = sizeof value;
  return holder;
}

WideTextDataType TextParameter(std::wstring_view text) {
  std::u16string units = Platform::ToSqlWide(text);
  WideTextDataType source;
  source.Allocate(units.size(), 0);
  std::memcpy(source.GetDataPointer(), units.data(), units.size() * sizeof(char16_t));
  *source.GetIndicatorPointer() = static_cast<SQLLEN>(units.size() * sizeof(char16_t));
  return WideTextDataType(source);  // the copy knows its length, which binds as the column size
}

TimestampDataType TimestampParameter(const SQL_TIMESTAMP_STRUCT& value) {
  TimestampDataType holder;
  std::memcpy(holder.GetDataPointer(), &value, sizeof value);
  *holder.GetIndicatorPointer() = sizeof value;
  return holder;
}

bool operator==(const SQL_TIMESTAMP_STRUCT& a, const SQL_TIMESTAMP_STRUCT& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
         a.second == b.second && a.fraction == b.fraction;
}

// A holder whose C type no driver manager accepts, to make a bind fail.
class UnbindableDataType final : public IDataType {
 public:
  void Allocate(std::uint64_t, std::int32_t) override {}
  SQLSMALLINT GetCType() const override { return 9999; }
  SQLLEN GetBufferLength() const override { return sizeof buffer_; }
  SQLPOINTER GetDataPointer() override { return buffer_; }
  SQLLEN* GetIndicatorPointer() override { return &indicator_; }
  SQLULEN GetColumnSize() const override { return 0; }

 private:
  char buffer_[8] = {};
  SQLLEN indicator_ = SQL_NULL_DATA;
};

using ::Kelvarin::Testing::ExceptionText;

class RdbmsDataSourceTest : public ::testing::TestWithParam<DataSourceDescription> {
 protected:
  void SetUp() override {
    settings_ = GetParam().prepare(folder_.Path());
    environment_ = Environment::Create(10);
  }

  std::shared_ptr<IConnection> Connect() {
    return environment_->CreateConnection(settings_.dataSource, settings_.user, settings_.password,
                                          settings_.architecture);
  }
  PooledStatementLease Lease() {
    return environment_->LeasePooledStatement(settings_.dataSource, settings_.user, settings_.password,
                                              settings_.architecture);
  }
  const std::wstring& Table() const { return GetParam().probeTable; }

  void CreateProbeTable(IConnection& connection) { connection.CreateStatement()->Execute(GetParam().createProbeTable); }
  // Inserted through bound parameters, so that no value depends on a data source's literals.
  void InsertProbe(IConnection& connection, std::int32_t id, std::wstring_view label,
                   const SQL_TIMESTAMP_STRUCT& stamp) {
    IntegerDataType idValue = IntegerParameter(id);
    WideTextDataType labelValue = TextParameter(label);
    TimestampDataType stampValue = TimestampParameter(stamp);
    auto statement = connection.CreateStatement();
    statement->BindParameters({{SQL_PARAM_INPUT, std::nullopt, &idValue, 1, 0},
                               {SQL_PARAM_INPUT, std::nullopt, &labelValue, labelValue.GetItemCount(), 0},
                               {SQL_PARAM_INPUT, std::nullopt, &stampValue, 1, 0}});
    EXPECT_EQ(statement->Execute(L"INSERT INTO " + Table() + L" (id, label, stamp) VALUES (?, ?, ?)"),
              StatementResult::Success);
    EXPECT_EQ(statement->RowCount(), 1);
  }

  Testing::TempFolder folder_;
  Testing::ConnectionSettings settings_;
  std::shared_ptr<Environment> environment_;
};

const SQL_TIMESTAMP_STRUCT kLeapDay{2024, 2, 29, 13, 45, 10, 0};

TEST_P(RdbmsDataSourceTest, ColumnMapBindsAndFetchesIntegerWideTextAndTimestampAndReadsNullAsNull) {
  auto connection = Connect();
  CreateProbeTable(*connection);
  const std::wstring label = L"Grüße aus 東京 𝄞";
  InsertProbe(*connection, 42, label, kLeapDay);
  auto statement = connection->CreateStatement();
  statement->Execute(L"INSERT INTO " + Table() + L" (id, label, stamp) VALUES (7, NULL, NULL)");

  ProbeRow row;
  statement->Execute(L"SELECT id, label, stamp FROM " + Table() + L" ORDER BY id DESC");
  EXPECT_EQ(statement->NumResultCols(), 3);
  statement->BindColumns(row.GetColumnBindings());

  ASSERT_EQ(statement->Fetch(), StatementResult::Success);
  EXPECT_EQ(row.id.Value(), 42);
  EXPECT_EQ(ToWString(row.label), label);
  EXPECT_EQ(row.label.GetItemCount(), Platform::ToSqlWide(label).size());
  EXPECT_TRUE(row.stamp.Value() == kLeapDay);

  ASSERT_EQ(statement->Fetch(), StatementResult::Success);
  EXPECT_EQ(row.id.Value(), 7);
  EXPECT_TRUE(row.label.IsNull());
  EXPECT_EQ(ToWString(row.label), L"");
  EXPECT_TRUE(row.stamp.IsNull());
  EXPECT_EQ(ExceptionText([&] { row.stamp.Value(); }), "Can't access null object");

  EXPECT_EQ(statement->Fetch(), StatementResult::NoData);
}

TEST_P(RdbmsDataSourceTest, TextLongerThanItsColumnWidthIsReadWhole) {
  auto connection = Connect();
  CreateProbeTable(*connection);
  InsertProbe(*connection, 1, L"abcdefghij", kLeapDay);
  auto statement = connection->CreateStatement();
  ProbeRow exact;
  ProbeRow narrow;

  statement->Execute(L"SELECT id, label, stamp FROM " + Table());
  statement->BindColumns(exact.GetColumnBindings(10));
  ASSERT_EQ(statement->Fetch(), StatementResult::Success);
  EXPECT_EQ(ToWString(exact.label), L"abcdefghij");

  statement->Execute(L"SELECT id, label, stamp FROM " + Table());
  statement->BindColumns(narrow.GetColumnBindings(5));
  EXPECT_NE(statement->Fetch(), StatementResult::NoData);
  EXPECT_EQ(ToWString(narrow.label), L"abcdefghij");
  EXPECT_EQ(ToWString(WideTextDataType(narrow.label)), L"abcdefghij");
  EXPECT_EQ(narrow.stamp.Value().day, 29);
}

TEST_P(RdbmsDataSourceTest, SyntaxErrorThrowsExceptionBaseWithTheReturnCodeAndEveryRecord) {
  auto statement = Connect()->CreateStatement();
  try {
    statement->Execute(L"SELEC oops");
    FAIL() << "no exception";
  } catch (const ExceptionBase& error) {
    ASSERT_FALSE(error.GetRecords().empty());
    std::string records;
    for (const DiagnosticRecord& record : error.GetRecords()) {
      records += "\n" + Platform::ToUtf8(FormatDiagnosticRecord(record));
    }
    EXPECT_EQ(std::string(error.what()),
              "ReturnCode = -1, Message = Execution of a SQL statement returned an error\n" + records);
    EXPECT_THAT(error.what(), MatchesRegex("ReturnCode = -1, Message = Execution of a SQL statement returned an "
                                           "error\n\n\\[State=[0-9A-Z]{5}, NativeError=-?[0-9]+, Message=.+\\]"));
    EXPECT_THAT(error.what(), HasSubstr(GetParam().syntaxErrorText));
  }
  // The statement stays usable, and its next error record is still there.
  ErrorRecord last = statement->GetLastError();
  EXPECT_EQ(last.returnCode, SQL_SUCCESS);
  EXPECT_THAT(Platform::ToUtf8(last.message), HasSubstr(GetParam().syntaxErrorText));
  EXPECT_EQ(statement->Execute(L"SELECT 1"), StatementResult::Success);
}

// Cut at its NUL, the statement would delete both rows; no driver is given it, whether it would
// end it there itself (SQLite's does) or not.
TEST_P(RdbmsDataSourceTest, AStatementThatHoldsANulIsRefusedBeforeAnyDriverSeesIt) {
  auto connection = Connect();
  CreateProbeTable(*connection);
  InsertProbe(*connection, 1, L"kept", kLeapDay);
  InsertProbe(*connection, 2, L"kept too", kLeapDay);
  auto statement = connection->CreateStatement();
  const std::wstring text = L"DELETE FROM " + Table() + L" WHERE id > 0" + std::wstring(1, L'\0') + L" AND id = 2";
  const std::string refused = "The statement holds a NUL (U+0000) at character " + std::to_string(Table().size() + 26) +
                              ", which would cut it short: it was not sent.";
  EXPECT_THAT(ExceptionText([&] { statement->Execute(text); }), AllOf(HasSubstr("State=HY090"), HasSubstr(refused)));
  // A caller that judges its statement before it sends it is told the same.
  EXPECT_EQ(KvOdbcDispatcher::StatementRefusal(text), Platform::FromUtf8(refused));
  ProbeRow row;
  statement->Execute(L"SELECT id, label, stamp FROM " + Table());
  statement->BindColumns(row.GetColumnBindings());
  int rows = 0;
  while (statement->Fetch() == StatementResult::Success) ++rows;
  EXPECT_EQ(rows, 2);
}

// The data source and user are shown with the NUL written out; of a password nothing is shown.
TEST_P(RdbmsDataSourceTest, ALogonValueThatHoldsANulIsRefusedBeforeAnythingIsConnected) {
  const std::wstring nul(1, L'\0');
  EXPECT_THAT(ExceptionText([&] {
                environment_->CreateConnection(settings_.dataSource + nul + L"x", settings_.user, settings_.password,
                                               settings_.architecture);
              }),
              HasSubstr("The data source name \"" + Platform::ToUtf8(settings_.dataSource) +
                        "\\x00x\" holds a NUL (U+0000) at character " + std::to_string(settings_.dataSource.size() + 1) +
                        ", which would cut it short: nothing was connected."));
  EXPECT_THAT(ExceptionText([&] {
                environment_->CreateConnection(settings_.dataSource, L"a" + nul, settings_.password,
                                               settings_.architecture);
              }),
              HasSubstr("The user \"a\\x00\" holds a NUL (U+0000) at character 2"));
  const std::string refusal = ExceptionText([&] {
    environment_->CreateConnection(settings_.dataSource, settings_.user, L"sec" + nul + L"ret", settings_.architecture);
  });
  EXPECT_THAT(refusal, HasSubstr("The password holds a NUL (U+0000), which would cut it short: nothing was connected."));
  EXPECT_THAT(refusal, Not(HasSubstr("sec")));
  // A logon carries each text with a 16-bit length: a longer one would arrive cut.
  EXPECT_THAT(ExceptionText([&] {
                environment_->CreateConnection(settings_.dataSource, std::wstring(40000, L'u'), settings_.password,
                                               settings_.architecture);
              }),
              HasSubstr("The user is 40000 characters long, more than the 32767 characters a logon carries: nothing "
                        "was connected."));
  EXPECT_THAT(ExceptionText([&] {
                environment_->CreateConnection(settings_.dataSource, settings_.user, std::wstring(40000, L'p'),
                                               settings_.architecture);
              }),
              HasSubstr("The password is longer than the 32767 characters a logon carries: nothing was connected."));
  // A caller that judges the logon of a connection it read before it connects is told the same, the
  // connection named, the data source name first.
  const std::wstring source = L"source connection \"Src\"";
  EXPECT_EQ(KvOdbcDispatcher::LogonRefusal(source, L"src" + nul + L"x", L"kv" + nul, std::wstring(40000, L'p')),
            L"The data source name \"src\\x00x\" of the source connection \"Src\" holds a NUL (U+0000) at character 4, "
            L"which would cut it short: nothing was connected.");
  EXPECT_EQ(KvOdbcDispatcher::LogonRefusal(source, L"src", L"kv", std::wstring(40000, L'p')),
            L"The password of the source connection \"Src\" is longer than the 32767 characters a logon carries: "
            L"nothing was connected.");
}

// A logon's 16-bit lengths count UTF-16 units, and a character above U+FFFF takes two: 20,000 of
// them would arrive cut, 16,383 of them (32,766 units) reach the driver whole.
TEST_P(RdbmsDataSourceTest, ALogonTextIsMeasuredInTheUnitsALogonCarries) {
  const auto astral = [](std::size_t characters) {
    std::wstring text;
    for (std::size_t i = 0; i < characters; ++i) text += L"\U0001F600";
    return text;
  };
  const std::wstring tooLong = astral(20000), longest = astral(16383);
  EXPECT_THAT(ExceptionText([&] {
                environment_->CreateConnection(settings_.dataSource, settings_.user, tooLong, settings_.architecture);
              }),
              HasSubstr("The password is longer than the 32767 characters a logon carries: nothing was connected."));
  EXPECT_EQ(KvOdbcDispatcher::LogonRefusal(L"source connection \"Src\"", L"src", L"kv", tooLong),
            L"The password of the source connection \"Src\" is longer than the 32767 characters a logon carries: "
            L"nothing was connected.");
  // The control: judged by the driver itself, which takes it for a wrong password or ignores it.
  EXPECT_EQ(KvOdbcDispatcher::LogonRefusal(L"source connection \"Src\"", L"src", L"kv", longest), std::nullopt);
  EXPECT_THAT(ExceptionText([&] {
                environment_->CreateConnection(settings_.dataSource, settings_.user, longest, settings_.architecture);
              }),
              Not(HasSubstr("a logon carries")));
}

TEST_P(RdbmsDataSourceTest, FailedConnectNamesTheDataSourceTheUserAndTheDriverManagersReason) {
  std::string text = ExceptionText(
      [&] { environment_->CreateConnection(L"kv_no_such_source", L"someone", L"secret", settings_.architecture); });
  EXPECT_THAT(text, MatchesRegex("ReturnCode = -1, Message = Failed to connect to the Data Source \\[kv_no_such_source\\] "
                                 "as \\[someone\\]\nConnection Error Message: \\[State=IM002, NativeError=0, "
                                 "Message=[^\n]*Data source name not found[^\n]*\\]\n"));
  EXPECT_THAT(text, ::testing::Not(HasSubstr("secret")));
}

TEST_P(RdbmsDataSourceTest, ConnectionReportsWhatItIsConnectedTo) {
  auto connection = Connect();
  EXPECT_EQ(connection->GetDbmsName(), GetParam().expectedDbmsName);
  EXPECT_FALSE(connection->GetDbmsVersion().empty());
  EXPECT_FALSE(connection->GetDriverName().empty());
  EXPECT_FALSE(connection->GetDriverVersion().empty());
  EXPECT_THAT(connection->GetDatabaseTypes(), ElementsAreArray(GetParam().expectedDatabaseTypes));
  EXPECT_EQ(connection->GetEnvironment(), environment_);
}

TEST_P(RdbmsDataSourceTest, StatementTracesItsTextCountsRowsAndClosesItsCursor) {
  auto connection = Connect();
  CreateProbeTable(*connection);
  auto statement = connection->CreateStatement();
  std::vector<std::wstring> traced;
  statement->SetTraceCallback([&traced](const std::wstring& sql) { traced.push_back(sql); });

  const std::wstring insert = L"INSERT INTO " + Table() + L" (id) VALUES (1)";
  EXPECT_EQ(statement->Execute(insert), StatementResult::Success);
  EXPECT_EQ(statement->RowCount(), 1);
  statement->Execute(L"SELECT id FROM " + Table());
  statement->CloseCursor();
  EXPECT_THAT(traced, ElementsAreArray({insert, L"SELECT id FROM " + Table()}));
  EXPECT_EQ(statement->GetConnection(), connection);
}

TEST_P(RdbmsDataSourceTest, FailedColumnBindNamesTheColumnAndItsNumber) {
  auto statement = Connect()->CreateStatement();
  ProbeRow row;
  UnbindableDataType broken;
  statement->Execute(L"SELECT 1, 2, 3");
  std::vector<ColumnBinding> columns = {{L"id", &row.id, 1, 0}, {L"stamp", &row.stamp, 1, 0}, {L"broken", &broken, 1, 0}};
  EXPECT_THAT(ExceptionText([&] { statement->BindColumns(columns); }),
              MatchesRegex("ReturnCode = -1, Message = Failed to bind the column \\[broken\\]\\[3\\] to a statement "
                           "handle\n\n\\[State=.*"));
}

TEST_P(RdbmsDataSourceTest, PoolLeasesPairsLastInFirstOutAndRefusesTheEleventh) {
  std::vector<PooledStatementLease> leases;
  EXPECT_FALSE(environment_->IsPoolExhausted());
  for (int i = 0; i < 10; ++i) leases.push_back(Lease());
  EXPECT_TRUE(environment_->IsPoolExhausted());
  EXPECT_EQ(ExceptionText([&] { Lease(); }), "Connection statement pool is exhausted");
  for (const PooledStatementLease& lease : leases) {
    EXPECT_EQ(lease.GetStatement()->Execute(L"SELECT 1"), StatementResult::Success);
    EXPECT_EQ(lease.GetStatement()->GetConnection(), lease.GetConnection());
  }

  std::shared_ptr<IStatement> first = leases[3].GetStatement();
  std::shared_ptr<IStatement> second = leases[7].GetStatement();
  PooledStatementLease copyOfSecond = leases[7];
  leases.erase(leases.begin() + 7);
  EXPECT_TRUE(environment_->IsPoolExhausted());  // a copy of the lease still holds the pair
  leases.erase(leases.begin() + 3);  // first returned
  copyOfSecond = leases[0];          // second returned, after the first
  EXPECT_FALSE(environment_->IsPoolExhausted());

  PooledStatementLease next = Lease();
  PooledStatementLease afterNext = Lease();
  EXPECT_EQ(next.GetStatement(), second);
  EXPECT_EQ(afterNext.GetStatement(), first);
  EXPECT_TRUE(environment_->IsPoolExhausted());
}

TEST_P(RdbmsDataSourceTest, LeaseReturnedExplicitlyComesBackOnceOnly) {
  PooledStatementLease lease = Lease();
  lease.GetPool()->Return(lease);
  PooledStatementLease again = Lease();
  EXPECT_EQ(again.GetStatement(), lease.GetStatement());
  lease = again;  // the first lease's copies going must not return the pair that `again` holds
  PooledStatementLease other = Lease();
  EXPECT_NE(other.GetStatement(), again.GetStatement());
}

TEST_P(RdbmsDataSourceTest, WrappersAroundCallersHandlesLeaveThemToTheCaller) {
  KvOdbcHandle environmentHandle;
  KvOdbcHandle connectionHandle;
  ASSERT_EQ(Kelvarin::SQLAllocEnv(&environmentHandle), SQL_SUCCESS);
  ASSERT_EQ(Kelvarin::SQLAllocConnect(environmentHandle, &connectionHandle), SQL_SUCCESS);
  ASSERT_EQ(Kelvarin::SQLConnectWithArchitectureW(connectionHandle, Platform::ToSqlWide(settings_.dataSource),
                                                  Platform::ToSqlWide(settings_.user),
                                                  Platform::ToSqlWide(settings_.password),
                                                  settings_.architecture),
            SQL_SUCCESS);
  {
    auto environment = Environment::CreateFromHandle(environmentHandle, 10);
    auto connection = Connection::CreateFromHandle(connectionHandle, environment);
    auto statement = connection->CreateStatement();
    EXPECT_EQ(statement->Execute(L"SELECT 1"), StatementResult::Success);
  }
  EXPECT_EQ(Kelvarin::SQLDisconnect(connectionHandle), SQL_SUCCESS);
  EXPECT_EQ(Kelvarin::SQLFreeConnect(connectionHandle), SQL_SUCCESS);
  EXPECT_EQ(Kelvarin::SQLFreeEnv(environmentHandle), SQL_SUCCESS);
}

TEST_P(RdbmsDataSourceTest, RepositoryDescriptionLeasesFromItsOwnEnvironment) {
  MetadataRepository repository(4, settings_.dataSource, settings_.user, settings_.password, L"kvrepo.", L"kvrepo.",
                                L";", settings_.architecture, 10);
  PooledStatementLease lease = repository.GetEnvironment()->LeasePooledStatement(
      repository.GetDataSourceName(), repository.GetUserName(), repository.GetPassword(),
      repository.GetDsnArchitecture());
  EXPECT_EQ(lease.GetStatement()->Execute(L"SELECT 1"), StatementResult::Success);
}

// Texts of any length, read whole on every data source, also from a driver that reports no
// length (SQL_NO_TOTAL), from one that cuts only between whole characters and reads columns in
// ascending order only, and from one that warns of each text it gives whole: by the access
// layer's column reads (SQLGetData in parts) and by the statement, whose bound columns are read
// again whole where a fetch cut a text. The first part of each long text ends between the two
// halves of a character outside the basic plane, which the stricter driver leaves for the next
// part, its room not filled; a NUL inside one is kept where the data source keeps it.
class WholeValueTest : public RdbmsDataSourceTest {
 protected:
  // Rows 1 to 4: a text of 70,000 characters, NULL, an empty text and a short one.
  std::vector<std::wstring> InsertTexts(IConnection& connection) {
    CreateProbeTable(connection);
    std::wstring longText = std::wstring(15, L'a') + L"\U0001F600" + std::wstring(69984, L'b');
    if (GetParam().keepsNul) longText[100] = L'\0';
    const std::vector<std::wstring> texts = {longText, L"", L"", L"xyz"};
    InsertProbe(connection, 1, texts[0], kLeapDay);
    for (const wchar_t* values : {L"(2, NULL, NULL)", L"(3, '', NULL)"}) {
      connection.CreateStatement()->Execute(L"INSERT INTO " + Table() + L" (id, label, stamp) VALUES " + values);
    }
    InsertProbe(connection, 4, texts[3], kLeapDay);
    return texts;
  }
};

TEST_P(WholeValueTest, TheColumnReadsReadEveryTextWholeInParts) {
  auto connection = Connect();
  const std::vector<std::wstring> texts = InsertTexts(*connection);
  auto statement = std::dynamic_pointer_cast<Statement>(connection->CreateStatement());
  statement->Execute(L"SELECT id, label FROM " + Table() + L" ORDER BY id");
  const KvOdbcHandle handle = statement->GetHandle();
  for (std::int32_t row = 1; row <= 4; ++row) {
    SCOPED_TRACE(row);
    ASSERT_TRUE(Succeeded(Kelvarin::SQLFetch(handle)));
    ColumnValue<SQLINTEGER> id;
    ColumnValue<std::u16string> label;
    ASSERT_TRUE(Succeeded(GetInteger(handle, 1, id)));
    const SQLRETURN read = GetWholeText(handle, 2, 16, label);
    ASSERT_TRUE(Succeeded(read));
    EXPECT_EQ(id.value, row);
    EXPECT_EQ(label.isNull, row == 2);
    EXPECT_TRUE(Platform::FromSqlWide(label.value) == texts[row - 1]) << "of " << label.value.size() << " units";
    // The part that ends a text is the last one asked for: the driver's warning of a text it gave
    // whole is the reader's answer and stays on the statement. (Taken for "more left", it would be
    // followed by a call that finds no data and leaves no warning.)
    EXPECT_EQ(read, GetParam().warnsOfWholeTexts && row != 2 ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS);
    if (read == SQL_SUCCESS_WITH_INFO) {
      SQLWCHAR state[6] = {};
      SQLINTEGER nativeError = 0;
      SQLWCHAR message[256] = {};
      SQLSMALLINT length = 0;
      ASSERT_EQ(Kelvarin::SQLGetDiagRecW(SQL_HANDLE_STMT, handle, 1, state, &nativeError, message, 256, &length),
                SQL_SUCCESS);
      EXPECT_EQ(std::u16string_view(reinterpret_cast<const char16_t*>(state), 5), u"01000");
    }
  }
  EXPECT_EQ(Kelvarin::SQLFetch(handle), SQL_NO_DATA);
}

TEST_P(WholeValueTest, TheStatementReadsATextItsFetchCutWholeBeforeTheRowSeesIt) {
  auto connection = Connect();
  const std::vector<std::wstring> texts = InsertTexts(*connection);
  auto statement = connection->CreateStatement();
  ProbeRow row;
  statement->Execute(L"SELECT id, label, stamp FROM " + Table() + L" ORDER BY id");
  statement->BindColumns(row.GetColumnBindings(2));
  for (std::int32_t id = 1; id <= 4; ++id) {
    SCOPED_TRACE(id);
    ASSERT_NE(statement->Fetch(), StatementResult::NoData);
    EXPECT_EQ(row.id.Value(), id);
    EXPECT_EQ(row.label.IsNull(), id == 2);
    EXPECT_TRUE(ToWString(row.label) == texts[id - 1]) << "of " << ToWString(row.label).size() << " characters";
    EXPECT_EQ(row.stamp.IsNull(), id == 2 || id == 3);
  }
  EXPECT_EQ(statement->Fetch(), StatementResult::NoData);
}

// Two texts of one row that the fetch cut are read again in column order, which a driver that
// reads columns in ascending order only requires.
TEST_P(WholeValueTest, TheStatementReadsTwoTextsItsFetchCutAgainInColumnOrder) {
  auto connection = Connect();
  const std::vector<std::wstring> texts = InsertTexts(*connection);
  auto statement = connection->CreateStatement();
  WideTextDataType first, second;
  IntegerDataType id;
  statement->Execute(L"SELECT label AS first_label, id, label AS second_label FROM " + Table() + L" WHERE id = 1");
  statement->BindColumns({{L"first_label", &first, 2, 0}, {L"id", &id, 1, 0}, {L"second_label", &second, 2, 0}});
  ASSERT_NE(statement->Fetch(), StatementResult::NoData);
  EXPECT_EQ(id.Value(), 1);
  EXPECT_TRUE(ToWString(first) == texts[0]) << "of " << ToWString(first).size() << " characters";
  EXPECT_TRUE(ToWString(second) == texts[0]) << "of " << ToWString(second).size() << " characters";
}

// A fetch that fails after some rows (a connection lost while the answer is read) fails the
// statement's fetch with the driver's reason once the rows before it are read, in this process and
// through the server program, which fetches rows ahead of them: neither the failure nor the rows
// not yet read are taken for the answer's end. Beside it the control, a request read whole.
class FetchFailureTest : public RdbmsDataSourceTest {};

TEST_P(FetchFailureTest, AFetchThatFailsAfterSomeRowsThrowsTheDriversReason) {
  auto connection = Connect();
  CreateProbeTable(*connection);
  for (std::int32_t id = 1; id <= 5; ++id) InsertProbe(*connection, id, L"row " + std::to_wstring(id), kLeapDay);
  auto statement = connection->CreateStatement();
  ProbeRow row;
  for (const bool failing : {true, false}) {
    SCOPED_TRACE(failing ? "the third fetch fails" : "the control");
    statement->Execute(L"SELECT id, label, stamp FROM " + Table() + (failing ? L" ORDER BY id DESC" : L" ORDER BY id"));
    statement->BindColumns(row.GetColumnBindings());
    std::vector<std::int32_t> ids;
    std::string failure;
    try {
      while (statement->Fetch() != StatementResult::NoData) ids.push_back(row.id.Value());
    } catch (const ExceptionBase& error) {
      failure = error.what();
    }
    if (failing) {
      EXPECT_EQ(ids, (std::vector<std::int32_t>{5, 4}));
      EXPECT_THAT(failure, AllOf(HasSubstr("Fetching results from the Server returned an error"),
                                 HasSubstr("State=08S01"), HasSubstr("Link lost while reading")));
    } else {
      EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
      EXPECT_EQ(failure, "");
    }
  }
}

// A count that cannot be read, of the rows a statement touched or of its result's columns, throws
// the driver's reason, also through the server program, which forwards the call's failure: it is
// never taken for a count the driver does not know (a change then passes for made) or for no
// columns. Beside each the control, counted.
TEST_P(FetchFailureTest, ACountThatCannotBeReadThrowsTheDriversReason) {
  auto connection = Connect();
  CreateProbeTable(*connection);
  InsertProbe(*connection, 1, L"row", kLeapDay);
  auto statement = connection->CreateStatement();
  struct Case {
    std::wstring request;
    bool columns;  // the result's columns are counted, else the rows touched
    bool failing;
  } cases[] = {
      {L"UPDATE " + Table() + L" SET label = 'uncounted'", false, true},
      {L"UPDATE " + Table() + L" SET label = 'counted'", false, false},
      {L"SELECT id AS uncounted FROM " + Table(), true, true},
      {L"SELECT id AS counted FROM " + Table(), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Platform::ToUtf8(c.request));
    statement->CloseCursor();
    statement->Execute(c.request);
    std::int32_t count = -1;
    std::string failure;
    try {
      count = c.columns ? statement->NumResultCols() : statement->RowCount().value_or(-1);
    } catch (const ExceptionBase& error) {
      failure = error.what();
    }
    if (c.failing) {
      EXPECT_THAT(failure, AllOf(HasSubstr(c.columns ? "Error executing SQLNumResultCols" : "Error executing SQLRowCount"),
                                 HasSubstr("State=08S01"), HasSubstr("Link lost while counting")));
    } else {
      EXPECT_EQ(failure, "");
      EXPECT_EQ(count, 1);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(DataSources, FetchFailureTest,
                         ::testing::Values(Testing::FetchFailingTdLiteDataSource(),
                                           Testing::ThroughServerProgram(Testing::FetchFailingTdLiteDataSource())),
                         [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(DataSources, WholeValueTest,
                         ::testing::Values(Testing::SqliteDataSource(),
                                           Testing::ThroughServerProgram(Testing::SqliteDataSource()),
                                           Testing::TdLiteDataSource(),
                                           Testing::ThroughServerProgram(Testing::TdLiteDataSource()),
                                           Testing::TdLiteDataSourceWithoutLengths(),
                                           Testing::ThroughServerProgram(Testing::TdLiteDataSourceWithoutLengths()),
                                           Testing::StricterTdLiteDataSource(true),
                                           Testing::ThroughServerProgram(Testing::StricterTdLiteDataSource(true)),
                                           Testing::StricterTdLiteDataSource(false),
                                           Testing::ThroughServerProgram(Testing::StricterTdLiteDataSource(false)),
                                           Testing::WarningTdLiteDataSource(),
                                           Testing::ThroughServerProgram(Testing::WarningTdLiteDataSource())),
                         [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(DataSources, RdbmsDataSourceTest,
                         ::testing::Values(Testing::SqliteDataSource(),
                                           Testing::ThroughServerProgram(Testing::SqliteDataSource()),
                                           Testing::TdLiteDataSource(),
                                           Testing::ThroughServerProgram(Testing::TdLiteDataSource())),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace Kelvarin::Rdbms
