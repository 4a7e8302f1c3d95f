#include "loads/XmlRecordScanner.h"

#include <cwctype>

#include "platform/Text.h"

namespace Kelvarin {
namespace {

constexpr std::wstring_view kCommentStart = L"<!--";
constexpr std::wstring_view kCommentEnd = L"-->";

void TrimLeading(std::wstring& text) {
  std::size_t at = 0;
  while (at < text.size() && std::iswspace(static_cast<wint_t>(text[at])) != 0) ++at;
  text.erase(0, at);
}

// The text up to its first blank.
std::wstring UpToBlank(const std::wstring& text) { return text.substr(0, text.find(L' ')); }

// The text between the first "<" and the first ">" after it; nullopt when either is missing.
std::optional<std::wstring> FirstTag(const std::wstring& text, std::size_t* end = nullptr) {
  const std::size_t open = text.find(L'<');
  if (open == std::wstring::npos) return std::nullopt;
  const std::size_t close = text.find(L'>', open);
  if (close == std::wstring::npos) return std::nullopt;
  if (end != nullptr) *end = close;
  return text.substr(open + 1, close - open - 1);
}

}  // namespace

bool XmlRecordScanner::SkipComments() {
  TrimLeading(text_);
  while (text_.starts_with(kCommentStart)) {
    const std::size_t end = text_.find(kCommentEnd);
    if (end == std::wstring::npos) {
      text_.clear();
      return false;
    }
    text_.erase(0, end + kCommentEnd.size());
    TrimLeading(text_);
  }
  return true;
}

bool XmlRecordScanner::FindRoot() {
  TrimLeading(text_);
  if (text_.starts_with(L"<?xml")) {
    const std::size_t end = text_.find(L"?>");
    if (end == std::wstring::npos) return false;
    text_.erase(0, end + 2);
  }
  if (!SkipComments()) return false;
  std::size_t close = 0;
  const std::optional<std::wstring> tag = FirstTag(text_, &close);
  if (!tag) return false;
  rootName_ = UpToBlank(*tag);
  text_.erase(0, close + 1);
  return true;
}

bool XmlRecordScanner::FindRecordName() {
  if (!SkipComments()) return false;
  std::optional<std::wstring> tag = FirstTag(text_);
  if (!tag) return false;
  std::wstring name = Platform::TrimLeft(*tag);
  if (name.find(L"Schema") != std::wstring::npos) {
    const std::wstring endTag = L"</" + UpToBlank(name) + L">";
    const std::size_t end = text_.find(endTag);
    if (end == std::wstring::npos) return false;
    text_.erase(0, end + endTag.size());
    if (!SkipComments()) return false;
    tag = FirstTag(text_);
    if (!tag) return false;
    name = UpToBlank(*tag);
  }
  recordName_ = name;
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
  const std::wstring start = L"<" + recordName_;
  const std::wstring endTag = L"</" + recordName_;
  for (;;) {
    const std::size_t at = text_.find(start);
    if (at == std::wstring::npos) break;
    // A record inside a comment is commented out: the comment goes, and the search starts again.
    const std::size_t comment = text_.find(kCommentStart);
    if (comment != std::wstring::npos && comment < at) {
      const std::size_t commentEnd = text_.find(kCommentEnd, comment);
      if (commentEnd == std::wstring::npos) break;
      text_.erase(0, commentEnd + kCommentEnd.size());
      TrimLeading(text_);
      continue;
    }
    const std::size_t open = text_.find(L'>', at);
    const std::size_t close = open == std::wstring::npos ? std::wstring::npos : text_.find(endTag, open);
    if (close == std::wstring::npos) break;
    std::wstring content = text_.substr(open + 1, close - open - 1);
    text_.erase(0, std::min(text_.size(), close + endTag.size() + 1));
    TrimLeading(text_);
    return content;
  }
  ended_ = true;
  return std::nullopt;
}

bool XmlRecordScanner::EndsWithRootEnd() const { return Platform::Trim(text_) == L"</" + rootName_ + L">"; }

XmlElementPresence FindXmlElement(const std::wstring& record, const std::wstring& element, std::wstring& value) {
  const std::wstring startTag = L"<" + element + L">";
  const std::size_t start = record.find(startTag);
  if (start == std::wstring::npos) return XmlElementPresence::Missing;
  const std::size_t from = start + startTag.size();
  const std::size_t end = record.find(L"</" + element + L">", from);
  if (end == std::wstring::npos) return XmlElementPresence::Unclosed;
  value = record.substr(from, end - from);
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
