/*
 * Turns one line into a row: the marker decides the kind, then a FieldReader hands out the fields
 * from front to back. Each call of Next that finds a separator uses up text, so the order of the
 * calls is the line's format. A missing separator does not stop the parse, which goes on with
 * empty fields.
 */
#include "metacom/ForwardedLogLine.h"


#include "metacom/AttributeOptions.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

constexpr std::wstring_view kAuditMarker = L"KvWrkAudit:";
constexpr std::wstring_view kErrorMarker = L"KvWrkError:";
constexpr std::wstring_view kTaskMarker = L"KvWrkTask:";

// Splits fields off the front of a text at one separator character.
class FieldReader {
 public:
  FieldReader(std::wstring_view rest, std::optional<wchar_t> separator) : rest_(rest), separator_(separator) {}

  std::wstring Next() {
    const std::size_t at = separator_ ? rest_.find(*separator_) : std::wstring_view::npos;
    if (at == std::wstring_view::npos) return {};
    std::wstring field(rest_.substr(0, at));
    rest_.remove_prefix(at + 1);
    return field;
  }

  std::wstring Last() {
    const std::size_t at = separator_ ? rest_.find(*separator_) : std::wstring_view::npos;
    return std::wstring(rest_.substr(0, at));
  }

 private:
  // A view into the caller's text, which must outlive the reader.
  std::wstring_view rest_;
  std::optional<wchar_t> separator_;
};

std::optional<wchar_t> CharacterAt(std::wstring_view text, std::size_t at) {
  if (at >= text.size()) return std::nullopt;
  return text[at];
}

}  // namespace

std::optional<ForwardedLogLine> ParseForwardedLogLine(std::wstring_view line) {
  const auto holds = [line](std::wstring_view marker) { return line.find(marker) != std::wstring_view::npos; };
  if (!holds(kAuditMarker) && !holds(kErrorMarker) && !holds(kTaskMarker)) return std::nullopt;
  const std::wstring text = Platform::Replace(line, L"<NULL>", L"");
  ForwardedLogLine row;
  // Audit goes before error and error before task, wherever the markers stand in the line. The
  // first two markers are equally long, so only a task changes markerLength.
  std::size_t at = text.find(kAuditMarker);
  std::size_t markerLength = kAuditMarker.size();
  if (at == std::wstring::npos) {
    at = text.find(kErrorMarker);
    row.kind = ForwardedLogLine::Kind::Error;
  }
  if (at == std::wstring::npos) {
    at = text.find(kTaskMarker);
    markerLength = kTaskMarker.size();
    row.kind = ForwardedLogLine::Kind::Task;
  }
  if (at == std::wstring::npos) return std::nullopt;
  const std::wstring_view after = std::wstring_view(text).substr(at + markerLength);

  if (row.kind == ForwardedLogLine::Kind::Task) {
    // The character right after the marker is the separator: "KvWrkTask:|5|7" splits at "|". The
    // min keeps substr from throwing when the line ends with the marker.
    FieldReader fields(after.substr(std::min<std::size_t>(1, after.size())), CharacterAt(after, 0));
    for (std::size_t i = 0; i + 1 < row.taskValues.size(); ++i) row.taskValues[i] = ReadAttributeNumber(fields.Next());
    row.taskValues.back() = ReadAttributeNumber(fields.Last());
    return row;
  }

  row.status = std::wstring(after.substr(0, 1));
  // Here the status letter comes before the separator: "KvWrkAudit:S|Load|" gives status "S",
  // separator "|" and job name "Load".
  FieldReader fields(after.substr(std::min<std::size_t>(2, after.size())), CharacterAt(after, 1));
  row.jobName = fields.Next();
  row.taskName = fields.Next();
  row.sequence = ReadAttributeNumber(fields.Next());
  row.message = fields.Next();
  row.code = fields.Next();
  row.detail = fields.Next();
  row.taskKey = ReadAttributeNumber(fields.Next());
  if (row.kind == ForwardedLogLine::Kind::Audit) {
    // An audit row ends with the job key; an error row has one field more.
    row.jobKey = ReadAttributeNumber(fields.Last());
  } else {
    row.jobKey = ReadAttributeNumber(fields.Next());
    row.tenthText = fields.Last();
  }
  return row;
}

}  // namespace Kelvarin
