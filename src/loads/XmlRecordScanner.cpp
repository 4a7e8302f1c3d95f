#include "loads/XmlRecordScanner.h"

#include <algorithm>

#include "platform/Text.h"

namespace Kelvarin {
namespace {

constexpr std::size_t kNoEnd = std::wstring_view::npos;
constexpr std::wstring_view kCommentStart = L"<!--";
constexpr std::wstring_view kCommentEnd = L"-->";
constexpr std::wstring_view kInstructionStart = L"<?";
constexpr std::wstring_view kInstructionEnd = L"?>";

// The place after the ">" that ends a document type declaration whose text goes on at `from`, npos
// when it never ends. A quoted literal (of its external id, or of a declaration in its internal
// subset "[...]") and a comment or a processing instruction in that subset may hold "[", "]" and ">".
std::size_t DocumentTypeEnd(std::wstring_view text, std::size_t from) {
  bool inSubset = false;
  for (std::size_t at = from; at < text.size(); ++at) {
    const std::wstring_view rest = text.substr(at);
    std::wstring_view opening;
    std::wstring_view closing;
    if (rest[0] == L'"' || rest[0] == L'\'') {
      opening = closing = rest.substr(0, 1);
    } else if (inSubset && rest.starts_with(kCommentStart)) {
      opening = kCommentStart;
      closing = kCommentEnd;
    } else if (inSubset && rest.starts_with(kInstructionStart)) {
      opening = kInstructionStart;
      closing = kInstructionEnd;
    }
    if (!opening.empty()) {
      const std::size_t end = text.find(closing, at + opening.size());
      if (end == kNoEnd) return end;
      at = end + closing.size() - 1;
    } else if (rest[0] == L'[') {
      inSubset = true;
    } else if (rest[0] == L']') {
      inSubset = false;
    } else if (rest[0] == L'>' && !inSubset) {
      return at + 1;
    }
  }
  return kNoEnd;
}

// What the text holds at one place: text, a tag, or one of the sections that hold text, in which
// no tag counts: a comment, which is no content at all, a CDATA section and a processing
// instruction, which a value keeps as the file holds them, and a document type declaration, whose
// end its own grammar tells.
enum class XmlTokenKind { Text, Tag, Comment, Cdata, Instruction, DocumentType };
struct XmlToken {
  XmlTokenKind kind = XmlTokenKind::Text;
  std::size_t start = 0;
  std::size_t end = 0;  // the place after it; npos for a section or tag that never ends

  bool Ended() const { return end != kNoEnd; }
  // Its text, to the text's end for one that never ends.
  std::wstring_view In(std::wstring_view text) const {
    return text.substr(start, Ended() ? end - start : kNoEnd);
  }
};

struct XmlSectionKind {
  std::wstring_view start;
  std::wstring_view end;
  XmlTokenKind kind;
};
constexpr XmlSectionKind kXmlSections[] = {{kCommentStart, kCommentEnd, XmlTokenKind::Comment},
                                           {L"<![CDATA[", L"]]>", XmlTokenKind::Cdata},
                                           {kInstructionStart, kInstructionEnd, XmlTokenKind::Instruction},
                                           {L"<!DOCTYPE", L"", XmlTokenKind::DocumentType}};

// The token that begins at `at`, inside the text: the characters up to its end are looked at once.
XmlToken TokenAt(std::wstring_view text, std::size_t at) {
  if (text[at] != L'<') return {XmlTokenKind::Text, at, std::min(text.find(L'<', at), text.size())};
  const std::wstring_view rest = text.substr(at);
  for (const XmlSectionKind& section : kXmlSections) {
    if (!rest.starts_with(section.start)) continue;
    if (section.kind == XmlTokenKind::DocumentType) {
      return {section.kind, at, DocumentTypeEnd(text, at + section.start.size())};
    }
    // The end is looked for from the section's start, as it always was: "<!-->" is a comment.
    const std::size_t end = text.find(section.end, at);
    return {section.kind, at, end == kNoEnd ? end : end + section.end.size()};
  }
  // A tag runs to its ">"; a "<" before that makes this one text, as no tag holds a "<".
  const std::size_t close = text.find_first_of(L"<>", at + 1);
  if (close == kNoEnd) return {XmlTokenKind::Tag, at, kNoEnd};
  if (text[close] == L'<') return {XmlTokenKind::Text, at, close};
  return {XmlTokenKind::Tag, at, close + 1};
}

// The tokens of a text one after the other from a place on: none after one that never ends.
class XmlTokens {
 public:
  XmlTokens(std::wstring_view text, std::size_t from) : text_(text), at_(from) {}

  std::optional<XmlToken> Next() {
    if (at_ >= text_.size()) return std::nullopt;
    const XmlToken token = TokenAt(text_, at_);
    at_ = token.end;
    return token;
  }

 private:
  std::wstring_view text_;
  std::size_t at_;
};

// White space between an element's name and its attributes, or before the ">" of an end tag.
bool IsXmlBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// The element name a tag begins with (leading blanks aside): up to a blank or a "/"; empty for an
// end tag.
std::wstring ElementName(std::wstring_view text, const XmlToken& tag) {
  const std::wstring_view whole = tag.In(text);
  const std::wstring inner = Platform::TrimLeft(whole.substr(1, whole.size() - 2));
  std::size_t end = 0;
  while (end < inner.size() && !IsXmlBlank(inner[end]) && inner[end] != L'/') ++end;
  return inner.substr(0, end);
}

// "<name/>": a tag whose ">" follows a "/".
bool ClosesItself(std::wstring_view text, const XmlToken& tag) {
  return tag.kind == XmlTokenKind::Tag && tag.Ended() && tag.end - tag.start > 2 && text[tag.end - 2] == L'/';
}

// A start tag of the element `name`: "<" and the whole name, followed by ">", a blank or "/", so
// that "<order" never takes "<order_id>" for its own. One that never ends is told too, so that an
// element whose start tag runs to the record's end is known for one.
bool IsStartTagOf(std::wstring_view text, const XmlToken& tag, std::wstring_view name) {
  // A column without an element name has no element: its value is missing.
  if (tag.kind != XmlTokenKind::Tag || name.empty()) return false;
  const std::wstring_view whole = tag.In(text).substr(1);
  if (whole.size() <= name.size() || !whole.starts_with(name)) return false;
  const wchar_t after = whole[name.size()];
  return after == L'>' || after == L'/' || IsXmlBlank(after);
}

// An end tag of the element `name`: "</", the whole name, blanks and ">".
bool IsEndTagOf(std::wstring_view text, const XmlToken& tag, std::wstring_view name) {
  if (tag.kind != XmlTokenKind::Tag || !tag.Ended()) return false;
  const std::wstring_view whole = tag.In(text);
  if (!whole.starts_with(L"</") || !whole.substr(2).starts_with(name)) return false;
  for (std::size_t at = 2 + name.size(); at + 1 < whole.size(); ++at) {
    if (!IsXmlBlank(whole[at])) return false;
  }
  return whole.size() > 2 + name.size();
}

// What may stand between the last record and the root's end tag, and after it: a comment, a
// processing instruction, blanks.
bool IsMiscellaneous(std::wstring_view text, const XmlToken& token) {
  if (!token.Ended()) return false;
  switch (token.kind) {
    case XmlTokenKind::Comment:
    case XmlTokenKind::Instruction: return true;
    case XmlTokenKind::Text: return Platform::TrimLeft(token.In(text)).empty();
    default: return false;
  }
}

bool OnlyMiscellaneousFrom(std::wstring_view text, std::size_t from) {
  XmlTokens tokens(text, from);
  while (const std::optional<XmlToken> token = tokens.Next()) {
    if (!IsMiscellaneous(text, *token)) return false;
  }
  return true;
}

// The first tag at or after `from`, text and sections passed over; nullopt when none comes before
// the text's end or a section or tag that never ends.
std::optional<XmlToken> NextTag(std::wstring_view text, std::size_t from) {
  XmlTokens tokens(text, from);
  while (const std::optional<XmlToken> token = tokens.Next()) {
    if (!token->Ended()) return std::nullopt;
    if (token->kind == XmlTokenKind::Tag) return token;
  }
  return std::nullopt;
}

// The first end tag of the element `name` at or after `from`, outside the sections that hold
// text; nullopt when none comes before the text's end or a section or tag that never ends.
std::optional<XmlToken> FindEndTag(std::wstring_view text, std::wstring_view name, std::size_t from) {
  XmlTokens tokens(text, from);
  while (const std::optional<XmlToken> token = tokens.Next()) {
    if (IsEndTagOf(text, *token, name)) return token;
  }
  return std::nullopt;
}

// The text without its comments. CDATA sections and processing instructions stay as the file holds
// them, a comment's marks inside one included; a section that never ends stays, so that the text is
// judged with it.
std::wstring WithoutComments(std::wstring_view text) {
  std::wstring kept;
  XmlTokens tokens(text, 0);
  while (const std::optional<XmlToken> token = tokens.Next()) {
    if (token->kind != XmlTokenKind::Comment || !token->Ended()) kept.append(token->In(text));
  }
  return kept;
}

// An inline schema is told by its element's name: "schema" in any case, after a prefix or not
// ("xs:schema", "Schema"); an element whose name merely holds the word ("SchemaChange") is a record.
bool IsInlineSchemaName(const std::wstring& name) {
  const std::size_t colon = name.rfind(L':');
  return Platform::EqualsNoCase(colon == std::wstring::npos ? std::wstring_view(name)
                                                            : std::wstring_view(name).substr(colon + 1),
                                L"schema");
}

}  // namespace

bool XmlRecordScanner::FindRoot() {
  // The prolog holds no element: the root is the first tag outside its sections.
  const std::optional<XmlToken> root = NextTag(text_, 0);
  if (!root) return false;
  rootName_ = ElementName(text_, *root);
  // A root that closes itself holds no record: nothing but what may follow the root may follow it.
  rootClosed_ = ClosesItself(text_, *root);
  at_ = recordsFrom_ = root->end;
  return true;
}

void XmlRecordScanner::FindRecordName() {
  recordNameKnown_ = true;
  const std::optional<XmlToken> first = NextTag(text_, at_);
  if (!first) return;
  recordName_ = ElementName(text_, *first);
  // An attribute that mentions a schema (a namespace) leaves a record a record.
  if (!IsInlineSchemaName(recordName_)) return;
  std::optional<std::size_t> schemaEnd;
  if (ClosesItself(text_, *first)) {
    schemaEnd = first->end;
  } else if (const std::optional<XmlToken> end = FindEndTag(text_, recordName_, first->end)) {
    schemaEnd = end->end;
  }
  // A schema that never ends leaves no record: the walk finds its start tag where only the root's
  // end may stand.
  if (!schemaEnd) {
    recordName_.clear();
    return;
  }
  const std::optional<XmlToken> next = NextTag(text_, *schemaEnd);
  const std::wstring nextName = next ? ElementName(text_, *next) : std::wstring();
  // Followed by an element of its own name, it is the first of the records, which are named so.
  if (nextName == recordName_) return;
  recordName_ = nextName;
  recordsFrom_ = *schemaEnd;
}

std::nullopt_t XmlRecordScanner::End(bool endsWithRootEnd) {
  ended_ = true;
  endsWithRootEnd_ = endsWithRootEnd;
  return std::nullopt;
}

std::optional<std::wstring_view> XmlRecordScanner::NextRecord() {
  if (ended_) return std::nullopt;
  if (rootClosed_) return End(OnlyMiscellaneousFrom(text_, at_));
  if (!recordNameKnown_) FindRecordName();
  std::optional<std::size_t> contentStart;  // inside a record: where its content starts
  XmlTokens tokens(text_, at_);
  while (const std::optional<XmlToken> token = tokens.Next()) {
    // A section or tag that never ends hides the rest: neither the root nor a record begun ends.
    if (!token->Ended()) break;
    // The elements of the root's name are counted wherever they stand, so that the root ends at
    // the end tag that matches its start, not at one of an element inside it.
    if (IsStartTagOf(text_, *token, rootName_) && !ClosesItself(text_, *token)) ++rootDepth_;
    if (IsEndTagOf(text_, *token, rootName_)) --rootDepth_;
    const bool rootEnds = rootDepth_ == 0;
    if (contentStart) {
      if (IsEndTagOf(text_, *token, recordName_)) {
        at_ = token->end;
        tidySinceRecord_ = true;
        return text_.substr(*contentStart, token->start - *contentStart);
      }
      // A record that does not close before the root's end is no record.
      if (rootEnds) break;
      continue;
    }
    if (rootEnds) return End(tidySinceRecord_ && OnlyMiscellaneousFrom(text_, token->end));
    // What stands before the records (an inline schema) counts for neither.
    if (token->start < recordsFrom_) continue;
    if (!IsStartTagOf(text_, *token, recordName_)) {
      // Between records anything is passed over; between the last one and the root's end only
      // what may follow the root may stand.
      tidySinceRecord_ = tidySinceRecord_ && IsMiscellaneous(text_, *token);
    } else if (ClosesItself(text_, *token)) {
      at_ = token->end;
      tidySinceRecord_ = true;
      return text_.substr(token->end, 0);
    } else {
      contentStart = token->end;
    }
  }
  return End(false);
}

XmlElementPresence FindXmlElement(std::wstring_view record, std::wstring_view element, std::wstring& value) {
  XmlTokens tokens(record, 0);
  while (const std::optional<XmlToken> token = tokens.Next()) {
    if (!IsStartTagOf(record, *token, element)) continue;
    if (!token->Ended()) return XmlElementPresence::Unclosed;
    // "<name/>" has always loaded as NULL, as an element that is not there: files rely on it.
    if (ClosesItself(record, *token)) return XmlElementPresence::Missing;
    const std::optional<XmlToken> end = FindEndTag(record, element, token->end);
    if (!end) return XmlElementPresence::Unclosed;
    value = WithoutComments(record.substr(token->end, end->start - token->end));
    return XmlElementPresence::Present;
  }
  return XmlElementPresence::Missing;
}

void AddXmlColumnValue(DataStatement& insert, const std::wstring& dataType, const std::wstring& text,
                       std::int32_t databaseType) {
  if (dataType == L"date" && (databaseType == 3 || databaseType == 5)) {
    std::wstring digits = Platform::Replace(text, L"T", L"");
    if (const std::size_t colon = digits.rfind(L':'); colon != std::wstring::npos) {
      digits = Platform::Replace(Platform::Replace(digits.substr(0, colon), L"-", L""), L":", L"");
    }
    insert.Sql(L"to_date(").Value(digits).Sql(L",'YYYYMMDDHH24MI')");
  } else if (dataType == L"datetime" && databaseType == 2) {
    insert.Sql(L"convert(datetime,").Value(text).Sql(L",126)");
  } else {
    insert.Value(text);
  }
}

}  // namespace Kelvarin
