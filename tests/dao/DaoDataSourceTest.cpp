// The data-access framework against real data sources, through the entry points, the dispatcher
// and the driver manager: row sets over real queries, the single-row rule, quoted values, and the
// factory over a caller's handles. The suite runs once per data source (DaoDataSources.h).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "dao/DataAccessObject.h"
#include "dao/RowSet.h"
#include "dao/TwoConnectionMetadataDaoFactory.h"
#include "metacom/MetadataSettings.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"
#include "rdbms/Connection.h"
#include "rdbms/ExceptionBase.h"
#include "tests/dao/CallerHandles.h"
#include "tests/dao/DaoDataSources.h"
#include "tests/dao/ProbeDao.h"
#include "tests/support/ExceptionText.h"
#include "tests/support/TempFolder.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::Kelvarin::Testing::CallerHandles;
using ::Kelvarin::Testing::DaoDataSource;
using Probe::IProbeTable;
using Probe::ProbeRow;

// The test family's pairs, made as the factory makes its own.
#define KV_PROBE_CREATION_PAIR(Name, Recipe)                                                                      \
  std::shared_ptr<typename Recipe::Interface> Create##Name(const std::shared_ptr<Rdbms::IStatement>& statement) { \
    return CreateDao<Recipe>(*this, statement);                                                                   \
  }                                                                                                               \
  std::shared_ptr<typename Recipe::Interface> Create##Name(Rdbms::PooledStatementLease& lease) {                  \
    return CreateDao<Recipe>(*this, lease);                                                                       \
  }
// Adds the probe tables to the real factory, so the tests exercise the same CreateDao templates,
// settings and connections as any other data-access object. The inherited constructors take an
// environment and two connections.
class ProbeDaoFactory : public TwoConnectionMetadataDaoFactory {
 public:
  using TwoConnectionMetadataDaoFactory::TwoConnectionMetadataDaoFactory;

  // Each line expands to two overloads, one for a shared statement and one for a lease. A call
  // with nullptr picks the statement overload, because nullptr cannot bind to a non-const lease
  // reference.
  KV_PROBE_CREATION_PAIR(ProbeTable, Probe::ProbeTableCreation)
  KV_PROBE_CREATION_PAIR(ProbeTableStatementFirst, Probe::ProbeTableStatementFirstCreation)
  KV_PROBE_CREATION_PAIR(ProbeCopiedTable, Probe::ProbeCopiedTableCreation)
};
#undef KV_PROBE_CREATION_PAIR

using ::Kelvarin::Testing::ExceptionText;

// The ODBC struct is plain C and has no equality operator, so the fields are compared one by one.
// The fraction counts too: a stamp that loses its part of a second on the way does not match.
bool SameTimestamp(const SQL_TIMESTAMP_STRUCT& a, const SQL_TIMESTAMP_STRUCT& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
         a.second == b.second && a.fraction == b.fraction;
}

const SQL_TIMESTAMP_STRUCT kLeapDay{2024, 2, 29, 13, 45, 10, 0};
// ODBC counts the fraction in billionths of a second, so 250000000 is a quarter of a second.
const SQL_TIMESTAMP_STRUCT kWithFraction{2021, 3, 7, 4, 5, 6, 250000000};

// Gives each test its own folder, connection and empty probe table. Members are destroyed in
// reverse order of declaration, so the probe and the factory go before the handles they work on,
// and the folder with the database files goes last. Keep that order when adding members.
class DaoDataSourceTest : public ::testing::TestWithParam<DaoDataSource> {
 protected:
  void SetUp() override {
    // This has to come first: it writes the configuration that the connection needs and fills the
    // settings that the next two steps read.
    settings_ = GetParam().prepare(folder_.Path());
    // Type 4 is the default of the suite, so a test that sets no type of its own gets the Teradata
    // flavour.
    InitialiseRepository(4);
    handles_ = std::make_unique<CallerHandles>(settings_);
    ASSERT_EQ(handles_->ExecuteOwnStatement(GetParam().createProbeTable), SQL_SUCCESS);
  }

  // The process-wide settings that a factory copies when it is made.
  void InitialiseRepository(std::int32_t repositoryType) {
    InitialiseMetadataSettings(settings_.dataSource, settings_.user, settings_.password, L"kvrepo",
                               GetParam().tableQualifier, L"", repositoryType, settings_.architecture);
  }
  // Both connections are the same caller's handle. The new factory takes the settings in force at
  // this moment, so a test that wants another repository type calls InitialiseRepository first.
  std::unique_ptr<ProbeDaoFactory> MakeFactory() {
    return std::make_unique<ProbeDaoFactory>(handles_->environment, handles_->connection, handles_->connection);
  }
  // The probe table on a statement of the first connection, made on first use.
  std::shared_ptr<IProbeTable> Probe() {
    // A factory that the test has already stored is kept. Since the probe is kept as well,
    // repeated calls share one statement, and a new query through Probe() closes the cursor of a
    // row set still open from an earlier one.
    if (factory_ == nullptr) factory_ = MakeFactory();
    if (probe_ == nullptr) probe_ = factory_->CreateProbeTable(nullptr);
    return probe_;
  }

  ::Kelvarin::Testing::TempFolder folder_;
  ::Kelvarin::Testing::DaoConnectionSettings settings_;
  std::unique_ptr<CallerHandles> handles_;
  std::unique_ptr<ProbeDaoFactory> factory_;
  std::shared_ptr<IProbeTable> probe_;
};

// --- Row sets over real queries ---------------------------------------------------------------

TEST_P(DaoDataSourceTest, RowSetReadsIntegersWideTextsAndTimestampsThroughTheColumnMap) {
  // The last character lies outside the basic plane and takes two UTF-16 units, so it also checks
  // that surrogate pairs survive the trip. Where statement text is cut to bytes, a plain ASCII
  // word takes its place.
  const std::wstring accented = GetParam().statementTextKeepsUnicode ? L"Grüße 東京 𝄞" : L"Gruesse";
  // The rows go in as 3, 1, 2 and are expected back as 1, 2, 3, so the order comes from the query
  // and not from the inserts.
  Probe()->Insert(3, L"third", kWithFraction);
  Probe()->Insert(1, accented, kLeapDay);
  Probe()->InsertNulls(2);

  auto rows = Probe()->GetAll();
  ASSERT_FALSE(rows->IsEmpty());
  ASSERT_FALSE(rows->IsEnd());
  EXPECT_EQ(rows->Current().id.Value(), 1);
  EXPECT_EQ(rows->Current().GetName(), accented);
  EXPECT_TRUE(SameTimestamp(rows->Current().stamp.Value(), kLeapDay));

  rows->MoveNext();
  EXPECT_EQ(rows->Current().id.Value(), 2);
  EXPECT_TRUE(rows->Current().name.IsNull());
  EXPECT_EQ(rows->Current().GetName(), L"");  // a NULL text reads as empty
  EXPECT_TRUE(rows->Current().stamp.IsNull());
  // GetName hides a NULL behind an empty text, but Value does not: a caller has to ask IsNull
  // first.
  EXPECT_EQ(ExceptionText([&] { rows->Current().stamp.Value(); }), "Can't access null object");

  rows->MoveNext();
  EXPECT_EQ(rows->Current().id.Value(), 3);
  EXPECT_EQ(rows->Current().GetName(), L"third");
  EXPECT_TRUE(SameTimestamp(rows->Current().stamp.Value(), kWithFraction));

  // Moving off the last row is allowed and only reaches the end; it is the move after that which
  // throws. The set is still not empty, because it did deliver rows.
  rows->MoveNext();
  EXPECT_TRUE(rows->IsEnd());
  EXPECT_FALSE(rows->IsEmpty());
  EXPECT_EQ(ExceptionText([&] { rows->MoveNext(); }), "Reached the end of data -- can't move next");
}

TEST_P(DaoDataSourceTest, NullIntegerCannotBeReadButCanBeTested) {
  Probe()->Insert(1, L"one", kLeapDay);
  // The select list keeps the order id, name, stamp that ProbeRow is read in and replaces only the
  // id by a typed NULL. The insert above is needed because the query gives one row for each row of
  // the table.
  auto rows = QueryRows<ProbeRow>(Probe()->Statement(), L"SELECT CAST(NULL AS INTEGER), probe_name, probe_stamp FROM " +
                                                            GetParam().tableQualifier + L"kv_dao_probe");
  ASSERT_FALSE(rows->IsEmpty());
  EXPECT_TRUE(rows->Current().id.IsNull());
  EXPECT_EQ(ExceptionText([&] { rows->Current().id.Value(); }), "Can't access null object");
}

// The long texts also exceed the declared VARCHAR(100), so the test relies on both data sources
// storing them uncut.
TEST_P(DaoDataSourceTest, TextThatFillsItsBoundWidthOrGoesBeyondItReadsWhole) {
  const std::wstring fits(64, L'f');        // exactly the bound width
  const std::wstring longer(65, L'l');      // one more
  const std::wstring longest(70000, L'x');  // far beyond it
  Probe()->Insert(1, fits, kLeapDay);
  Probe()->Insert(2, longer, kLeapDay);
  Probe()->Insert(3, longest, kLeapDay);

  auto rows = Probe()->GetAll();
  EXPECT_EQ(rows->Current().GetName(), fits);
  rows->MoveNext();
  EXPECT_EQ(rows->Current().id.Value(), 2);
  EXPECT_EQ(rows->Current().GetName(), longer);
  // A copy of the row must carry the whole text as well, including the part that did not fit the
  // bound width.
  EXPECT_EQ(ProbeRow(rows->Current()).GetName(), longer);
  rows->MoveNext();
  EXPECT_EQ(rows->Current().id.Value(), 3);
  // Comparing inside EXPECT_TRUE keeps a failure from printing 70000 characters twice.
  EXPECT_TRUE(rows->Current().GetName() == longest);
  // The lookups below run on the same statement, so the row set gives up its cursor first.
  rows.reset();

  EXPECT_EQ(Probe()->GetByName(longer)->GetName(), longer);
  EXPECT_EQ(Probe()->GetByName(fits)->GetName(), fits);
}

// A row set is already positioned when it is handed out. With no rows it starts at its end, so
// callers check IsEnd before the first Current.
TEST_P(DaoDataSourceTest, EmptyResultIsAtItsEndAndEmptyAndRefusesToMove) {
  auto rows = Probe()->GetAll();
  EXPECT_TRUE(rows->IsEnd());
  EXPECT_TRUE(rows->IsEmpty());
  EXPECT_EQ(ExceptionText([&] { rows->MoveNext(); }), "Reached the end of data -- can't move next");
}

TEST_P(DaoDataSourceTest, MoveFirstFetchesOnwardAndRecomputesTheEmptyFlag) {
  Probe()->Insert(1, L"one", kLeapDay);
  Probe()->Insert(2, L"two", kLeapDay);
  auto rows = Probe()->GetAll();
  EXPECT_EQ(rows->Current().id.Value(), 1);
  // Creating the row set already fetched row 1, so this call fetches row 2.
  rows->MoveFirst();  // does not rewind
  EXPECT_EQ(rows->Current().id.Value(), 2);
  EXPECT_FALSE(rows->IsEmpty());
  // Nothing is left to fetch, and the flag is worked out again from this fetch alone: the set now
  // calls itself empty although it delivered two rows. IsEmpty is therefore only meaningful before
  // a second MoveFirst.
  rows->MoveFirst();
  EXPECT_TRUE(rows->IsEnd());
  EXPECT_TRUE(rows->IsEmpty());
}

TEST_P(DaoDataSourceTest, DroppingARowSetClosesItsCursorAndFreesTheStatement) {
  Probe()->Insert(1, L"one", kLeapDay);
  Probe()->Insert(2, L"two", kLeapDay);
  // Taken before the query so that the statement can be examined after the row set is gone.
  auto statement = Probe()->Statement();
  auto rows = Probe()->GetAll();
  // The table object keeps no reference to the row set it returned, so the reset below really
  // destroys it.
  EXPECT_EQ(rows.use_count(), 1);
  rows.reset();
  // No cursor is open any more: fetching is out of sequence.
  EXPECT_THAT(ExceptionText([&] { statement->Fetch(); }), HasSubstr("Fetching results from the Server returned an error"));
  // The next query on the statement reads all its rows from the start.
  auto again = Probe()->GetByIdRange(2, 2);
  // Row 2 is the first row of the new result. A cursor left over from the earlier query would have
  // failed or continued in the old rows.
  EXPECT_EQ(again->Current().GetName(), L"two");
}

TEST_P(DaoDataSourceTest, EmptyStatementIsRefusedByTheRowSet) {
  // The check happens on creation, so a missing statement shows up here and not at the first
  // fetch.
  EXPECT_EQ(ExceptionText([] { RdbmsRowSet<ProbeRow>::Create(nullptr); }), "Empty statement object used in iterator");
}

TEST_P(DaoDataSourceTest, TransformRowSetYieldsEachValueInOrderWithNullAsEmpty) {
  Probe()->Insert(1, L"alpha", kLeapDay);
  Probe()->InsertNulls(2);
  Probe()->Insert(3, L"gamma", kLeapDay);
  // The source row set is handed over as a temporary, so the transformed set has to keep it alive
  // for as long as it is read.
  RowSet<std::wstring> names = TransformRowSet(Probe()->GetAll(), &ProbeRow::GetName);
  std::vector<std::wstring> read;
  for (; !names.IsEnd(); names.MoveNext()) read.push_back(names.Current());
  EXPECT_THAT(read, ElementsAre(L"alpha", L"", L"gamma"));
  // At the end Current throws and does not repeat the last value, so a loop has to test IsEnd
  // before each read.
  EXPECT_EQ(ExceptionText([&] { names.Current(); }), "At end of data");
  EXPECT_EQ(ExceptionText([&] { names.MoveNext(); }), "Reached the end of data -- can't move next");

  // No id lies between 10 and 20, so there is no row to call the accessor on, and the transformed
  // set takes over both the end and the empty state of its source.
  auto ids = TransformRowSet(Probe()->GetByIdRange(10, 20), [](const ProbeRow& row) { return row.id.Value(); });
  EXPECT_TRUE(ids->IsEnd());
  EXPECT_TRUE(ids->IsEmpty());
  EXPECT_EQ(ExceptionText([&] { ids->Current(); }), "At end of data");
}

TEST_P(DaoDataSourceTest, TransformRowSetPassesTheAccessorsFailureThrough) {
  Probe()->Insert(1, L"short", kLeapDay);
  Probe()->InsertNulls(2);
  RowSet<SQLUSMALLINT> days =
      TransformRowSet(Probe()->GetAll(), [](const ProbeRow& row) { return row.stamp.Value().day; });
  EXPECT_EQ(days.Current(), 29);
  // The accessor runs during the move and not when Current is called: row 2 has a NULL stamp, so
  // MoveNext itself throws. Callers have to expect accessor errors from moving, too.
  EXPECT_EQ(ExceptionText([&] { days.MoveNext(); }), "Can't access null object");
}

// GetByName has three outcomes: no row gives an empty optional, one row gives a copy of it, and a
// second row is an error, since a single answer would then be arbitrary.
TEST_P(DaoDataSourceTest, SingleRowLookupGivesNoValueOneRowOrTheMoreRowsError) {
  EXPECT_FALSE(Probe()->GetByName(L"nobody").has_value());
  Probe()->Insert(1, L"Twin", kLeapDay);
  std::optional<ProbeRow> found = Probe()->GetByName(L"twin");  // compared without regard to case
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->id.Value(), 1);
  EXPECT_EQ(found->GetName(), L"Twin");

  // The table now holds "Twin" and "TWIN". They differ only in case, so a lookup of either
  // spelling matches both rows.
  Probe()->Insert(2, L"TWIN", kLeapDay);
  EXPECT_EQ(ExceptionText([&] { Probe()->GetByName(L"Twin"); }),
            "The metadata contains more rows than we expected to find. Try validating the metadata.\n"
            "(RowSet had more than one row)");
  // The statement is free again after the failed lookup.
  EXPECT_EQ(Probe()->GetByIdRange(1, 1)->Current().GetName(), L"Twin");
}

TEST_P(DaoDataSourceTest, ValuesWithApostrophesAreStoredAndFoundExactly) {
  // The names cover an apostrophe inside a text, alone, doubled and at the end. Without doubling,
  // the last one would close its literal early and start a second statement; comparing the stored
  // list with this one shows that all five rows are there unchanged.
  const std::vector<std::wstring> names = {L"O'Neil", L"'", L"''", L"a'b'c'", L"x'); DELETE FROM kv_dao_probe; --"};
  for (std::size_t index = 0; index < names.size(); ++index) {
    // QuoteSqlString writes the insert's value; EscapeQuotes the lookup's, between quotes of its own.
    Probe()->Insert(static_cast<std::int32_t>(index), names[index], kLeapDay);
  }
  // The ids are the positions in the list and GetAll returns rows by id, so the texts read back
  // line up with the names and the two lists can be compared whole.
  auto rows = Probe()->GetAll();
  std::vector<std::wstring> stored;
  for (; !rows->IsEnd(); rows->MoveNext()) stored.push_back(rows->Current().GetName());
  // Ends the cursor before the lookups reuse the statement.
  rows.reset();
  EXPECT_EQ(stored, names);
  for (std::size_t index = 0; index < names.size(); ++index) {
    // The lookup disregards case, so "o'neil" has to find "O'Neil". This way quoting and case
    // folding are checked together.
    std::optional<ProbeRow> found = Probe()->GetByName(Platform::ToLower(names[index]));
    ASSERT_TRUE(found.has_value()) << Platform::ToUtf8(names[index]);
    EXPECT_EQ(found->id.Value(), static_cast<std::int32_t>(index));
  }
}

// SetUp leaves the table empty, so the delete touches no row. ODBC 3 reports that as SQL_NO_DATA
// and not as success, and the statement must not turn it into an exception.
TEST_P(DaoDataSourceTest, AnUpdateOrDeleteThatMatchesNothingIsNoError) {
  Probe()->DeleteAll();
  EXPECT_TRUE(Probe()->GetAll()->IsEmpty());
}

// --- The factory ------------------------------------------------------------------------------

TEST_P(DaoDataSourceTest, FactoryMakesTheFlavourOfEachRepositoryTypeAndRefusesAnyOther) {
  const std::vector<std::pair<std::int32_t, std::wstring>> flavours = {
      {2, L"ProbeTableSqlServer"}, {3, L"ProbeTableDb2"}, {4, L"ProbeTableTeradata"}, {5, L"ProbeTableOracle"}};
  // Counts on across the flavours because they all write to the same table: SQL Server gets row 1
  // and Oracle row 4, and each flavour reads back the row it wrote itself.
  std::int32_t id = 0;
  for (const auto& [type, flavour] : flavours) {
    InitialiseRepository(type);
    auto factory = MakeFactory();
    EXPECT_EQ(factory->GetMetadataRepository().GetRepositoryType(), type);
    auto probe = factory->CreateProbeTable(nullptr);
    EXPECT_EQ(probe->Flavour(), flavour);
    // Each flavour's statements run, with the terminator of its repository type.
    probe->Insert(++id, L"row", kLeapDay);
    EXPECT_EQ(probe->GetByIdRange(id, id)->Current().id.Value(), id);
  }
  // These values lie on both sides of the accepted range 2 to 5. The settings store each of them
  // as 0, so 6 and -4 both read back as 0 and are refused alike.
  for (std::int32_t type : {0, 1, 6, 7, -4}) {
    InitialiseRepository(type);
    auto factory = MakeFactory();
    EXPECT_EQ(factory->GetMetadataRepository().GetRepositoryType(), 0) << type;
    EXPECT_EQ(ExceptionText([&] { factory->CreateProbeTable(nullptr); }), "Unsupported metadata repository type");
    Rdbms::PooledStatementLease lease;
    EXPECT_EQ(ExceptionText([&] { factory->CreateProbeTable(lease); }), "Unsupported metadata repository type");
    EXPECT_NE(lease.GetStatement(), nullptr) << "the lease is taken before the type is refused, and kept";
    // A class built for every type is still made.
    EXPECT_EQ(factory->CreateProbeCopiedTable(nullptr)->Flavour(), L"ProbeCopiedTable");
  }
}

// A recipe in which only the class rule varies; the rest of what CreateDao needs comes from
// DaoCreationDefaults. Each rule can thus be tried without a recipe of its own.
template <typename RuleClasses>
struct RuleCreation : DaoCreationDefaults {
  using Interface = IProbeTable;
  using Classes = RuleClasses;
};

// The class a creation rule yields, or "refused".
template <typename RuleClasses>
std::wstring Outcome(MetadataDaoFactory& factory, const std::shared_ptr<Rdbms::IStatement>& statement) {
  // A runtime error with any other message also returns "refused", but the expectation in the
  // handler then fails the test, so a broken connection cannot pass for a refusal.
  try {
    return CreateDao<RuleCreation<RuleClasses>>(factory, statement)->Flavour();
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Unsupported metadata repository type");
    return L"refused";
  }
}

TEST_P(DaoDataSourceTest, EachFlavourRuleChoosesItsClassOrRefuses) {
  using Probe::ProbeTableCommon;
  using Probe::ProbeTableOracle;
  using Probe::ProbeTableSqlServer;
  using Probe::ProbeTableTeradata;
  using TeradataOrCommon =
      ClassesByRepositoryType<ProbeTableCommon, ProbeTableCommon, ProbeTableTeradata, ProbeTableCommon, ProbeTableCommon>;
  using TeradataOnly = ClassesByRepositoryType<Refused, Refused, ProbeTableCommon, Refused, Refused>;
  using SqlServerOnly = ClassesByRepositoryType<ProbeTableSqlServer, Refused, Refused, Refused, Refused>;
  using NoDb2 = ClassesByRepositoryType<ProbeTableSqlServer, Refused, ProbeTableTeradata, ProbeTableOracle, Refused>;

  // One row of the table below: a repository type and what each of the five rules should make of
  // it.
  struct Expected {
    std::int32_t type;
    // The order has to match the order of the Outcome calls in the loop, since the lists are
    // compared position by position.
    std::vector<std::wstring> outcomes;  // every type, Teradata or common, Teradata only, SQL Server only, no Db2
  };
  // The rule arguments stand for SQL Server, Db2, Teradata, Oracle and any other type, in that
  // order. Type 4 under the Teradata-only rule takes the third argument and yields the common
  // class, which calls itself "ProbeTable"; type 9 falls to the fifth argument, which is a refusal
  // for the last three rules.
  const std::vector<Expected> table = {
      {2, {L"ProbeTable", L"ProbeTable", L"refused", L"ProbeTableSqlServer", L"ProbeTableSqlServer"}},
      {3, {L"ProbeTable", L"ProbeTable", L"refused", L"refused", L"refused"}},
      {4, {L"ProbeTable", L"ProbeTableTeradata", L"ProbeTable", L"refused", L"ProbeTableTeradata"}},
      {5, {L"ProbeTable", L"ProbeTable", L"refused", L"refused", L"ProbeTableOracle"}},
      {9, {L"ProbeTable", L"ProbeTable", L"refused", L"refused", L"refused"}},
  };
  for (const Expected& expected : table) {
    InitialiseRepository(expected.type);
    auto factory = MakeFactory();
    // One statement serves all five rules, because only the flavour is asked for and no query runs
    // on it.
    auto statement = factory->NewActiveStatement();
    std::vector<std::wstring> outcomes = {Outcome<EveryRepositoryType<ProbeTableCommon>>(*factory, statement),
                                          Outcome<TeradataOrCommon>(*factory, statement),
                                          Outcome<TeradataOnly>(*factory, statement),
                                          Outcome<SqlServerOnly>(*factory, statement),
                                          Outcome<NoDb2>(*factory, statement)};
    EXPECT_EQ(outcomes, expected.outcomes) << "repository type " << expected.type;
  }
}

TEST_P(DaoDataSourceTest, FactoryCopiesTheProcessSettingsWhenItIsMade) {
  for (std::int32_t type : {2, 3, 4, 5}) {
    InitialiseRepository(type);
    auto factory = MakeFactory();
    // This refers into the factory and is only valid while the factory lives, which is to the end
    // of this pass.
    const Rdbms::IMetadataRepository& repository = factory->GetMetadataRepository();
    // Only the Oracle type, 5, ends its statements with nothing; the other three end them with a
    // semicolon.
    EXPECT_EQ(repository.GetStatementTerminator(), type == 5 ? L"" : L";");
    EXPECT_EQ(repository.GetTableQualifier(), GetParam().tableQualifier);
    EXPECT_EQ(repository.GetSecondTableQualifier(), GetParam().tableQualifier);
    EXPECT_EQ(repository.GetDataSourceName(), settings_.dataSource);
    EXPECT_EQ(repository.GetUserName(), settings_.user);
    EXPECT_EQ(repository.GetPassword(), settings_.password);
    EXPECT_EQ(repository.GetDsnArchitecture(), settings_.architecture);
    InitialiseRepository(2);  // later changes do not reach the factory
    // For type 5, the process settings now say 2 while the factory still answers 5. A factory made
    // earlier therefore never changes flavour halfway through its work.
    EXPECT_EQ(repository.GetRepositoryType(), type);
  }
}

TEST_P(DaoDataSourceTest, StatementFormWorksOnTheGivenStatementOrOnANewOneOfTheFirstConnection) {
  factory_ = MakeFactory();
  auto fresh = factory_->CreateProbeTable(nullptr);
  // The native handle is compared through the concrete connection class, and the cast gives null
  // if the statement belongs to some other kind of connection.
  auto* connection = dynamic_cast<Rdbms::Connection*>(fresh->Statement()->GetConnection().get());
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(connection->GetHandle(), handles_->connection);
  EXPECT_EQ(fresh->Statement()->GetConnection(), factory_->GetActiveConnection());

  auto sharing = factory_->CreateProbeCopiedTable(fresh->Statement());
  EXPECT_EQ(sharing->Statement(), fresh->Statement());
  // Each call with nullptr makes a statement of its own, so two such objects can keep row sets
  // open side by side.
  EXPECT_NE(factory_->CreateProbeTable(nullptr)->Statement(), fresh->Statement());

  // Two objects on one statement run on the same cursor: a new query closes the other's.
  fresh->Insert(1, L"one", kLeapDay);
  // This row set stays open on purpose, while the lookup below runs through the other object on
  // the same statement.
  auto rows = fresh->GetAll();
  EXPECT_EQ(sharing->GetByName(L"one")->id.Value(), 1);
  EXPECT_THAT(ExceptionText([&] { rows->MoveNext(); }), HasSubstr("Fetching results from the Server returned an error"));
}

TEST_P(DaoDataSourceTest, LeaseFormLeasesIntoTheRecordAndBuildsOnTheNewLease) {
  factory_ = MakeFactory();
  Rdbms::PooledStatementLease lease;
  auto first = factory_->CreateProbeTable(lease);
  ASSERT_NE(lease.GetStatement(), nullptr);
  // The object works on the very statement in the record, so the record must not be given back
  // while the object is in use.
  EXPECT_EQ(first->Statement(), lease.GetStatement());
  EXPECT_NE(lease.GetConnection(), factory_->GetActiveConnection());  // a pooled connection of its own

  lease.GetPool()->Return(Rdbms::PooledStatementLease());  // returning an empty record gives nothing back

  // Holding the first statement keeps it alive, so the comparison below cannot be fooled by a new
  // statement at the same address.
  std::shared_ptr<Rdbms::IStatement> earlier = lease.GetStatement();
  auto second = factory_->CreateProbeTable(lease);
  EXPECT_NE(lease.GetStatement(), earlier);
  EXPECT_EQ(second->Statement(), lease.GetStatement());

  // The leased statements work on the same repository.
  first->Insert(1, L"leased", kLeapDay);
  EXPECT_EQ(second->GetByName(L"leased")->id.Value(), 1);

  // The pool of the factory's environment holds ten pairs.
  std::vector<Rdbms::PooledStatementLease> leases(9);
  // The record above has held two pairs in turn, and the first went back to the pool when the
  // second replaced it. One pair still held and nine more make ten, so the next lease has nothing
  // to take.
  for (Rdbms::PooledStatementLease& more : leases) factory_->CreateProbeTable(more);
  Rdbms::PooledStatementLease eleventh;
  EXPECT_EQ(ExceptionText([&] { factory_->CreateProbeTable(eleventh); }), "Connection statement pool is exhausted");
  // A lease that fails leaves the record empty, so there is nothing to give back after the
  // exception.
  EXPECT_EQ(eleventh.GetStatement(), nullptr);
}

TEST_P(DaoDataSourceTest, LeaseFormThatLeasesNothingUsesTheRecordsStatementOrANewOne) {
  factory_ = MakeFactory();
  Rdbms::PooledStatementLease empty;
  // The recipe of the copied table takes no lease. With an empty record it falls back to a new
  // statement on the active connection and leaves the record empty.
  auto onNew = factory_->CreateProbeCopiedTable(empty);
  EXPECT_EQ(empty.GetStatement(), nullptr);
  ASSERT_NE(onNew->Statement(), nullptr);
  EXPECT_EQ(onNew->Statement()->GetConnection(), factory_->GetActiveConnection());

  Rdbms::PooledStatementLease held;
  // The returned object is dropped at once; the call only serves to fill the record, which keeps
  // the lease.
  factory_->CreateProbeTable(held);
  std::shared_ptr<Rdbms::IStatement> heldStatement = held.GetStatement();
  // A record that already holds a statement is used as it is: the copied table builds on it, and
  // no second lease replaces it.
  auto onHeld = factory_->CreateProbeCopiedTable(held);
  EXPECT_EQ(onHeld->Statement(), heldStatement);
  EXPECT_EQ(held.GetStatement(), heldStatement);
}

TEST_P(DaoDataSourceTest, StatementOrderDecidesWhetherARefusedTypeNeedsAConnection) {
  InitialiseRepository(0);
  // Without a connection the factory cannot make a statement, which shows whether it tried.
  ProbeDaoFactory factory(handles_->environment, KvOdbcHandle(), KvOdbcHandle());
  EXPECT_EQ(factory.GetActiveConnection(), nullptr);
  // This recipe checks the type before it makes a statement, so the missing connection is never
  // noticed.
  EXPECT_EQ(ExceptionText([&] { factory.CreateProbeTable(nullptr); }), "Unsupported metadata repository type");
  // Here the statement comes first, so the same refused type fails on the connection before anyone
  // looks at the type.
  EXPECT_EQ(ExceptionText([&] { factory.CreateProbeTableStatementFirst(nullptr); }),
            "Unable to retrieve an active connection");
  // The copied table exists for every type, so the connection is the only thing that can fail.
  EXPECT_EQ(ExceptionText([&] { factory.CreateProbeCopiedTable(nullptr); }), "Unable to retrieve an active connection");
  Rdbms::PooledStatementLease lease;
  // The lease form needs the active connection before it gets to the type, although the statement
  // form of the same recipe refuses the type first.
  EXPECT_EQ(ExceptionText([&] { factory.CreateProbeTable(lease); }), "Unable to retrieve an active connection");

  // With a statement given, nothing needs the connection.
  InitialiseRepository(4);
  ProbeDaoFactory teradata(handles_->environment, KvOdbcHandle(), KvOdbcHandle());
  // The temporary factory is gone at the end of this line, so the statement also has to outlive
  // the factory that made it.
  auto statement = MakeFactory()->NewActiveStatement();
  EXPECT_EQ(teradata.CreateProbeTableStatementFirst(statement)->Statement(), statement);
}

TEST_P(DaoDataSourceTest, LeaseWithoutAnEnvironmentFailsClearly) {
  // The pool belongs to the environment, so leasing fails without one even though both connections
  // are present.
  ProbeDaoFactory factory(KvOdbcHandle(), handles_->connection, handles_->connection);
  Rdbms::PooledStatementLease lease;
  EXPECT_EQ(ExceptionText([&] { factory.CreateProbeTable(lease); }), "Unable to retrieve an active environment");
  EXPECT_EQ(lease.GetStatement(), nullptr);
  // The statement form needs no environment.
  EXPECT_EQ(factory.CreateProbeTable(nullptr)->Flavour(), L"ProbeTableTeradata");
}

TEST_P(DaoDataSourceTest, CallersHandlesStayUsableAfterTheFactoriesAreGone) {
  std::shared_ptr<IProbeTable> survivor;
  {
    // Locals go in reverse order: the lease is given up first, then the second factory, then the
    // first. Only the survivor, declared outside the block, outlives them.
    auto factory = MakeFactory();
    auto other = MakeFactory();  // a second factory over the same handles
    Rdbms::PooledStatementLease lease;
    factory->CreateProbeTable(lease)->Insert(1, L"leased", kLeapDay);
    other->CreateProbeTable(nullptr)->Insert(2, L"direct", kLeapDay);
    survivor = factory->CreateProbeCopiedTable(nullptr);
  }
  // A copied-settings object depends on nothing but its statement.
  EXPECT_EQ(survivor->GetByName(L"leased")->id.Value(), 1);
  EXPECT_EQ(survivor->GetByName(L"direct")->id.Value(), 2);
  // The survivor's statement still sits on the caller's connection, so it has to go before the
  // handles are released.
  survivor.reset();

  // The caller's own statement must still run on the connection both factories have used.
  EXPECT_EQ(handles_->ExecuteOwnStatement(L"DELETE FROM " + GetParam().tableQualifier + L"kv_dao_probe"), SQL_SUCCESS);
  // Nothing of the factories is left on the handles: they disconnect and free cleanly.
  handles_->Release();
}

TEST(DataAccessObjectTest, NoObjectIsMadeWithoutAStatement) {
  // Only the start of the message is compared, so the test does not depend on what follows the
  // colon.
  EXPECT_THAT(ExceptionText([] { Probe::ProbeCopiedTable(CopiedSettings{L"kvrepo.", L";"}, nullptr); }),
              ::testing::StartsWith("Precondition failed at src/dao/DataAccessObject.cpp:"));
}

// Runs every TEST_P once per data source. The last argument names the runs by the description,
// such as "Sqlite"; GoogleTest needs these names to be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(DataSources, DaoDataSourceTest,
                         ::testing::Values(::Kelvarin::Testing::SqliteDaoDataSource(), ::Kelvarin::Testing::TdLiteDaoDataSource()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace Kelvarin::Dao
