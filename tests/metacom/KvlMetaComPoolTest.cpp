// The statement pool, the error handler and the log writers of the metadata access object,
// against real repositories through the access layer and the driver manager.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "metacom/KvlMetaCom.h"
#include "metacom/ObjectTypes.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"
#include "tests/metacom/MetaComRepositoryTest.h"

namespace Kelvarin::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// What the log gets of a failure whose error row could not be written either: both reasons.
constexpr wchar_t kRowNotWritten[] = L"\nIts error row could not be written: ";

// What one acquisition hands out. The slot is -1 until an acquisition fills it in. Nothing is
// given back when a Lease goes out of scope: a test that wants the slot free again has to call
// ReleaseStatement with its number.
struct Lease {
  int slot = -1;
  KvOdbcHandle environment, connection, statement;
};

bool Acquire(CKvlMetaCom& metaCom, Lease& lease) {
  return metaCom.AcquireStatement(lease.slot, lease.environment, lease.connection, lease.statement);
}

// The converted text is held in a local because the driver gets only a pointer to it, and SQL_NTS
// makes the driver find the length by the terminator. Success with information counts as success.
bool ExecuteOn(KvOdbcHandle statement, const std::wstring& text) {
  const std::u16string wide = Platform::ToSqlWide(text);
  const SQLRETURN code = SQLExecDirectW(statement, AsSqlWChar(wide), SQL_NTS);
  return code == SQL_SUCCESS || code == SQL_SUCCESS_WITH_INFO;
}

// Descriptors of this process open on the repository file: the driver's connections to it.
int OpenDescriptorsOn(const std::filesystem::path& file) {
  int count = 0;
  // Each entry of this directory is a symbolic link from a descriptor number to what it has open,
  // so comparing the link's target finds the descriptors on the file.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    // A descriptor may be closed between being listed and being read. The error_code form then
    // gives an empty path, which does not match, where the other form would throw.
    if (std::filesystem::read_symlink(entry.path(), error) == file) ++count;
  }
  return count;
}

class MetaComPoolTest : public MetaComRepositoryTest {
 protected:
  // Every slot can be taken, and is given back.
  void ExpectEverySlotFree(CKvlMetaCom& metaCom) {
    // All the slots have to be held at the same time: acquiring and releasing one by one could get
    // the same free slot each time and hide one that was never given back.
    std::vector<Lease> leases(CKvlMetaCom::kPoolSize);
    for (Lease& lease : leases) EXPECT_TRUE(Acquire(metaCom, lease)) << metaCom.LastError;
    for (const Lease& lease : leases) metaCom.ReleaseStatement(lease.slot);
  }
};

TEST_P(MetaComPoolTest, SevenAcquisitionsTakeTheSixSlotsAndAReleasedSlotIsTakenAgain) {
  std::vector<Lease> leases(CKvlMetaCom::kPoolSize);
  // The lowest free slot is taken, so the numbers come out as 0 to 5. Running a statement on each
  // shows that the slot is connected and not merely reserved.
  for (int i = 0; i < CKvlMetaCom::kPoolSize; ++i) {
    ASSERT_TRUE(Acquire(*metaCom_, leases[i])) << metaCom_->LastError;
    EXPECT_EQ(leases[i].slot, i);
    EXPECT_TRUE(ExecuteOn(leases[i].statement, L"SELECT 1")) << "slot " << i;
  }
  // Compares the connection of each later slot with that of slot 0: the slots do not share it.
  for (int i = 1; i < CKvlMetaCom::kPoolSize; ++i) EXPECT_NE(leases[i].connection, leases[0].connection);

  // With every slot held, the pool refuses at once with a message; it neither waits nor grows.
  Lease seventh;
  EXPECT_FALSE(Acquire(*metaCom_, seventh));
  EXPECT_EQ(metaCom_->LastError, L"No Statements available for meta connectivity. Please contact Support.");

  // Slot 3 is now the only free one, so the next acquisition must return it. Its connection and
  // statement handles are the same as before, so releasing a slot keeps it connected, and slots 0
  // and 3 share one environment.
  EXPECT_TRUE(metaCom_->ReleaseStatement(3));
  Lease again;
  ASSERT_TRUE(Acquire(*metaCom_, again));
  EXPECT_EQ(again.slot, 3);
  EXPECT_EQ(again.connection, leases[3].connection);
  EXPECT_EQ(again.statement, leases[3].statement);
  EXPECT_EQ(again.environment, leases[0].environment);
}

TEST_P(MetaComPoolTest, AStatementDroppedWhileTheSlotWasFreeIsReplacedOnTheSameConnection) {
  Lease first;
  ASSERT_TRUE(Acquire(*metaCom_, first)) << metaCom_->LastError;
  metaCom_->ReleaseStatement(first.slot);
  // Frees the statement without telling the pool, whose slot still holds the old handle. The next
  // acquisition has to notice this and make a new statement, while the connection is kept.
  ASSERT_EQ(SQLFreeStmt(first.statement, SQL_DROP), SQL_SUCCESS);

  Lease second;
  ASSERT_TRUE(Acquire(*metaCom_, second)) << metaCom_->LastError;
  EXPECT_EQ(second.slot, first.slot);
  EXPECT_EQ(second.connection, first.connection);
  EXPECT_NE(second.statement, first.statement);
  EXPECT_TRUE(ExecuteOn(second.statement, L"SELECT 1"));
}

TEST_P(MetaComPoolTest, AFailedConnectIsTriedTwiceAndWritesNoErrorRow) {
  // The settings have to change before the access object is made, so that it connects to a source
  // that does not exist.
  InitialiseSettings(L"kvrepo_no_such_source");
  std::unique_ptr<CKvlMetaCom> metaCom = MakeMetaCom();
  std::vector<std::wstring> logged;
  metaCom->SetLogCallback([&logged](const std::wstring& text, int level) {
    EXPECT_EQ(level, 2);
    logged.push_back(text);
  });

  // Taking a reading uses up a number itself. If this one gives 10, the two failed attempts take
  // 11 and 12 and the second reading gives 13, a difference of 3.
  const std::uint64_t before = NextAccessLayerHandle();
  Lease lease;
  EXPECT_FALSE(Acquire(*metaCom, lease));
  // One connection handle per attempt (the reader's and the error row's), then this reading.
  EXPECT_EQ(NextAccessLayerHandle() - before, 3u);

  EXPECT_THAT(metaCom->LastError,
              StartsWith(L"ODBC Meta Connection failed. kv_user on kvrepo_no_such_source (64bit) -The error "
                         L"returned from the odbc connection attempt is:\n "));
  EXPECT_GT(metaCom->LastError.size(), 120u) << "the driver manager's message follows";
  EXPECT_EQ(metaCom->LastStatement, L"Meta Connect");
  // The error row needed a connection too.
  const std::wstring failure = L"ODBC Meta Connection failed. kv_user on kvrepo_no_such_source (64bit) -The error "
                               L"returned from the odbc connection attempt is:\n" +
                               metaCom->diagnosticMessage;
  // The callback gets a single text that holds the failure twice: first as the reader's error,
  // then, after kRowNotWritten, as the reason why the row could not be written, because the writer
  // failed to connect in the same way.
  EXPECT_THAT(logged, ElementsAre(failure + kRowNotWritten + failure));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM kv_wrk_error_log"), 0);
}

TEST_P(MetaComPoolTest, ReleasingAllConnectionsFreesThePoolAndANewEnvironmentServesAgain) {
  // Releasing must also succeed on an access object that has not acquired anything yet.
  EXPECT_TRUE(MakeMetaCom()->ReleaseConnections(true)) << "a pool that was never used";

  Lease lease;
  ASSERT_TRUE(Acquire(*metaCom_, lease));
  // The lease is still held at this point. Releasing the connections frees its slot as well, so
  // the next acquisition gets slot 0 again with a new connection, and the handles in the old lease
  // must not be used any more.
  EXPECT_TRUE(metaCom_->ReleaseConnections(false));
  Lease after;
  ASSERT_TRUE(Acquire(*metaCom_, after)) << metaCom_->LastError;
  EXPECT_EQ(after.slot, 0);
  EXPECT_NE(after.connection, lease.connection);
  EXPECT_TRUE(ExecuteOn(after.statement, L"SELECT 1"));
}

TEST_P(MetaComPoolTest, AStatementOnAMissingTableLeavesItsErrorAndOneErrorRow) {
  std::vector<std::wstring> logged;
  metaCom_->SetLogCallback([&logged](const std::wstring& text, int) { logged.push_back(text); });
  // Without the table the view's statement is refused by the database itself, which gives a real
  // diagnostic to follow through the error handler.
  Repository::ExecuteSql(Db(), "DROP TABLE kv_dim_tab");
  structKvlObject view;
  view.objectType = ObjectType::DimensionView;
  view.objectKey = 12;
  structKvlView definition;

  EXPECT_FALSE(metaCom_->GetViewInfo(view, definition, false));
  EXPECT_EQ(metaCom_->LastError, L"Attempt to find view has failed!\n");
  // The handler goes on to write an error row, or tries to, yet the statement, return code and
  // diagnostic seen here are still those of the failed read. Key 12 of the view appears as the
  // condition on dt_obj_key.
  EXPECT_EQ(metaCom_->LastStatement, L"SELECT dt_view_where,  dt_type_ind, dt_where, dt_attributes, dt_gen_spec, "
                                     L"dt_post_fix,CAST(NULL AS CHAR) FROM " +
                                         Source().schemaPrefix + L"kv_dim_tab WHERE dt_obj_key = 12 ;");
  EXPECT_EQ(metaCom_->lastReturnCode, SQL_ERROR);
  EXPECT_THAT(metaCom_->diagnosticMessage, HasSubstr(L"kv_dim_tab"));
  EXPECT_FALSE(metaCom_->sqlState.empty());

  // With repository procedures the failure ends up as one row and the callback stays silent;
  // without them the callback is what carries it.
  if (Source().runsRepositoryProcedures) {
    EXPECT_THAT(logged, IsEmpty());
    ASSERT_EQ(Count("SELECT COUNT(*) FROM kv_wrk_error_log"), 1);
    EXPECT_EQ(Value("SELECT wd_status FROM kv_wrk_error_log"), "E");
    EXPECT_EQ(Value("SELECT wd_message FROM kv_wrk_error_log"), "Attempt to find view has failed!\n");
    EXPECT_EQ(Value("SELECT wd_db_msg_desc FROM kv_wrk_error_log"), Platform::ToUtf8(metaCom_->diagnosticMessage));
    EXPECT_EQ(Value("SELECT wd_db_msg_code FROM kv_wrk_error_log"), std::to_string(metaCom_->nativeError));
  } else {
    // The error row cannot be written either: the log callback gets the failure and why.
    const std::wstring both = L"Attempt to find view has failed!\n" + metaCom_->diagnosticMessage + kRowNotWritten +
                              L"Attempt to insert error log has failed!\n";
    ASSERT_EQ(logged.size(), 1u);
    // Only the start is compared, because the diagnostic of the failed insert follows it and its
    // text depends on the driver. The size check then makes sure that something does follow.
    EXPECT_THAT(logged[0], StartsWith(both));
    EXPECT_GT(logged[0].size(), both.size()) << "the row's own diagnostic follows";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM kv_wrk_error_log"), 0);
  }
  // The failed read and the writing of its error row must both have given their slots back.
  ExpectEverySlotFree(*metaCom_);
}

TEST_P(MetaComPoolTest, TheLogProceduresAreCalledInTheFormOfTheRepository) {
  // The write succeeds only where the repository has the procedures, but the statement is built in
  // either case, so its text can be checked on every repository.
  const bool written = metaCom_->WriteAuditLog(L"I", L"J", L"T", 3, L"m", L"c", L"d", 7, 9);
  EXPECT_EQ(written, Source().runsRepositoryProcedures) << Platform::ToUtf8(metaCom_->LastError);
  const std::wstring call = L"call " + Source().schemaPrefix + L"KvWrkAudit(\t 'I','J','T', 3 ,'m','c','d', 7 , 9 )";
  // Teradata gets the plain "call ..." text, and the others get the same text inside the braces of
  // the ODBC escape, "{call ...}".
  EXPECT_EQ(metaCom_->LastStatement, IsTeradataRepository() ? call : L"{" + call + L"}");

  // Ten different numbers, so that two values passed in the wrong order would show in the text.
  metaCom_->WriteTaskLog({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  EXPECT_THAT(metaCom_->LastStatement, HasSubstr(L"KvWrkTask(\t 1 ,2 ,3 ,4 ,5 ,6 ,7 ,8 ,9 ,10 )"));
}

TEST_P(MetaComPoolTest, TheWritersStoreEachTextCutToItsColumnWithItsQuotesOnce) {
  if (!Source().runsRepositoryProcedures) GTEST_SKIP() << Source().name << " has no repository procedures";
  // The cut at 1024 characters falls right after a quote: it must not split a doubled one.
  const std::wstring message = std::wstring(1023, L'm') + L"'tail";
  ASSERT_TRUE(metaCom_->WriteAuditLog(L"I", L"Job 'J'", L"Task's", 3, message, L"c'", L"it's", 7, 9))
      << Platform::ToUtf8(metaCom_->LastError);
  // Joining the columns compares the row in one go. The quotes in Job 'J', Task's, c' and it's
  // come back single, so doubling them for the call leaves no trace in the stored text.
  EXPECT_EQ(Value("SELECT wa_status || '|' || wa_job || '|' || wa_task || '|' || wa_sequence || '|' || wa_db_msg_code "
                  "|| '|' || wa_db_msg_desc || '|' || wa_task_key || '|' || wa_job_key FROM kv_wrk_audit_log"),
            "I|Job 'J'|Task's|3|c'|it's|7|9");
  // The message is 1023 + 1 + 4 = 1028 characters long. Cut to 1024 it keeps the quote as its last
  // character and loses "tail". Had the quote been doubled before the cut, only half of the pair
  // would have been left.
  EXPECT_EQ(Value("SELECT wa_message FROM kv_wrk_audit_log"), std::string(1023, 'm') + "'");

  ASSERT_TRUE(metaCom_->WriteErrorLog(L"E", L"J", L"T", 4, L"don't", L"42", L"a'b", 7, 9, L"type'1"));
  EXPECT_EQ(Value("SELECT wd_message || '|' || wd_db_msg_desc || '|' || wd_msg_type_code FROM kv_wrk_error_log"),
            "don't|a'b|type'1");
}

TEST_P(MetaComPoolTest, ForwardedLogLinesReachTheirLogs) {
  if (!Source().runsRepositoryProcedures) GTEST_SKIP() << Source().name << " has no repository procedures";
  // The task line below supplies counts for a run that already exists, so a row with the same
  // task, job and sequence has to be there first.
  Seed().Insert("kv_wrk_task_run", {{"wtr_task_key", std::int64_t{7}},
                                    {"wtr_job_key", std::int64_t{9}},
                                    {"wtr_sequence", std::int64_t{3}}});

  // The text before the marker KvWrkTask: is ignored. After an empty first field come job 9, task
  // 7 and sequence 3, which match the seeded row, and then the seven counts in the order in which
  // the query reads them.
  std::wstring task = L"*** Warning: KvWrkTask:,9,7,3,10,20,30,40,50,60,70";
  EXPECT_TRUE(metaCom_->ForwardLogLine(task)) << Platform::ToUtf8(metaCom_->LastError);
  // A line that has reached its log is emptied, which tells the caller that nothing of it is left
  // to show.
  EXPECT_THAT(task, IsEmpty());
  EXPECT_EQ(Value("SELECT wtr_inserted || ',' || wtr_updated || ',' || wtr_replaced || ',' || wtr_deleted || ',' || "
                  "wtr_discarded || ',' || wtr_rejected || ',' || wtr_errors FROM kv_wrk_task_run"),
            "10,20,30,40,50,60,70");

  // An error line separates its fields with bars instead of commas. The mark <NULL> is taken out
  // of a field's text, so "it's <NULL>fine" is stored as "it's fine".
  std::wstring error = L"BTEQ: KvWrkError:E|Job|Task|3|msg|c1|it's <NULL>fine|7|9|T2";
  EXPECT_TRUE(metaCom_->ForwardLogLine(error));
  EXPECT_EQ(Value("SELECT wd_db_msg_desc || '|' || wd_msg_type_code FROM kv_wrk_error_log"), "it's fine|T2");

  // A line without one of the markers is not forwarded: the answer is false and the text stays for
  // the caller.
  std::wstring plain = L"*** Query completed. 2 rows found.";
  EXPECT_FALSE(metaCom_->ForwardLogLine(plain));
  EXPECT_EQ(plain, L"*** Query completed. 2 rows found.");
}

TEST_P(MetaComPoolTest, AForwardedLineThatCannotBeWrittenStaysAsItWas) {
  if (Source().runsRepositoryProcedures) GTEST_SKIP() << "the write succeeds on " << Source().name;
  // The line may be emptied only after a successful write, or its content would be lost. The quote
  // in "it's" also has to stay single, since doubling it is a matter for the call alone.
  std::wstring line = L"KvWrkAudit:I|J|it's|3|m|c|d|7|9";
  EXPECT_FALSE(metaCom_->ForwardLogLine(line));
  EXPECT_EQ(line, L"KvWrkAudit:I|J|it's|3|m|c|d|7|9");
}

TEST_P(MetaComPoolTest, AThousandReadsMakeNoHandlesAndLeaveEverySlotFree) {
  const int connection = Seed().AddConnection({.name = "Source", .odbcSource = "src", .databaseId = "src_db"});
  const int script = Seed().AddScript({.name = "copy", .lines = {"cp a b", "ls"}});
  const int loadTable = Seed().AddLoadTable({.name = "load_sales", .connectionKey = connection});
  Seed().AddTableAttributes(loadTable, "S", {{"ta_text_12", std::string("COLLECT STATISTICS")}});

  // Six kinds of read take turns by i % 6, so the warm-up of six calls below goes through each of
  // them once.
  const auto readOnce = [&](int i) {
    switch (i % 6) {
      case 0: {
        structKvlObject object;
        // The table was seeded as load_sales: the lookup by name ignores the case of the letters.
        object.name = L"LOAD_SALES";
        EXPECT_EQ(metaCom_->LookupObject(object, false, false), KvlObjectLookupResult::Found);
        break;
      }
      case 1: {
        structKvlConnection source;
        source.connectionKey = connection;
        EXPECT_TRUE(metaCom_->GetConnectionInfo(source, false));
        break;
      }
      case 2: EXPECT_EQ(metaCom_->GetScriptLines(script).Value(), L"cp a b{KV_EOL}ls{KV_EOL}"); break;
      case 3: {
        structKvlLoadTable table;
        table.loadTableKey = loadTable;
        EXPECT_TRUE(metaCom_->GetLoadTableInfo(table).IsFound());
        break;
      }
      case 4: {
        const Platform::Lookup<std::wstring> text = metaCom_->GetTableAttributeText(loadTable, 10);
        // ASSERT_TRUE returns from the lambda alone, so the reads that follow still run, but
        // Value() is not called on a lookup that found nothing.
        ASSERT_TRUE(text.IsFound());
        EXPECT_EQ(text.Value(), L"COLLECT STATISTICS");
        break;
      }
      case 5: {
        // A failing statement: the error path gives its slot back too.
        structKvlObject view;
        view.objectType = ObjectType::View;
        view.objectKey = 1;
        structKvlView definition;
        EXPECT_FALSE(metaCom_->GetViewInfo(view, definition, false));
        break;
      }
    }
  };
  for (int i = 0; i < 6; ++i) readOnce(i);  // every slot the reads need is connected now

  // Both baselines are taken after the warm-up, since the first use of a slot does make handles
  // and opens the file.
  const std::uint64_t handlesBefore = NextAccessLayerHandle();
  const int descriptorsBefore = OpenDescriptorsOn(repository_.file);
  // Of the 1000 reads, 166 take the failing branch, far more than the six slots: an error path
  // that kept its slot would exhaust the pool within the loop.
  for (int i = 0; i < 1000; ++i) readOnce(i);
  // The difference of 1 is the second reading's own number, so the reads between the two made no
  // handles.
  EXPECT_EQ(NextAccessLayerHandle() - handlesBefore, 1u) << "handles made by the reads";
  // The handle counter covers the access layer only; the descriptor count shows that the driver
  // has not opened the file again underneath it.
  EXPECT_EQ(OpenDescriptorsOn(repository_.file), descriptorsBefore) << "driver connections to the repository";
  ExpectEverySlotFree(*metaCom_);
}

// Every test above runs once for each repository data source, which is why some of them branch or
// skip on what Source() says the repository can do.
INSTANTIATE_TEST_SUITE_P(Repositories, MetaComPoolTest, ::testing::ValuesIn(RepositoryDataSources()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace Kelvarin::Testing
