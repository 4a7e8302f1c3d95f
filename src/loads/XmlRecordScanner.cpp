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

// White space between an element's name and its attributes, or before the ">" of an end tag.
bool IsXmlBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// The tag that begins with the "<" at `at`. It ends at the first ">" outside its attribute values,
// each quoted ("..." or '...') after its "=", which may hold ">" and "/>". A "<" before that ">"
// makes this one text, as no tag holds a "<"; one inside a value, where XML allows none, leaves the
// tag without an end, as a value whose quote never closes does: the rest is not read as tags.
XmlToken TagAt(std::wstring_view text, std::size_t at) {
  bool afterEquals = false;  // blanks aside: a quote here opens a value
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c == L'<') return {XmlTokenKind::Text, at, i};
    if (c == L'>') return {XmlTokenKind::Tag, at, i + 1};
    if (afterEquals && (c == L'"' || c == L'\'')) {
      const std::size_t close = text.find_first_of(c == L'"' ? L"\"<" : L"'<", i + 1);
      if (close == kNoEnd || text[close] == L'<') break;
      i = close;
      afterEquals = false;
    } else if (c == L'=') {
      afterEquals = true;
    } else if (!IsXmlBlank(c)) {
      afterEquals = false;
    }
  }
  return {XmlTokenKind::Tag, at, kNoEnd};
}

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
  return TagAt(text, at);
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

// The first token at or after `from` that is not miscellaneous; nullopt when only such tokens follow.
std::optional<XmlToken> FirstNotMiscellaneous(std::wstring_view text, std::size_t from) {
  XmlTokens tokens(text, from);
  while (const std::optional<XmlToken> token = tokens.Next()) {
    if (!IsMiscellaneous(text, *token)) return token;
  }
  return std::nullopt;
}

// The first tag at or after `from`, text and sections passed over, or a section or tag that never
// ends before it; nullopt when neither comes before the text's end.
std::optional<XmlToken> NextTagOrUnended(std::wstring_view text, std::size_t from) {
  XmlTokens tokens(text, from);
  while (const std::optional<XmlToken> token = tokens.Next()) {
    if (!token->Ended() || token->kind == XmlTokenKind::Tag) return token;
  }
  return std::nullopt;
}

// The first tag at or after `from`; nullopt when none comes before the text's end or a section or
// tag that never ends.
std::optional<XmlToken> NextTag(std::wstring_view text, std::size_t from) {
  const std::optional<XmlToken> token = NextTagOrUnended(text, from);
  return token && token->Ended() ? token : std::nullopt;
}

// Why a document is none, said with the line a place of it stands on (from 1), so that an operator
// finds it. Counted only then: the scan itself never looks back.
std::size_t LineAt(std::wstring_view text, std::size_t at) {
  return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), L'\n'));
}

std::wstring_view WhatItIs(std::wstring_view text, const XmlToken& token) {
  switch (token.kind) {
    case XmlTokenKind::Text: return L"text";
    case XmlTokenKind::Tag:
      if (!token.Ended()) return L"a tag";
      return token.In(text).starts_with(L"</") ? L"an end tag" : L"an element";
    case XmlTokenKind::Comment: return L"a comment";
    case XmlTokenKind::Cdata: return L"a CDATA section";
    case XmlTokenKind::Instruction: return L"a processing instruction";
    case XmlTokenKind::DocumentType: return L"a document type declaration";
  }
  return L"text";
}

// "a comment that begins at line 3 never ends"
std::wstring NeverEnds(std::wstring_view text, const XmlToken& token) {
  return Platform::Format(L"%s that begins at line %zu never ends", WhatItIs(text, token), LineAt(text, token.start));
}

// "text stands after the root element, at line 9", the line of its first character that is no
// blank; or that it never ends.
std::wstring OutOfPlace(std::wstring_view text, const XmlToken& token, std::wstring_view where) {
  if (!token.Ended()) return NeverEnds(text, token);
  std::size_t at = token.start;
  while (at + 1 < token.end && IsXmlBlank(text[at])) ++at;
  return Platform::Format(L"%s stands %s, at line %zu", WhatItIs(text, token), where, LineAt(text, at));
}

// Why what follows the root's end at `from` leaves no document; empty when only what may follow it does.
std::wstring AfterTheRoot(std::wstring_view text, std::size_t from) {
  const std::optional<XmlToken> token = FirstNotMiscellaneous(text, from);
  return token ? OutOfPlace(text, *token, L"after the root element") : std::wstring();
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
  const std::optional<XmlToken> root = NextTagOrUnended(text_, 0);
  if (!root || !root->Ended()) {
    End(root ? NeverEnds(text_, *root) : L"it holds no element");
    return false;
  }
  rootName_ = ElementName(text_, *root);
  rootStart_ = root->start;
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

std::nullopt_t XmlRecordScanner::End(std::wstring fault) {
  ended_ = true;
  fault_ = std::move(fault);
  return std::nullopt;
}

std::optional<std::wstring_view> XmlRecordScanner::NextRecord() {
  if (ended_) return std::nullopt;
  if (rootClosed_) return End(AfterTheRoot(text_, at_));
  if (!recordNameKnown_) FindRecordName();
  std::optional<std::size_t> recordStart;  // inside a record: where its start tag begins
  std::size_t contentStart = 0;
  XmlTokens tokens(text_, at_);
  while (const std::optional<XmlToken> token = tokens.Next()) {
    // A section or tag that never ends hides the rest: neither the root nor a record begun ends.
    if (!token->Ended()) return End(NeverEnds(text_, *token));
    // The elements of the root's name are counted wherever they stand, so that the root ends at
    // the end tag that matches its start, not at one of an element inside it.
    if (IsStartTagOf(text_, *token, rootName_) && !ClosesItself(text_, *token)) ++rootDepth_;
    if (IsEndTagOf(text_, *token, rootName_)) --rootDepth_;
    const bool rootEnds = rootDepth_ == 0;
    if (recordStart) {
      if (IsEndTagOf(text_, *token, recordName_)) {
        at_ = token->end;
        outOfPlaceSinceRecord_ = kNoEnd;
        recordRead_ = true;
        return text_.substr(contentStart, token->start - contentStart);
      }
      // A record that does not close before the root's end is no record.
      if (rootEnds) {
        return End(Platform::Format(L"the record that begins at line %zu has no end tag before the root's end tag",
                                    LineAt(text_, *recordStart)));
      }
      continue;
    }
    if (rootEnds) {
      if (outOfPlaceSinceRecord_ == kNoEnd) return End(AfterTheRoot(text_, token->end));
      // Found again where it stands: its place alone was kept.
      return End(OutOfPlace(text_, TokenAt(text_, outOfPlaceSinceRecord_),
                            recordRead_ ? L"after the last record, before the root's end tag"
                                        : L"before the root's end tag, in a root that holds no record"));
    }
    // What stands before the records (an inline schema) counts for neither.
    if (token->start < recordsFrom_) continue;
    if (!IsStartTagOf(text_, *token, recordName_)) {
      // Between records anything is passed over; between the last one and the root's end only
      // what may follow the root may stand.
      if (outOfPlaceSinceRecord_ == kNoEnd && !IsMiscellaneous(text_, *token)) outOfPlaceSinceRecord_ = token->start;
    } else if (ClosesItself(text_, *token)) {
      at_ = token->end;
      outOfPlaceSinceRecord_ = kNoEnd;
      recordRead_ = true;
      return text_.substr(token->end, 0);
    } else {
      recordStart = token->start;
      contentStart = token->end;
    }
  }
  if (recordStart) {
    return End(
        Platform::Format(L"the file ends inside the record that begins at line %zu", LineAt(text_, *recordStart)));
  }
  return End(Platform::Format(L"the root element that begins at line %zu never ends", LineAt(text_, rootStart_)));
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
