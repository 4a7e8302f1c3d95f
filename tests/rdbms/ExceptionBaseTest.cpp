// How diagnostic records and the exception's text are formatted.

#include "rdbms/ExceptionBase.h"

#include <gtest/gtest.h>

namespace Kelvarin::Rdbms {
namespace {

// The state is five characters and a terminator, and the array reference makes the compiler reject
// a literal of any other length. The terminator is copied along with the rest.
DiagnosticRecord Record(const char16_t (&state)[6], SQLINTEGER nativeError, std::wstring message) {
  DiagnosticRecord record;
  std::copy(std::begin(state), std::end(state), record.state.begin());
  record.nativeError = nativeError;
  record.message = std::move(message);
  return record;
}

TEST(ExceptionBaseTest, WithoutRecordsTheTextIsTheCodeAndTheMessage) {
  ExceptionBase error(SQL_ERROR, L"Closing a cursor returned an error", DiagnosticRecords{});
  // With no records the text ends at the message, without the blank line that would introduce
  // them.
  EXPECT_STREQ(error.what(), "ReturnCode = -1, Message = Closing a cursor returned an error");
  EXPECT_TRUE(error.GetRecords().empty());
}

TEST(ExceptionBaseTest, RecordsFollowABlankLineOnePerLine) {
  DiagnosticRecords records = {Record(u"42000", 3706, L"Syntax error: expected something"),
                               Record(u"01004", -1, L"Data truncated: ü")};
  ExceptionBase error(SQL_INVALID_HANDLE, L"Fetching results from the Server returned an error", records);
  // A newline stands between records but not after the last. The text is UTF-8, so the ü takes two
  // bytes here, while the record kept in the exception still holds it as one wide character.
  EXPECT_STREQ(error.what(),
               "ReturnCode = -2, Message = Fetching results from the Server returned an error\n\n"
               "[State=42000, NativeError=3706, Message=Syntax error: expected something]\n"
               "[State=01004, NativeError=-1, Message=Data truncated: \xC3\xBC]");
  ASSERT_EQ(error.GetRecords().size(), 2u);
  EXPECT_EQ(error.GetRecords()[1].message, L"Data truncated: ü");

  // A copy must carry both the text and the records, since a handler that catches by value sees
  // only the copy.
  ExceptionBase copy(error);
  EXPECT_STREQ(copy.what(), error.what());
  EXPECT_EQ(copy.GetRecords().size(), 2u);
}

TEST(ExceptionBaseTest, TheCodeIsWrittenSigned) {
  // SQLRETURN is a signed 16-bit type, so 65535 becomes -1, the value of SQL_ERROR.
  EXPECT_EQ(FormatExceptionText(static_cast<SQLRETURN>(65535), L"x", {}), L"ReturnCode = -1, Message = x");
  EXPECT_EQ(FormatExceptionText(SQL_NO_DATA, L"x", {}), L"ReturnCode = 100, Message = x");
}

}  // namespace
}  // namespace Kelvarin::Rdbms
