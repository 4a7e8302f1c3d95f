#pragma once
// Text between the application's buffers and the engine: the narrow entry points carry UTF-8,
// the wide ones UTF-16 (SQLWCHAR); the engine works in UTF-8.

#include <sql.h>
#include <sqlext.h>

#include <string>

namespace Kelvarin::Testing::TdLite::Driver {

enum class Encoding { Narrow, Wide };
enum class LengthUnit { Characters, Bytes };  // how a wide buffer's size and length are counted

// Text given by the application: `length` in characters (code units), or SQL_NTS.
std::string FromNarrow(const SQLCHAR* text, SQLINTEGER length);
std::string FromWide(const SQLWCHAR* text, SQLINTEGER length);
std::string FromApplication(const void* text, SQLINTEGER length, Encoding encoding);

// Writes `text` with a terminator into an application buffer of `capacity` units and stores the
// full length (without terminator) in `length` when given. False when the text was cut to fit
// (the caller reports 01004).
bool PutText(const std::string& text, void* buffer, SQLLEN capacity, Encoding encoding, LengthUnit unit, SQLLEN* length);
// The same for the 16-bit length arguments of the description calls.
bool PutText(const std::string& text, void* buffer, SQLLEN capacity, Encoding encoding, LengthUnit unit,
             SQLSMALLINT* length);

// UTF-16 code units of a UTF-8 text.
std::u16string ToUtf16(const std::string& text);

}  // namespace Kelvarin::Testing::TdLite::Driver
