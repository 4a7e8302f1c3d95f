#include "loads/XmlRecordScanner.h"

#include <cwctype>

#include "platform/Text.h"

namespace Kelvarin {
namespace {

constexpr std::wstring_view kCommentStart = L"<!--";
constexpr std::wstring_view kCommentEnd = L"-->";
constexpr std::wstring_view kInstructionStart = L"<?";
constexpr std::wstring_view kInstructionEnd = L"?>";

// The place after the ">" that ends a document type declaration whose text goes on at `from`, npos
// when it never ends. A quoted literal (of its external id, or of a declaration in its internal
// subset "[...]") and a comment or a processing instruction in that subset may hold "[", "]" and ">".
std::size_t DocumentTypeEnd(const std::wstring& text, std::size_t from) {
  bool inSubset = false;
  for (std::size_t at = from; at < text.size(); ++at) {
    const std::wstring_view rest = std::wstring_view(text).substr(at);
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
      if (end == std::wstring::npos) return end;
      at = end + closing.size() - 1;
    } else if (rest[0] == L'[') {
      inSubset = true;
    } else if (rest[0] == L']') {
      inSubset = false;
    } else if (rest[0] == L'>' && !inSubset) {
      return at + 1;
    }
  }
  return std::wstring::npos;
}

// The sections that hold text, in which no tag counts: a comment, which is no content at all, a
// CDATA section and a processing instruction, which a value keeps as the file holds them, and a
// document type declaration, whose end its own grammar tells.
enum class XmlSection { Comment, Cdata, Instruction, DocumentType };
struct XmlTextSectionKind {
  std::wstring_view start;
  std::wstring_view end;
  XmlSection kind;
};
constexpr XmlTextSectionKind kXmlTextSections[] = {{kCommentStart, kCommentEnd, XmlSection::Comment},
                                                   {L"<![CDATA[", L"]]>", XmlSection::Cdata},
                                                   {kInstructionStart, kInstructionEnd, XmlSection::Instruction},
                                                   {L"<!DOCTYPE", L"", XmlSection::DocumentType}};

// One such section: where it starts, and the place after its end (npos when it never ends).
struct XmlTextSection {
  std::size_t start = 0;
  std::size_t end = 0;
  XmlSection kind = XmlSection::Comment;
};

// The first section that starts at or after `from`, and at or before `last`.
std::optional<XmlTextSection> NextTextSection(const std::wstring& text, std::size_t from,
                                              std::size_t last = std::wstring::npos) {
  for (std::size_t at = text.find(L'<', from); at != std::wstring::npos && at <= last; at = text.find(L'<', at + 1)) {
    for (const XmlTextSectionKind& kind : kXmlTextSections) {
      if (!std::wstring_view(text).substr(at).starts_with(kind.start)) continue;
      if (kind.kind == XmlSection::DocumentType) {
        return XmlTextSection{at, DocumentTypeEnd(text, at + kind.start.size()), kind.kind};
      }
      const std::size_t end = text.find(kind.end, at);
      return XmlTextSection{at, end == std::wstring::npos ? end : end + kind.end.size(), kind.kind};
    }
  }
  return std::nullopt;
}

void TrimLeading(std::wstring& text) {
  std::size_t at = 0;
  while (at < text.size() && std::iswspace(static_cast<wint_t>(text[at])) != 0) ++at;
  text.erase(0, at);
}

// White space between an element's name and its attributes, or before the ">" of an end tag.
bool IsXmlBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// The element name a tag's text begins with (leading blanks aside): up to a blank or a "/".
std::wstring ElementName(const std::wstring& tag) {
  const std::wstring text = Platform::TrimLeft(tag);
  std::size_t end = 0;
  while (end < text.size() && !IsXmlBlank(text[end]) && text[end] != L'/') ++end;
  return text.substr(0, end);
}

// Where `needle` first stands at or after `from` (itself outside any section) outside the sections
// that hold text: no tag inside one counts, whatever it holds. Nothing after a section that never
// ends is found.
std::size_t FindOutsideTextSections(const std::wstring& text, std::wstring_view needle, std::size_t from) {
  for (std::size_t at = from;;) {
    const std::size_t found = text.find(needle, at);
    if (found == std::wstring::npos) return found;
    const std::optional<XmlTextSection> section = NextTextSection(text, at, found);
    if (!section) return found;
    if (section->end == std::wstring::npos) return section->end;
    at = section->end;
  }
}

// The text without its comments. CDATA sections and processing instructions stay as the file holds
// them, a comment's marks inside one included; a section that never ends stays, so that the text is
// judged with it.
std::wstring WithoutComments(const std::wstring& text) {
  std::wstring kept;
  std::size_t at = 0;
  for (std::optional<XmlTextSection> section = NextTextSection(text, 0);
       section && section->end != std::wstring::npos; section = NextTextSection(text, at)) {
    kept.append(text, at, (section->kind == XmlSection::Comment ? section->start : section->end) - at);
    at = section->end;
  }
  return kept.append(text, at);
}

// An inline schema is told by its element's name: "schema" in any case, after a prefix or not
// ("xs:schema", "Schema"); an element whose name merely holds the word ("SchemaChange") is a record.
bool IsInlineSchemaName(const std::wstring& name) {
  const std::size_t colon = name.rfind(L':');
  return Platform::EqualsNoCase(colon == std::wstring::npos ? std::wstring_view(name)
                                                            : std::wstring_view(name).substr(colon + 1),
                                L"schema");
}

// The text between the first "<" at or after `from` outside the sections that hold text and the
// first ">" after it; nullopt when either is missing.
std::optional<std::wstring> FirstTag(const std::wstring& text, std::size_t from = 0, std::size_t* end = nullptr) {
  const std::size_t open = FindOutsideTextSections(text, L"<", from);
  if (open == std::wstring::npos) return std::nullopt;
  const std::size_t close = text.find(L'>', open);
  if (close == std::wstring::npos) return std::nullopt;
  if (end != nullptr) *end = close;
  return text.substr(open + 1, close - open - 1);
}

// Where the first start tag of the element `name` at or after `from` begins, outside comments: "<"
// and the whole name, followed by ">", a blank or "/", so that "<order" never takes "<order_id>"
// for its own.
std::size_t FindStartTag(const std::wstring& text, const std::wstring& name, std::size_t from) {
  // A column without an element name has no element: its value is missing.
  if (name.empty()) return std::wstring::npos;
  const std::wstring opening = L"<" + name;
  for (std::size_t at = FindOutsideTextSections(text, opening, from); at != std::wstring::npos;
       at = FindOutsideTextSections(text, opening, at + 1)) {
    const std::size_t after = at + opening.size();
    if (after == text.size()) return std::wstring::npos;
    if (text[after] == L'>' || text[after] == L'/' || IsXmlBlank(text[after])) return at;
  }
  return std::wstring::npos;
}

// Where the first end tag of the element `name` at or after `from` begins, outside comments: "</",
// the whole name, blanks and ">"; `end` is the place after its ">".
std::size_t FindEndTag(const std::wstring& text, const std::wstring& name, std::size_t from, std::size_t& end) {
  const std::wstring closing = L"</" + name;
  for (std::size_t at = FindOutsideTextSections(text, closing, from); at != std::wstring::npos;
       at = FindOutsideTextSections(text, closing, at + 1)) {
    std::size_t after = at + closing.size();
    while (after < text.size() && IsXmlBlank(text[after])) ++after;
    if (after < text.size() && text[after] == L'>') {
      end = after + 1;
      return at;
    }
  }
  return std::wstring::npos;
}

// An element whose start tag is at `at`: its content, comments and all (empty for an element that
// closes itself, "<name/>"), and the place after it, or nullopt when its start tag or end tag never
// closes.
struct XmlElementSpan {
  std::wstring content;
  std::size_t end = 0;
  bool closesItself = false;
};
std::optional<XmlElementSpan> ElementAt(const std::wstring& text, const std::wstring& name, std::size_t at) {
  const std::size_t open = text.find(L'>', at);
  if (open == std::wstring::npos) return std::nullopt;
  if (text[open - 1] == L'/') return XmlElementSpan{{}, open + 1, true};
  std::size_t end = 0;
  const std::size_t close = FindEndTag(text, name, open + 1, end);
  if (close == std::wstring::npos) return std::nullopt;
  return XmlElementSpan{text.substr(open + 1, close - open - 1), end};
}

}  // namespace

bool XmlRecordScanner::FindRoot() {
  // The prolog holds no element: the root is the first tag outside its sections.
  std::size_t close = 0;
  const std::optional<std::wstring> tag = FirstTag(text_, 0, &close);
  if (!tag) return false;
  rootName_ = ElementName(*tag);
  // A root that closes itself holds no record: nothing but what may follow the root may follow it.
  rootClosed_ = tag->ends_with(L'/');
  if (rootClosed_) recordNameKnown_ = ended_ = true;
  text_.erase(0, close + 1);
  // The root ends at its last end tag, so that an element of its name inside it is no end.
  if (!rootClosed_) {
    for (std::size_t end = 0, at = FindEndTag(text_, rootName_, 0, end); at != std::wstring::npos;
         at = FindEndTag(text_, rootName_, end, end)) {
      rootEndFromBack_ = text_.size() - at;
    }
  }
  return true;
}

bool XmlRecordScanner::FindRecordName() {
  const std::optional<std::wstring> tag = FirstTag(text_);
  if (!tag) return false;
  recordName_ = ElementName(*tag);
  // An attribute that mentions a schema (a namespace) leaves a record a record.
  if (IsInlineSchemaName(recordName_)) {
    const std::optional<XmlElementSpan> schema =
        ElementAt(text_, recordName_, FindOutsideTextSections(text_, L"<", 0));
    if (!schema) return false;
    // Followed by an element of its own name, it is the first of the records, which are named so.
    const std::optional<std::wstring> next = FirstTag(text_, schema->end);
    if (next && ElementName(*next) == recordName_) return true;
    text_.erase(0, schema->end);
    if (!next) return false;
    recordName_ = ElementName(*next);
  }
  return !recordName_.empty();
}

std::optional<std::wstring> XmlRecordScanner::NextRecord() {
  if (ended_) return std::nullopt;
  if (!recordNameKnown_) {
    recordNameKnown_ = true;
    if (!FindRecordName()) {
      ended_ = true;
      return std::nullopt;
    }
  }
  // A record inside a comment is commented out.
  const std::size_t at = FindStartTag(text_, recordName_, 0);
  std::optional<XmlElementSpan> record;
  if (at != std::wstring::npos) record = ElementAt(text_, recordName_, at);
  // What follows the root's end holds no record.
  if (!record || record->end + rootEndFromBack_ > text_.size()) {
    ended_ = true;
    return std::nullopt;
  }
  text_.erase(0, record->end);
  TrimLeading(text_);
  return std::move(record->content);
}

bool XmlRecordScanner::EndsWithRootEnd() const {
  // Comments gone, processing instructions and white space may stand before the root's end tag,
  // inside the root, and after it, outside.
  const auto dropInstructions = [](std::wstring& rest) {
    for (rest = Platform::TrimLeft(rest);;) {
      const std::optional<XmlTextSection> section = NextTextSection(rest, 0, 0);
      if (!section || section->kind != XmlSection::Instruction) return true;
      if (section->end == std::wstring::npos) return false;
      rest = Platform::TrimLeft(std::wstring_view(rest).substr(section->end));
    }
  };
  std::wstring rest = WithoutComments(text_);
  if (!dropInstructions(rest)) return false;
  if (!rootClosed_) {
    std::size_t end = 0;
    if (FindEndTag(rest, rootName_, 0, end) != 0) return false;
    rest.erase(0, end);
    if (!dropInstructions(rest)) return false;
  }
  return rest.empty();
}

XmlElementPresence FindXmlElement(const std::wstring& record, const std::wstring& element, std::wstring& value) {
  const std::size_t at = FindStartTag(record, element, 0);
  if (at == std::wstring::npos) return XmlElementPresence::Missing;
  std::optional<XmlElementSpan> span = ElementAt(record, element, at);
  if (!span) return XmlElementPresence::Unclosed;
  // "<name/>" has always loaded as NULL, as an element that is not there: files rely on it.
  if (span->closesItself) return XmlElementPresence::Missing;
  value = WithoutComments(span->content);
  return XmlElementPresence::Present;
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
