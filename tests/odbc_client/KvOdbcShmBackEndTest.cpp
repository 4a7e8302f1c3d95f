// The shared-memory back end against a server in the test process whose answers each test
// writes: what goes out for each call, what comes back into the caller's buffers, and the
// failures a faulty server must cause rather than harm.

#include "odbc_client/KvOdbcShmBackEnd.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>

#include "odbc_bridge/OdbcCallError.h"
#include "odbc_client/KvOdbcShmOutputs.h"
#include "odbc_client/SharedMemoryBufferClient.h"
#include "tests/odbc_client/InProcessShmServer.h"
#include "tests/support/ExceptionText.h"

namespace Kelvarin {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using Testing::ServerScript;
using Testing::WriteResult;

using ::Kelvarin::Testing::ExceptionText;

// Scripts the server's replies byte by byte and checks how the shared-memory back end turns them
// into return codes, filled buffers, cached rows and exceptions. The fixture maps a request code
// to an answer; a back end call sends its request, the in-process server looks the answer up and
// writes it, and the back end decodes it. The script also records requests, so tests can tell a
// call that was answered locally from one that was sent. Answers must be set before the call that
// needs them and stay in force until replaced. The last tests do without the fixture, to claim
// another server process or to store value records directly.
struct Value {
  std::uint16_t index;
  std::int32_t indicator;
  std::vector<std::uint8_t> bytes;
};

// The layout of a value list: a 32-bit count, then for each value a 16-bit index, a 32-bit
// indicator, a 32-bit byte length and the bytes. One 4-byte integer thus takes 4 + 10 + 4 = 18
// bytes, and an empty list is just the zero count. The indicator is written separately from the
// length because the two differ for text that carries a terminator.
void WriteValues(BufferView& reply, const std::vector<Value>& values) {
  reply.Write(static_cast<std::uint32_t>(values.size()));
  for (const Value& value : values) {
    reply.Write(value.index);
    reply.Write(value.indicator);
    reply.Write(static_cast<std::uint32_t>(value.bytes.size()));
    reply.WriteBytes(value.bytes.data(), value.bytes.size());
  }
}

// Copies the object representation, so T must be trivially copyable, and its width decides the
// length sent: an std::int32_t gives 4 bytes.
template <typename T>
std::vector<std::uint8_t> Bytes(const T& value) {
  std::vector<std::uint8_t> bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

// Two bytes for each UTF-16 unit, with no terminator added. A caller that wants one on the wire
// puts it in the view with an explicit length, as in std::u16string(u"abc\0", 4), which gives 8
// bytes; without the length the string would stop at the null.
std::vector<std::uint8_t> WideBytes(std::u16string_view text) {
  std::vector<std::uint8_t> bytes(text.size() * 2);
  std::memcpy(bytes.data(), text.data(), bytes.size());
  return bytes;
}

class ShmBackEndTest : public ::testing::Test {
 protected:
  using Payload = std::function<void(BufferView&)>;

  // Installs one responder that looks the request code up in answers_ at the time of the request,
  // so a test can change an answer between two calls. A code without an entry gets the generic
  // success reply, which spares tests from scripting calls they don't examine.
  ShmBackEndTest() {
    script_->respond = [this](std::uint32_t code, BufferView&, const MessageBuffer& out) {
      auto answer = answers_.find(static_cast<ShmRequest>(code));
      if (answer != answers_.end()) return answer->second(out);
      // Success, then zeros for whatever fields the slot reads after the return code.
      WriteResult(out, [](BufferView& reply) {
        reply.Write<std::int16_t>(SQL_SUCCESS);
        const std::uint8_t zeros[64] = {};
        reply.WriteBytes(zeros, sizeof zeros);
      });
    };
    // Allocation needs an answer of its own, since the generic zeros would name handle 0. Every
    // statement is handle 5 unless a test replaces this, and the checks on sent fields expect that
    // number.
    Answer(ShmRequest::AllocStmt, [](BufferView& reply) {
      reply.Write<std::int16_t>(SQL_SUCCESS);
      reply.Write<std::int32_t>(5);
    });
  }

  // Wraps the payload as a normal result message. The payload starts with the 16-bit return code,
  // followed by the fields that the particular call reads. A second call for the same code
  // replaces the first.
  void Answer(ShmRequest code, Payload payload) {
    answers_[code] = [payload](const MessageBuffer& out) { WriteResult(out, payload); };
  }
  // For answers that are not a result message: the callback gets the bare buffer and has to write
  // the whole reply, or deliberately none.
  void AnswerRaw(ShmRequest code, std::function<void(const MessageBuffer&)> answer) {
    answers_[code] = std::move(answer);
  }

  // Uses EXPECT rather than ASSERT because a fatal assertion returns without a value, which this
  // function's return type doesn't allow.
  KvOdbcHandle NewStatement() {
    KvOdbcHandle statement;
    EXPECT_EQ(backEnd_.SQLAllocStmt(KvOdbcHandle(2), &statement), SQL_SUCCESS);
    return statement;
  }

  // Order matters here. backEnd_ is initialized from script_, so it must come after it, and being
  // last it is destroyed first, while the script and the answers that the responder reads still
  // exist. The responder is set only in the constructor body, which is early enough because
  // building the back end does not start the server.
  std::shared_ptr<ServerScript> script_ = std::make_shared<ServerScript>();
  std::map<ShmRequest, std::function<void(const MessageBuffer&)>> answers_;
  KvOdbcShmBackEnd backEnd_{DsnArchitecture::Bits32, std::make_unique<Testing::InProcessShmServerFactory>(script_)};
};

// The server stands on the last row of a fetch reply: a row served before that one cannot be read
// there any more.
TEST_F(ShmBackEndTest, AValueOfARowFetchedAheadOfTheServersIsNeverAskedFor) {
  Answer(ShmRequest::Fetch, [](BufferView& reply) {
    // Two rows in one reply: the first SQLFetch serves row one from it while the server already
    // stands on row two.
    for (int row = 0; row < 2; ++row) {
      reply.Write<std::int16_t>(SQL_SUCCESS);
      WriteValues(reply, {});
    }
  });
  KvOdbcHandle statement = NewStatement();
  ASSERT_EQ(backEnd_.SQLFetch(statement), SQL_SUCCESS);
  SQLWCHAR text[8] = {};
  SQLLEN indicator = 0;
  EXPECT_EQ(ExceptionText([&] { backEnd_.SQLGetData(statement, 1, SQL_C_WCHAR, text, sizeof text, &indicator); }),
            "SQLGetData on a row that was fetched ahead of the server's");
  EXPECT_EQ(script_->Count(ShmRequest::GetData), 0u);

  // The last row of the reply is the server's own.
  Answer(ShmRequest::GetData, [](BufferView& reply) {
    reply.Write<std::int16_t>(SQL_SUCCESS);
    // Three units with the terminator make 6 bytes, while the indicator of 4 counts only the text
    // "ab". The record has the same field order as one entry of a value list, but without a
    // leading count.
    const std::vector<std::uint8_t> bytes = WideBytes(std::u16string(u"ab\0", 3));
    reply.Write<std::uint16_t>(1);
    reply.Write<std::int32_t>(4);
    reply.Write(static_cast<std::uint32_t>(bytes.size()));
    reply.WriteBytes(bytes.data(), bytes.size());
  });
  // Serves the second cached row. Client and server now stand on the same row, so SQLGetData may
  // be forwarded.
  ASSERT_EQ(backEnd_.SQLFetch(statement), SQL_SUCCESS);
  EXPECT_EQ(backEnd_.SQLGetData(statement, 1, SQL_C_WCHAR, text, sizeof text, &indicator), SQL_SUCCESS);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text)), u"ab");
  EXPECT_EQ(indicator, 4);
}

TEST_F(ShmBackEndTest, ThreeRowsAreServedByOneFetchRequest) {
  Answer(ShmRequest::Fetch, [](BufferView& reply) {
    for (std::int32_t id : {1, 2, 3}) {
      reply.Write<std::int16_t>(SQL_SUCCESS);
      WriteValues(reply, {{1, 4, Bytes(id)}});
    }
    // The end of the result travels as an entry like a row, with its own return code and an empty
    // value list, so it is cached too.
    reply.Write<std::int16_t>(SQL_NO_DATA);
    WriteValues(reply, {});
  });
  KvOdbcHandle statement = NewStatement();
  SQLINTEGER id = 0;
  SQLLEN indicator = 0;
  ASSERT_EQ(backEnd_.SQLBindCol(statement, 1, SQL_C_SLONG, &id, sizeof id, &indicator), SQL_SUCCESS);

  for (SQLINTEGER expected : {1, 2, 3}) {
    ASSERT_EQ(backEnd_.SQLFetch(statement), SQL_SUCCESS);
    EXPECT_EQ(id, expected);
    EXPECT_EQ(indicator, 4);
  }
  // Still answered from the first reply: three rows and the end marker make four fetches for one
  // request.
  EXPECT_EQ(backEnd_.SQLFetch(statement), SQL_NO_DATA);
  EXPECT_EQ(script_->Count(ShmRequest::Fetch), 1u);
  // The script repeats the same reply, so the new request begins at row one again and succeeds.
  EXPECT_EQ(backEnd_.SQLFetch(statement), SQL_SUCCESS);  // the cache is used up: a new request
  EXPECT_EQ(script_->Count(ShmRequest::Fetch), 2u);
}

TEST_F(ShmBackEndTest, ClosingTheCursorDiscardsTheRowsNotYetServed) {
  Answer(ShmRequest::Fetch, [](BufferView& reply) {
    for (SQLRETURN result : {SQL_SUCCESS, SQL_SUCCESS, SQL_NO_DATA}) {
      reply.Write<std::int16_t>(result);
      WriteValues(reply, {});
    }
  });
  KvOdbcHandle statement = NewStatement();
  ASSERT_EQ(backEnd_.SQLFetch(statement), SQL_SUCCESS);
  // Two entries of the reply are still cached at this point. If the close kept them, the next
  // fetch would be served locally and the request count would stay at 1.
  ASSERT_EQ(backEnd_.SQLFreeStmt(statement, SQL_CLOSE), SQL_SUCCESS);
  ASSERT_EQ(backEnd_.SQLFetch(statement), SQL_SUCCESS);
  EXPECT_EQ(script_->Count(ShmRequest::Fetch), 2u);
  // A new execution does not serve rows of the earlier one either.
  ASSERT_EQ(backEnd_.SQLExecDirectW(statement, AsSqlWChar(u"SELECT 1"), SQL_NTS), SQL_SUCCESS);
  // The second reply also left two entries behind, and no close comes between it and the execute.
  // Only the execute itself can have discarded them, which the third request proves.
  ASSERT_EQ(backEnd_.SQLFetch(statement), SQL_SUCCESS);
  EXPECT_EQ(script_->Count(ShmRequest::Fetch), 3u);
}

TEST_F(ShmBackEndTest, ARowThatEndsTheResultEndsItsReply) {
  KvOdbcHandle statement = NewStatement();
  SQLINTEGER id = 0;
  SQLLEN indicator = 0;
  ASSERT_EQ(backEnd_.SQLBindCol(statement, 1, SQL_C_SLONG, &id, sizeof id, &indicator), SQL_SUCCESS);
  // Last in its reply: returned, after its values are stored.
  Answer(ShmRequest::Fetch, [](BufferView& reply) {
    // An error code ends the result just as SQL_NO_DATA does, so no further entry may follow it in
    // the same reply.
    reply.Write<std::int16_t>(SQL_ERROR);
    WriteValues(reply, {{1, 4, Bytes(std::int32_t{9})}});
  });
  EXPECT_EQ(backEnd_.SQLFetch(statement), SQL_ERROR);
  EXPECT_EQ(id, 9);
  // Followed by more rows: a broken invariant.
  Answer(ShmRequest::Fetch, [](BufferView& reply) {
    for (SQLRETURN result : {SQL_ERROR, SQL_SUCCESS}) {
      reply.Write<std::int16_t>(result);
      WriteValues(reply, {});
    }
  });
  // Neither entry is served: the inconsistent reply is rejected as soon as the fetch decodes it.
  // Only the start of the message is compared because the rest holds a source line number.
  EXPECT_THAT(ExceptionText([&] { backEnd_.SQLFetch(statement); }),
              StartsWith("Precondition failed at src/odbc_client/SharedMemoryReplies.cpp:"));
}

TEST_F(ShmBackEndTest, ExecuteSendsTheInputValuesAndStoresTheOutputValues) {
  Answer(ShmRequest::ExecDirectW, [](BufferView& reply) {
    reply.Write<std::int16_t>(SQL_SUCCESS);
    // The index is the parameter number, so this value goes to parameter 2. Its 8 bytes include
    // the terminator; the indicator of 6 does not.
    WriteValues(reply, {{2, 6, WideBytes(std::u16string(u"abc\0", 4))}});
  });
  KvOdbcHandle statement = NewStatement();
  SQLINTEGER input = 7;
  SQLLEN inputIndicator = sizeof input;
  SQLWCHAR output[8] = {};
  SQLLEN outputIndicator = 0;
  ASSERT_EQ(backEnd_.SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &input, 0,
                                      &inputIndicator),
            SQL_SUCCESS);
  ASSERT_EQ(backEnd_.SQLBindParameter(statement, 2, SQL_PARAM_OUTPUT, SQL_C_WCHAR, SQL_WVARCHAR, 7, 0, output,
                                      sizeof output, &outputIndicator),
            SQL_SUCCESS);
  // The length of 6 counts characters and cuts the statement before the parenthesis, which shows
  // that an explicit length is honoured instead of reading up to the terminator.
  ASSERT_EQ(backEnd_.SQLExecDirectW(statement, AsSqlWChar(u"CALL p(?, ?)"), 6), SQL_SUCCESS);

  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(output)), u"abc");
  EXPECT_EQ(outputIndicator, 6);
  // Sent: the handle, "CALL p" with a terminator, and the input parameter alone.
  ServerScript::Request sent = script_->Last(ShmRequest::ExecDirectW);
  // The recorded fields are read back in the order they were sent. After the text come a value
  // count of 1 and one record: parameter 1, indicator 4, length 4, value 7. Nothing may remain, so
  // the output parameter is known to have been left out.
  BufferView fields(sent.fields.data(), sent.fields.size());
  EXPECT_EQ(fields.Read<std::int32_t>(), 5);
  EXPECT_EQ(fields.ReadWideText(), std::u16string(u"CALL p\0", 7));
  EXPECT_EQ(fields.Read<std::uint32_t>(), 1u);
  EXPECT_EQ(fields.Read<std::uint16_t>(), 1);
  EXPECT_EQ(fields.Read<std::int32_t>(), 4);
  EXPECT_EQ(fields.Read<std::uint32_t>(), 4u);
  EXPECT_EQ(fields.Read<std::int32_t>(), 7);
  EXPECT_EQ(fields.Remaining(), 0u);
}

TEST_F(ShmBackEndTest, AValueLongerThanItsBufferIsCutToItAndReportedAsTruncation) {
  Answer(ShmRequest::Fetch, [](BufferView& reply) {
    reply.Write<std::int16_t>(SQL_SUCCESS);
    // The text is 10 units or 20 bytes with its terminator, against a bound buffer of 8 bytes.
    // Three units and a terminator fit, which leaves "abc".
    WriteValues(reply, {{1, 18, WideBytes(std::u16string(u"abcdefghi\0", 10))}, {2, 4, Bytes(std::int32_t{11})}});
  });
  KvOdbcHandle statement = NewStatement();
  struct {
    SQLWCHAR text[4];
    std::uint8_t guard[16];
  } target{};
  // The guard lies directly behind the text buffer, so a copy of the full 20 bytes would overwrite
  // its first 12 and the loop below would notice.
  std::memset(target.guard, 0xAB, sizeof target.guard);
  SQLLEN textIndicator = 0;
  SQLINTEGER number = 0;  // a fixed-length type: its buffer length is ignored, as by ODBC
  ASSERT_EQ(backEnd_.SQLBindCol(statement, 1, SQL_C_WCHAR, target.text, sizeof target.text, &textIndicator),
            SQL_SUCCESS);
  ASSERT_EQ(backEnd_.SQLBindCol(statement, 2, SQL_C_SLONG, &number, 0, nullptr), SQL_SUCCESS);

  // The server answered plain SQL_SUCCESS; the back end raises the code itself because it had to
  // cut a value. The second column is still stored in full.
  EXPECT_EQ(backEnd_.SQLFetch(statement), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(target.text)), u"abc");
  EXPECT_EQ(textIndicator, 18);  // the whole length, as a driver reports a cut value
  EXPECT_EQ(number, 11);
  for (std::uint8_t byte : target.guard) ASSERT_EQ(byte, 0xAB);

  // The reason is this back end's to give: the server's fetch succeeded and has no record.
  SQLWCHAR state[6] = {};
  SQLINTEGER native = -1;
  SQLWCHAR message[64] = {};
  SQLSMALLINT length = 0;
  ASSERT_EQ(backEnd_.SQLGetDiagRecW(SQL_HANDLE_STMT, statement, 1, state, &native, message, 64, &length), SQL_SUCCESS);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(state)), u"01004");
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(message)), u"String data, right truncated");
  EXPECT_EQ(native, 0);
  // There is exactly one local record. Reading it through SQLGetDiagRecW does not use it up, so
  // SQLErrorA below still finds it.
  EXPECT_EQ(backEnd_.SQLGetDiagRecW(SQL_HANDLE_STMT, statement, 2, state, &native, message, 64, &length), SQL_NO_DATA);
  SQLCHAR narrowState[6] = {};
  SQLCHAR narrowMessage[8] = {};
  EXPECT_EQ(backEnd_.SQLErrorA(KvOdbcHandle(), KvOdbcHandle(), statement, narrowState, &native, narrowMessage, 8, &length),
            SQL_SUCCESS_WITH_INFO);  // the message cut to its buffer in turn
  EXPECT_EQ(std::string(reinterpret_cast<char*>(narrowState)), "01004");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(narrowMessage)), "String ");
  // The length is that of the whole message, 28 characters, although only 7 and a terminator
  // fitted into the buffer.
  EXPECT_EQ(length, 28);
  EXPECT_EQ(script_->Count(ShmRequest::GetDiagRecW) + script_->Count(ShmRequest::ErrorA), 0u);
  // SQLError took the record; a later call's diagnostics are the server's again.
  EXPECT_EQ(backEnd_.SQLErrorW(KvOdbcHandle(), KvOdbcHandle(), statement, state, &native, message, 64, &length),
            SQL_SUCCESS);
  EXPECT_EQ(script_->Count(ShmRequest::ErrorW), 1u);
  // Truncates once more to create a new local record, then lets a successful close replace it: the
  // diagnostics request after that goes to the server.
  EXPECT_EQ(backEnd_.SQLFetch(statement), SQL_SUCCESS_WITH_INFO);
  ASSERT_EQ(backEnd_.SQLFreeStmt(statement, SQL_CLOSE), SQL_SUCCESS);
  backEnd_.SQLGetDiagRecW(SQL_HANDLE_STMT, statement, 1, state, &native, message, 64, &length);
  EXPECT_EQ(script_->Count(ShmRequest::GetDiagRecW), 1u);
}

// What the client knows of a server statement comes from the server's answers: a close is
// answered here only after an execute that ended in plain success, that the server marked as
// leaving no result, and that no later answer put in doubt.
TEST_F(ShmBackEndTest, ACloseIsAnsweredHereOnlyWhenTheServerSaidItWouldChangeNothing) {
  struct Case {
    const char* what;
    SQLRETURN executed;
    std::optional<std::uint8_t> flags;  // none: a server that adds nothing after the values
    // An optional call made between the execute and the close, to see whether it puts the server's
    // earlier statement in doubt.
    std::function<void(KvOdbcHandle)> then;
    std::size_t closesSent;
  };
  SQLINTEGER value = 0;
  const std::vector<Case> cases = {
      {"no result", SQL_SUCCESS, kExecutedWithoutResult, nullptr, 0},
      {"a result", SQL_SUCCESS, 0, nullptr, 1},
      {"a server that does not say", SQL_SUCCESS, std::nullopt, nullptr, 1},
      {"success with information", SQL_SUCCESS_WITH_INFO, kExecutedWithoutResult, nullptr, 1},
      {"a binding since", SQL_SUCCESS, kExecutedWithoutResult,
       [&](KvOdbcHandle statement) { backEnd_.SQLBindCol(statement, 1, SQL_C_SLONG, &value, 0, nullptr); }, 0},
      {"a failed binding since", SQL_SUCCESS, kExecutedWithoutResult,
       [&](KvOdbcHandle statement) {
         Answer(ShmRequest::BindCol, [](BufferView& reply) { reply.Write<std::int16_t>(SQL_ERROR); });
         backEnd_.SQLBindCol(statement, 1, SQL_C_SLONG, &value, 0, nullptr);
       },
       1},
      {"a fetch since", SQL_SUCCESS, kExecutedWithoutResult,
       [&](KvOdbcHandle statement) { backEnd_.SQLFetch(statement); }, 1},
  };
  for (const Case& test : cases) {
    // The failed-binding case leaves its error answer in the map. Removing it gives each case the
    // generic success for SQLBindCol again.
    answers_.erase(ShmRequest::BindCol);
    Answer(ShmRequest::ExecDirectW, [&test](BufferView& reply) {
      reply.Write<std::int16_t>(test.executed);
      WriteValues(reply, {});
      // The flags byte is optional and follows the values. When it is absent the back end has to
      // assume a result may be open and send the close.
      if (test.flags) reply.Write<std::uint8_t>(*test.flags);
    });
    KvOdbcHandle statement = NewStatement();
    ASSERT_EQ(backEnd_.SQLExecDirectW(statement, AsSqlWChar(u"INSERT INTO t VALUES (1)"), SQL_NTS), test.executed);
    if (test.then) test.then(statement);
    // The script's counts run on across the cases, so each case looks only at the difference made
    // by its own close.
    const std::size_t before = script_->Count(ShmRequest::FreeStmt);
    EXPECT_EQ(backEnd_.SQLFreeStmt(statement, SQL_CLOSE), SQL_SUCCESS) << test.what;
    EXPECT_EQ(script_->Count(ShmRequest::FreeStmt) - before, test.closesSent) << test.what;
  }
}

// A close answered here leaves the server's statement executed. The calls that would tell the
// difference send that close first; the others, and a new execute, need not.
TEST_F(ShmBackEndTest, ACloseAnsweredHereReachesTheServerBeforeACallThatWouldSeeIt) {
  Answer(ShmRequest::ExecDirectW, [](BufferView& reply) {
    reply.Write<std::int16_t>(SQL_SUCCESS);
    WriteValues(reply, {});
    reply.Write<std::uint8_t>(kExecutedWithoutResult);
  });
  KvOdbcHandle statement = NewStatement();
  // Lists the request codes recorded from a given position on. It takes the script's lock because
  // the serving thread uses the same script.
  auto codesSince = [&](std::size_t first) {
    std::vector<ShmRequest> codes;
    std::lock_guard lock(script_->mutex);
    for (std::size_t i = first; i < script_->requests.size(); ++i) {
      codes.push_back(static_cast<ShmRequest>(script_->requests[i].code));
    }
    return codes;
  };
  // Taken after the allocation, so that request does not appear in the expected list.
  const std::size_t start = script_->Total();
  SQLINTEGER value = 0;
  SQLLEN rows = 0;
  ASSERT_EQ(backEnd_.SQLExecDirectW(statement, AsSqlWChar(u"INSERT INTO t VALUES (1)"), SQL_NTS), SQL_SUCCESS);
  ASSERT_EQ(backEnd_.SQLFreeStmt(statement, SQL_CLOSE), SQL_SUCCESS);
  // Sent without the pending close before it, since a binding does not depend on whether the
  // cursor is open.
  ASSERT_EQ(backEnd_.SQLBindCol(statement, 1, SQL_C_SLONG, &value, 0, nullptr), SQL_SUCCESS);
  // A row count would differ on a closed statement, so the deferred close is sent first and
  // accounts for the single FreeStmt in the list.
  ASSERT_EQ(backEnd_.SQLRowCount(statement, &rows), SQL_SUCCESS);
  // Sends nothing: the deferred close has just reached the server, so the statement is already
  // closed there.
  ASSERT_EQ(backEnd_.SQLFreeStmt(statement, SQL_CLOSE), SQL_SUCCESS);
  ASSERT_EQ(backEnd_.SQLExecDirectW(statement, AsSqlWChar(u"INSERT INTO t VALUES (2)"), SQL_NTS), SQL_SUCCESS);
  ASSERT_EQ(backEnd_.SQLFreeStmt(statement, SQL_CLOSE), SQL_SUCCESS);
  // The close before this was answered locally and is never sent, since the new execute supersedes
  // it. That is why two ExecDirectW codes stand next to each other at the end.
  ASSERT_EQ(backEnd_.SQLExecDirectW(statement, AsSqlWChar(u"INSERT INTO t VALUES (3)"), SQL_NTS), SQL_SUCCESS);
  EXPECT_EQ(codesSince(start),
            (std::vector<ShmRequest>{ShmRequest::ExecDirectW, ShmRequest::BindCol, ShmRequest::FreeStmt,
                                     ShmRequest::RowCount, ShmRequest::ExecDirectW, ShmRequest::ExecDirectW}));
}

TEST_F(ShmBackEndTest, BufferLengthsAreKeptWholeAndSentClampedNegativeOnesRefused) {
  KvOdbcHandle statement = NewStatement();
  char buffer[8];
  // The buffer really has 8 bytes, but nothing is fetched into it; only the length that goes out
  // is of interest.
  ASSERT_EQ(backEnd_.SQLBindCol(statement, 3, SQL_C_BINARY, buffer, 3000000000LL, nullptr), SQL_SUCCESS);
  ServerScript::Request sent = script_->Last(ShmRequest::BindCol);
  BufferView fields(sent.fields.data(), sent.fields.size());
  // Skips 10 bytes to reach the buffer length, a signed 32-bit field. 3000000000 does not fit into
  // it and is sent as the largest value that does.
  fields.ReadBytes(4 + 2 + 2 + 2);  // handle, column, C type, the descriptor's column
  EXPECT_EQ(fields.Read<std::int32_t>(), 2147483647);

  // Negative lengths are refused rather than clamped, for columns and parameters alike.
  EXPECT_EQ(ExceptionText([&] { backEnd_.SQLBindCol(statement, 1, SQL_C_BINARY, buffer, -1, nullptr); }),
            "-1 is out of range: < 0");
  EXPECT_EQ(ExceptionText([&] {
              backEnd_.SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_BINARY, 8, 0, buffer, -1,
                                        nullptr);
            }),
            "-1 is out of range: < 0");
}

TEST_F(ShmBackEndTest, WhatCannotBeForwardedFailsBeforeAnyRequest) {
  KvOdbcHandle statement = NewStatement();
  // Counted after the allocation, which sends a request itself. From here on the total must not
  // move until the supported calls below.
  const std::size_t requests = script_->Total();
  char buffer[8];
  // Each call is paired with the exact text of its exception. The range cases sit just outside or
  // well outside the wire type: 0x100000000 is one more than a 32-bit unsigned attribute value can
  // hold, and handles travel as signed 32-bit numbers.
  const std::vector<std::pair<std::function<void()>, std::string>> cases = {
      {[&] { backEnd_.SQLBindParameter(statement, 1, SQL_PARAM_INPUT_OUTPUT, SQL_C_CHAR, SQL_CHAR, 8, 0, buffer, 8, nullptr); },
       "Unsupported parameter type for SQLBindParameter: 2"},
      {[&] { backEnd_.SQLSetStmtAttrW(statement, 0, nullptr, 0); }, "SQLSetStmtAttr: unsupported attribute: 0"},
      {[&] { backEnd_.SQLSetStmtAttrW(statement, SQL_ATTR_METADATA_ID, reinterpret_cast<SQLPOINTER>(0x100000000), 0); },
       "4294967296 is out of range: > 4294967295"},
      {[&] { backEnd_.SQLSetConnectOptionW(KvOdbcHandle(2), 104, 1); }, "SQLSetConnectOption: unsupported option: 104"},
      {[&] { backEnd_.SQLSetConnectAttrW(KvOdbcHandle(2), SQL_ATTR_ACCESS_MODE, nullptr, 0); },
       "SQLSetConnectAttrW: unsupported attribute: 101"},
      {[&] { backEnd_.SQLFreeStmt(KvOdbcHandle(3000000000), SQL_CLOSE); }, "3000000000 is out of range: > 2147483647"},
  };
  for (const auto& [call, text] : cases) EXPECT_EQ(ExceptionText(call), text);
  EXPECT_EQ(script_->Total(), requests);

  // Counterparts that are supported, to show that the refusals depend on the attribute or value
  // and not on the function. Each sends exactly one request, hence the 3.
  EXPECT_EQ(backEnd_.SQLSetStmtAttrW(statement, SQL_ATTR_METADATA_ID, reinterpret_cast<SQLPOINTER>(1), 0), SQL_SUCCESS);
  EXPECT_EQ(backEnd_.SQLSetConnectOptionW(KvOdbcHandle(2), SQL_LOGIN_TIMEOUT, 5), SQL_SUCCESS);
  EXPECT_EQ(backEnd_.SQLSetConnectAttrW(KvOdbcHandle(2), SQL_ATTR_AUTOCOMMIT, nullptr, 0), SQL_SUCCESS);
  EXPECT_EQ(script_->Total(), requests + 3);
}

TEST_F(ShmBackEndTest, CallsWithoutARequestNeverStartTheServer) {
  EXPECT_EQ(backEnd_.GetArchitecture(), DsnArchitecture::Bits32);
  // With no values 14 bytes of the 16777216 are taken. Each value costs 10 more, the size of its
  // index, indicator and length fields: 14 + 3 * 10 = 44.
  EXPECT_EQ(backEnd_.GetMaxPayloadSize(0), 16777216u - 14);
  EXPECT_EQ(backEnd_.GetMaxPayloadSize(3), 16777216u - 44);
  EXPECT_EQ(backEnd_.SQLDriversW(KvOdbcHandle(1), SQL_FETCH_FIRST, nullptr, 0, nullptr, nullptr, 0, nullptr),
            SQL_NO_DATA);
  EXPECT_EQ(backEnd_.SQLInstallerErrorW(1, nullptr, nullptr, 0, nullptr), SQL_NO_DATA);
  EXPECT_EQ(backEnd_.SQLConfigDataSourceW(nullptr, 1, AsSqlWChar(u"driver"), AsSqlWChar(u"DSN=x")), 0);
  // A starting value that a stray write would change: the refused call must leave the caller's
  // output alone.
  SQLSMALLINT count = 7;
  EXPECT_EQ(backEnd_.SQLNumParams(KvOdbcHandle(5), &count), SQL_ERROR);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(script_->starts, 0);
}

TEST_F(ShmBackEndTest, StatementStatesFollowTheServersAnswers) {
  char buffer[8];
  // Binding serves as the probe for whether the back end holds a state for the handle. Without one
  // the lookup throws the unordered_map message; with one the call goes through and the text is
  // "no exception".
  auto bind = [&](KvOdbcHandle statement) {
    return ExceptionText([&] { backEnd_.SQLBindCol(statement, 1, SQL_C_BINARY, buffer, sizeof buffer, nullptr); });
  };
  auto freeAnswered = [&](SQLRETURN result) {
    Answer(ShmRequest::FreeStmt, [result](BufferView& reply) { reply.Write<std::int16_t>(result); });
  };
  // A failed allocation still names a handle, and it gets a state.
  Answer(ShmRequest::AllocStmt, [](BufferView& reply) {
    reply.Write<std::int16_t>(SQL_ERROR);
    // The handle is read whatever the return code says, so the caller receives 9 even though the
    // allocation reports an error.
    reply.Write<std::int32_t>(9);
  });
  KvOdbcHandle statement;
  EXPECT_EQ(backEnd_.SQLAllocStmt(KvOdbcHandle(2), &statement), SQL_ERROR);
  EXPECT_EQ(statement, KvOdbcHandle(9));
  EXPECT_EQ(bind(statement), "no exception");

  freeAnswered(SQL_ERROR);
  // A drop that fails with SQL_ERROR may leave the statement alive on the server, so its state has
  // to be kept. SQL_INVALID_HANDLE below means the server has no such statement, and the state is
  // removed.
  EXPECT_EQ(backEnd_.SQLFreeStmt(statement, SQL_DROP), SQL_ERROR);
  EXPECT_EQ(bind(statement), "no exception");
  freeAnswered(SQL_INVALID_HANDLE);
  EXPECT_EQ(backEnd_.SQLFreeStmt(statement, SQL_DROP), SQL_INVALID_HANDLE);
  EXPECT_EQ(bind(statement), "invalid unordered_map<K, T> key");

  // A disconnect takes the states of its own connection's statements only.
  Answer(ShmRequest::AllocStmt, [](BufferView& reply) {
    reply.Write<std::int16_t>(SQL_SUCCESS);
    reply.Write<std::int32_t>(10);
  });
  // Statement 10 belongs to connection 3. Disconnecting connection 2 must not touch it;
  // disconnecting connection 3 must remove it without a separate drop.
  backEnd_.SQLAllocStmt(KvOdbcHandle(3), &statement);
  EXPECT_EQ(backEnd_.SQLDisconnect(KvOdbcHandle(2)), SQL_SUCCESS);
  EXPECT_EQ(bind(statement), "no exception");
  EXPECT_EQ(backEnd_.SQLDisconnect(KvOdbcHandle(3)), SQL_SUCCESS);
  EXPECT_EQ(bind(statement), "invalid unordered_map<K, T> key");
}

TEST_F(ShmBackEndTest, OutputsAreWrittenWhatEverTheCodeOnlyWhereTheCallSaysSo) {
  Answer(ShmRequest::NumResultCols, [](BufferView& reply) {
    reply.Write<std::int16_t>(SQL_ERROR);
    // SQLNumResultCols stores its output even with an error code, so the caller sees 3.
    reply.Write<std::int16_t>(3);
  });
  Answer(ShmRequest::RowCount, [](BufferView& reply) {
    reply.Write<std::int16_t>(SQL_ERROR);
    // SQLRowCount stores its output only on success: the 12 is read from the reply but dropped,
    // and the caller's -7 stays.
    reply.Write<std::int64_t>(12);
  });
  SQLSMALLINT columns = 0;
  SQLLEN rows = -7;
  EXPECT_EQ(backEnd_.SQLNumResultCols(KvOdbcHandle(5), &columns), SQL_ERROR);
  EXPECT_EQ(backEnd_.SQLRowCount(KvOdbcHandle(5), &rows), SQL_ERROR);
  EXPECT_EQ(columns, 3);
  EXPECT_EQ(rows, -7);
}

TEST_F(ShmBackEndTest, TextsMustFitTheBufferTheCallerNamed) {
  Answer(ShmRequest::GetDiagRecW, [](BufferView& reply) {
    reply.Write<std::int16_t>(SQL_SUCCESS);
    // Six units of two bytes each, the five-character SQLSTATE and its terminator.
    reply.WriteBytes(u"HY000", 12);
    reply.Write<std::int32_t>(42);
    // Five units with the terminator, exactly what the first call's buffer holds. Unlike a bound
    // column value, this text is never cut: the same reply with a named size of 4 fails the
    // precondition.
    reply.WriteWideText(std::u16string(u"oops\0", 5));
    reply.Write<std::int16_t>(4);
  });
  SQLWCHAR state[6];
  SQLINTEGER native = 0;
  SQLWCHAR message[5];
  SQLSMALLINT length = 0;
  EXPECT_EQ(backEnd_.SQLGetDiagRecW(SQL_HANDLE_DBC, KvOdbcHandle(2), 1, state, &native, message, 5, &length),
            SQL_SUCCESS);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(state)), u"HY000");
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(message)), u"oops");
  EXPECT_EQ(native, 42);
  EXPECT_EQ(length, 4);
  EXPECT_THAT(ExceptionText([&] {
                backEnd_.SQLGetDiagRecW(SQL_HANDLE_DBC, KvOdbcHandle(2), 1, state, &native, message, 4, &length);
              }),
              StartsWith("Precondition failed at src/odbc_client/KvOdbcShmOutputs.cpp:"));
  // With no message buffer there is nothing to store, so the length is not checked and even -1
  // passes.
  EXPECT_EQ(backEnd_.SQLGetDiagRecW(SQL_HANDLE_DBC, KvOdbcHandle(2), 1, state, &native, nullptr, -1, &length),
            SQL_SUCCESS);
}

TEST_F(ShmBackEndTest, ServerErrorsAndUnknownReplyTypesAreFailures) {
  AnswerRaw(ShmRequest::Cancel, [](const MessageBuffer& out) { WriteServerErrorReply(out, "cannot cancel"); });
  // The same error reply with a SQLSTATE and a system error number added. It surfaces as
  // OdbcCallError instead of ServerException, so callers can report it as an ODBC diagnostic.
  AnswerRaw(ShmRequest::NumResultCols,
            [](const MessageBuffer& out) { WriteServerErrorReply(out, "no room for the reply", "HY001", ENOSPC); });
  AnswerRaw(ShmRequest::MoreResults, [](const MessageBuffer& out) {
    BufferView reply = BufferView::StartMessage(out);
    // A reply type the client doesn't know. It must be reported by number and not decoded as a
    // result.
    reply.Write<std::uint32_t>(2);
    reply.FinishMessage();
  });
  try {
    backEnd_.SQLCancel(KvOdbcHandle(5));
    FAIL() << "no exception";
  } catch (const SharedMemoryBufferClient::ServerException& error) {
    EXPECT_STREQ(error.what(), "cannot cancel");
  }
  EXPECT_EQ(ExceptionText([&] { backEnd_.SQLMoreResults(KvOdbcHandle(5)); }), "Unexpected response type: 2");
  // A failure of the request's call, with its SQLSTATE and the system's error.
  try {
    // The null output pointer does no harm here, as the error is thrown before any output is
    // stored.
    backEnd_.SQLNumResultCols(KvOdbcHandle(5), nullptr);
    FAIL() << "no exception";
  } catch (const OdbcCallError& error) {
    EXPECT_EQ(error.State(), "HY001");
    EXPECT_STREQ(error.what(), "no room for the reply");
    EXPECT_EQ(error.SystemError(), ENOSPC);
  }
  // The channel stays usable.
  EXPECT_EQ(backEnd_.SQLRowCount(KvOdbcHandle(5), nullptr), SQL_SUCCESS);
}

// A serving thread that ends before it answers fails the request, naming the thread and the
// server program, which still runs.
TEST_F(ShmBackEndTest, AServingThreadThatEndsFailsTheRequestNamingTheThread) {
  // The answer runs on the serving thread, so this ends that thread alone and leaves the request
  // without a reply. The client has to notice the ended thread rather than wait for an answer.
  AnswerRaw(ShmRequest::Cancel, [](const MessageBuffer&) { ::pthread_exit(nullptr); });
  try {
    backEnd_.SQLCancel(KvOdbcHandle(5));
    FAIL() << "no exception";
  } catch (const SharedMemoryBufferClient::SendCanceledException& error) {
    // The thread number is known only at run time, so the expected text is built from the
    // exception's own handle. The process id is the test's, because the server runs inside it.
    const std::string thread = std::to_string(error.Handle());
    EXPECT_EQ(std::string(error.what()), "The thread " + thread + " of the ODBC server program KvOdbcShmServer32 " +
                                             "(process " + std::to_string(::getpid()) +
                                             ") ended before it answered. Send canceled by handle " + thread);
  }
}

TEST(ShmBackEndPeerTest, OnlyTheServerProcessThatWasStartedMayAnswer) {
  auto script = std::make_shared<ServerScript>();
  // Pretends that the parent process was the one started, while the channel is really served by
  // this process.
  script->claimedProcessId = ::getppid();
  // Would answer with success, so the exception can come only from the check of the serving
  // process.
  script->respond = [](std::uint32_t, BufferView&, const MessageBuffer& out) {
    WriteResult(out, [](BufferView& reply) { reply.Write<std::int16_t>(SQL_SUCCESS); });
  };
  KvOdbcShmBackEnd backEnd(DsnArchitecture::Bits32, std::make_unique<Testing::InProcessShmServerFactory>(script));
  // The message names the process actually found on the channel, not the one that was expected.
  EXPECT_THAT(ExceptionText([&] { backEnd.SQLCancel(KvOdbcHandle(5)); }),
              HasSubstr("The ODBC server channel is served by process " + std::to_string(::getpid())));
}

TEST(ShmOutputsTest, ValueRecordsAreStoredByTheirTagWithinTheirBuffer) {
  std::uint8_t buffer[32];
  // Builds a record from a tag, an integer and a wide text, and returns the exception text or "no
  // exception". The tag decides which of the two is stored and in what width.
  auto store = [&](std::uint32_t tag, std::int64_t integer, std::u16string wide, std::int32_t length) {
    return ExceptionText([&] { SetVariantOutParam(buffer, length, ValueRecord{tag, integer, "", std::move(wide)}); });
  };
  const std::u16string tenUnits = u"0123456789";
  // Tag 0 stores 16 bits, tag 1 a signed 32-bit number, and tag 2 takes no negative one. A value
  // outside the range is refused instead of being narrowed.
  EXPECT_EQ(store(0, 40000, u"", 2), "40000 is out of range: > 32767");
  EXPECT_EQ(store(1, -3000000000, u"", 4), "-3000000000 is out of range: < -2147483648");
  EXPECT_EQ(store(2, -1, u"", 4), "-1 is out of range: < 0");
  // The length counts bytes: ten units need exactly 20, and no room for a terminator is asked for.
  // At 18 the last unit would not fit, so the precondition fails.
  EXPECT_EQ(store(4, 0, tenUnits, 20), "no exception");
  EXPECT_THAT(store(4, 0, tenUnits, 18), StartsWith("Precondition failed at src/odbc_client/KvOdbcShmOutputs.cpp:"));
  // A negative length is no room at all, never an unlimited one.
  EXPECT_THAT(store(4, 0, tenUnits, -1), StartsWith("Precondition failed at src/odbc_client/KvOdbcShmOutputs.cpp:"));
  EXPECT_EQ(store(9, 0, u"", 4), "SetVariantOutParam: unexepcted value type: 9");
  // Without a buffer there is nothing to store, so the text is dropped and its size is not checked
  // against the length of 0.
  EXPECT_EQ(ExceptionText([] { SetVariantOutParam(nullptr, 0, ValueRecord{4, 0, "", u"text"}); }), "no exception");
}

}  // namespace
}  // namespace Kelvarin
