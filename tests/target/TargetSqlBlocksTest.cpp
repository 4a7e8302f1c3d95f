// SQL blocks run statement by statement on one target connection.

#include "metacom/EnumerationTexts.h"
#include "platform/Text.h"
#include "tests/target/TargetFixture.h"

namespace Kelvarin::Testing {
namespace {

using TargetAccess::TaskContext;
using Messages = std::vector<std::tuple<std::int32_t, std::wstring, std::wstring>>;

class TargetSqlBlocksTest : public TargetFixture {
 protected:
  void SetUp() override {
    TargetFixture::SetUp();
    Warehouse("CREATE TABLE dw.t (k INTEGER, v VARCHAR(20)); INSERT INTO dw.t VALUES (1, 'a'); "
              "INSERT INTO dw.t VALUES (2, 'b'); INSERT INTO dw.t VALUES (3, 'c')");
    table_ = Lookup(AddTable("t", ConnectionOf(DatabaseType::Teradata), ""));
    context_.carried = 77;
  }
  // Type, message and detail of each task message; every one carries the context's number.
  Messages TaskMessages() {
    Messages messages;
    for (const auto& m : view_->taskMessages) {
      EXPECT_EQ(m.number, 77);
      EXPECT_EQ(m.objectName, L"t");
      messages.emplace_back(m.type, m.message, m.detail);
    }
    return messages;
  }

  structKvlObject table_;
  TaskContext context_;
};

TEST_F(TargetSqlBlocksTest, StatementsRunInOrderAndReportTheirOutcome) {
  const bool ran = target_->RunSqlBlockForObject(
      table_, L"INSERT INTO dw.t VALUES (9, 'a<EOS>b')<EOS>UPDATE dw.t SET v = 'x' WHERE k < 4<EOS>\n<EOS>"
              L"SELECT '-1,careful'<EOS>",
      context_, false);
  EXPECT_TRUE(ran) << Platform::ToUtf8(target_->LastError);
  EXPECT_EQ(Warehouse("SELECT k, v FROM dw.t ORDER BY k"),
            (Rows{{"1", "x"}, {"2", "x"}, {"3", "x"}, {"9", "a<EOS>b"}}));
  EXPECT_EQ(context_.resultCode, -1);
  EXPECT_EQ(context_.resultText, L"SQL Statement Completed\r\ncareful");
  EXPECT_EQ(TaskMessages(),
            (Messages{{2, L"INSERT INTO dw.t VALUES (9, 'a<EOS>b')", L"SQL Statement completed."},
                      {2, L"", L"Status: 1\n\rSQL Statement Completed\r\n1 rows affected\r\n"},
                      {2, L"UPDATE dw.t SET v = 'x' WHERE k < 4", L"SQL Statement completed."},
                      {2, L"", L"Status: 1\n\rSQL Statement Completed\r\n3 rows affected\r\n"},
                      {4, L"SELECT '-1,careful'", L"SQL Statement completed."},
                      {4, L"", L"Status: -1\n\rSQL Statement Completed\r\ncareful"}}));
  EXPECT_EQ(target_->LastSql, L"SELECT '-1,careful'");
  EXPECT_EQ(target_->MessageText(), L"");
  const std::vector<std::wstring> waits(view_->lines.end() - 3, view_->lines.end());
  EXPECT_EQ(waits, (std::vector<std::wstring>{L"wait: Executing t statement 1 ...", L"wait: Executing t statement 2 ...",
                                               L"wait: Executing t statement 3 ..."}));
}

TEST_F(TargetSqlBlocksTest, AFailingStatementEndsTheBlockAndLeavesTheRestAsMessages) {
  EXPECT_FALSE(target_->RunSqlBlockForObject(
      table_, L"SELECT 0,'ok'<EOS>SELECT * FROM dw.missing<EOS>SELECT 3<EOS>DELETE FROM dw.t", context_, false));
  EXPECT_EQ(context_.resultCode, -3);
  EXPECT_TRUE(context_.resultText.starts_with(L"Attempt to execute SQL statement has failed!\n"));
  EXPECT_TRUE(context_.resultText.ends_with(L"does not exist.\r\n")) << Platform::ToUtf8(context_.resultText);
  EXPECT_EQ(target_->LastError, context_.resultText);
  EXPECT_EQ(target_->MessageText(), L"SELECT 3{KV_EOS}DELETE FROM dw.t{KV_EOS}");
  const Messages messages = TaskMessages();
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[2], (std::tuple<std::int32_t, std::wstring, std::wstring>{5, L"SELECT * FROM dw.missing",
                                                                             L"SQL Statement FAILED."}));
  EXPECT_EQ(messages[3], (std::tuple<std::int32_t, std::wstring, std::wstring>{
                             5, L"", L"Status: -3\n\rSQL Statement FAILED."}));
  // The rest of the queue reads as whole messages.
  target_->AddMessage(L"next");
  bool more = false;
  std::wstring message;
  target_->TakeNextMessage(more, message);
  EXPECT_EQ(message, L"SELECT 3");
  EXPECT_EQ(Warehouse("SELECT count(*) FROM dw.t"), (Rows{{"3"}}));
}

// A statement that holds a NUL would be refused where it is sent, after those before it had run:
// the block is refused whole, before its first statement.
TEST_F(TargetSqlBlocksTest, AStatementThatHoldsANulFailsTheBlockBeforeAnyStatementRuns) {
  const std::wstring block =
      L"DELETE FROM dw.t WHERE k = 1<EOS>DELETE FROM dw.t WHERE k > 1" + std::wstring(1, L'\0') + L" AND k = 3";
  EXPECT_FALSE(target_->RunSqlBlockForObject(table_, block, context_, false));
  const std::wstring refusal = L"The statement 2 of the SQL block holds a NUL (U+0000) at character 29, which would "
                               L"cut it short: no statement of the block was sent.";
  EXPECT_EQ(context_.resultCode, -3);
  EXPECT_EQ(context_.resultText, refusal);
  EXPECT_EQ(target_->LastError, refusal);
  EXPECT_EQ(TaskMessages(), (Messages{{5, refusal, L"SQL Statement FAILED."}}));
  EXPECT_EQ(Warehouse("SELECT count(*) FROM dw.t"), (Rows{{"3"}}));
}

// A statement whose output cannot be read whole after its execute succeeded fails the block: its
// rows break off, its columns cannot be counted (the rows were never read), or the rows it touched
// cannot be counted. The rows not read may hold its result code ("-1,careful" a warning, "0,..." a
// failure). Its reason is the result text, and the statements after it are not sent. Each was
// taken for the whole, a success. Beside them the control, whose "N,text" rows are read.
TEST_F(TargetSqlBlocksTest, AStatementWhoseOutputCannotBeReadWholeFailsTheBlock) {
  WriteAnswers("match contains SELECT 'broken'\nrow first\nrow 0,gone wrong\nfetchfails 1 08S01 0 Communication link "
               "failure\nend\n"
               "match contains SELECT 'uncounted'\nrow 0,gone wrong\ncolumncountfails HY000 0 Columns lost\nend\n"
               "match contains UPDATE s SET\ncount 3\nrowcountfails HY000 0 Count lost\nend\n"
               "match contains SELECT 'whole'\nrow first\nrow -1,careful\nend\n"
               "match any\nend\n");
  const structKvlObject scripted = Lookup(AddTable("s", ConnectionOf(DatabaseType::Db2), ""));
  struct Case {
    std::wstring statement;
    std::wstring text;  // the result text
  } cases[] = {
      {L"SELECT 'broken'", L"SQL Statement Completed\r\nfirst\r\nAttempt to read the statement's output has failed!\r\n"
                          L"[tdlite][Teradata Database] Communication link failure\r\n"},
      {L"SELECT 'uncounted'", L"SQL Statement Completed\r\nAttempt to read the statement's output has failed!\r\n"
                             L"[tdlite][Teradata Database] Columns lost\r\n"},
      {L"UPDATE s SET k = 1", L"SQL Statement Completed\r\nAttempt to count the rows the statement affected has "
                             L"failed!\r\n[tdlite][Teradata Database] Count lost\r\n"},
      {L"SELECT 'whole'", L"SQL Statement Completed\r\nfirst\r\ncareful"},
  };
  int number = 0;
  for (const Case& c : cases) {
    const std::string next = "DELETE FROM s WHERE k = " + std::to_string(++number);
    const bool whole = target_->RunSqlBlockForObject(scripted, c.statement + L"<EOS>" + Platform::FromUtf8(next),
                                                     context_, false);
    const bool control = c.statement == L"SELECT 'whole'";
    EXPECT_EQ(whole, control) << Platform::ToUtf8(c.statement);
    if (control) {
      // The last statement run is the one after it.
      EXPECT_EQ(context_.resultCode, 1);
      EXPECT_EQ(ScriptedJournal().back(), next);
      const auto& messages = view_->taskMessages;
      ASSERT_GE(messages.size(), 3u);
      EXPECT_EQ(messages[messages.size() - 3].detail, L"Status: -1\n\r" + c.text);
      continue;
    }
    EXPECT_EQ(context_.resultCode, -3) << Platform::ToUtf8(c.statement);
    EXPECT_EQ(context_.resultText, c.text) << Platform::ToUtf8(c.statement);
    EXPECT_EQ(target_->LastError, context_.resultText) << Platform::ToUtf8(c.statement);
    for (const std::string& line : ScriptedJournal()) EXPECT_NE(line, next);
  }
}

TEST_F(TargetSqlBlocksTest, EmptyBlocksAndQuietFailures) {
  EXPECT_FALSE(target_->RunSqlBlockForObject(table_, L"  \n \t ", context_, false));
  EXPECT_EQ(context_.resultText, L"SQL Block not found or empty. No action");
  EXPECT_EQ(context_.resultCode, -2);
  // The caller's failure says why.
  EXPECT_EQ(target_->LastError, context_.resultText);
  EXPECT_EQ(TaskMessages(), (Messages{{5, L"SQL Block not found or empty. No action", L"SQL Statement Failed"}}));

  EXPECT_FALSE(target_->RunSqlBlockForObject(table_, L"SELECT * FROM dw.missing", context_, true));
  EXPECT_EQ(context_.resultCode, -3);
  EXPECT_EQ(context_.resultText, L"");
}

TEST_F(TargetSqlBlocksTest, NoticesAreGatheredAndLogLinesBecomeRows) {
  WriteAnswers("match equals PRINT 'x'\n"
               "info 01000 0 KvWrkAudit:I|Nightly|load|1|Rows read|0|detail|5|7\n"
               "info 01000 0 plain note   \n"
               "info 01000 0 second note\nend\n");
  ASSERT_TRUE(target_->RunSqlBlock(ConnectionOf(DatabaseType::SqlServer), table_, L"PRINT 'x'", context_, false));
  EXPECT_EQ(context_.resultText, L"Statement Completed with output:\r\n\r\nStatement output data:\r\nplain note\r\n"
                                 L"second note\r\n0 rows affected\r\n");
  EXPECT_EQ(Repository("SELECT wa_status, wa_job, wa_task, wa_message FROM kv_wrk_audit_log"),
            (Rows{{"I", "Nightly", "load", "Rows read"}}));
}

// A notice of 512 characters or more does not fit the diagnostic buffer: its length is said, and
// what fits of it follows without its trailing blanks.
TEST_F(TargetSqlBlocksTest, ANoticeTooLongForTheBufferIsCutAndItsLengthSaid) {
  const std::string fits(511, 'a');
  const std::string justTooLong(512, 'b');
  const std::string cutAtBlanks = std::string(508, 'c') + "    " + std::string(88, 'd');  // 600 characters
  WriteAnswers("match equals PRINT 'long'\ninfo 01000 0 " + fits + "\ninfo 01000 0 " + justTooLong +
               "\ninfo 01000 0 " + cutAtBlanks + "\nend\n");
  ASSERT_TRUE(target_->RunSqlBlock(ConnectionOf(DatabaseType::SqlServer), table_, L"PRINT 'long'", context_, false));
  EXPECT_EQ(context_.resultText,
            L"Statement Completed with output:\r\n\r\nStatement output data:\r\n" + Platform::FromUtf8(fits) +
                L"\r\nMessage length (512) too large (Maximum is 512)\r\n" + std::wstring(511, L'b') +
                L"\r\nMessage length (600) too large (Maximum is 512)\r\n" + std::wstring(508, L'c') +
                L"\r\n0 rows affected\r\n");
  EXPECT_EQ(context_.resultCode, 1);
}

}  // namespace
}  // namespace Kelvarin::Testing
