#include "platform/TextFile.h"

#include "platform/Text.h"

namespace Kelvarin::Platform {

TextFileReader::TextFileReader(const std::filesystem::path& path) { Open(path); }
TextFileReader::~TextFileReader() { Close(); }

bool TextFileReader::Open(const std::filesystem::path& path) {
  Close();
  file_ = std::fopen(path.c_str(), "rbe");
  return file_ != nullptr;
}

bool TextFileReader::ReadLine(std::wstring& line, std::size_t longest) {
  line.clear();
  if (file_ == nullptr) return false;
  // A character takes at most four bytes; one more shows whether a CR was the last of them.
  const std::size_t longestBytes = longest > (std::string::npos - 5) / 4 ? std::string::npos : longest * 4 + 1;
  std::string bytes;
  int c;
  bool any = false;
  while ((c = getc_unlocked(file_)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (bytes.size() < longestBytes) bytes.push_back(static_cast<char>(c));
  }
  if (!any) return false;
  if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  line = FromUtf8(bytes);
  if (line.size() > longest) line.resize(longest);
  return true;
}

void TextFileReader::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

bool ForEachOutputLine(const std::wstring& path, const OutputLineVisitor& visit) {
  TextFileReader reader(ToUtf8(path));
  if (!reader.IsOpen()) return false;
  for (std::wstring line; reader.ReadLine(line, kLongestOutputLine);) visit(line);
  return true;
}

TextFileWriter::TextFileWriter(const std::filesystem::path& path, Mode mode, LineEnd lineEnd) {
  Open(path, mode, lineEnd);
}
TextFileWriter::~TextFileWriter() { Close(); }

bool TextFileWriter::Open(const std::filesystem::path& path, Mode mode, LineEnd lineEnd) {
  Close();
  // Close-on-exec ("e"): no child program inherits an open file of ours, a log least of all.
  file_ = std::fopen(path.c_str(), mode == Mode::Create ? "wbe" : "abe");
  lineEnd_ = lineEnd;
  failed_ = false;
  return file_ != nullptr;
}

bool TextFileWriter::Write(std::wstring_view text) {
  if (file_ == nullptr) return false;
  std::string bytes = ToUtf8(text);
  if (lineEnd_ == LineEnd::CrLf) {
    std::string converted;
    converted.reserve(bytes.size() + 8);
    for (char c : bytes) {
      if (c == '\n') converted.push_back('\r');
      converted.push_back(c);
    }
    bytes.swap(converted);
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
  return !failed_;
}

bool TextFileWriter::WriteLine(std::wstring_view line) {
  return Write(line) && Write(L"\n");
}

bool TextFileWriter::Flush() {
  if (file_ == nullptr) return false;
  if (std::fflush(file_) != 0) failed_ = true;
  return !failed_;
}

bool TextFileWriter::Close() {
  if (file_ == nullptr) return !failed_;
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

bool ReadTextLines(const std::filesystem::path& path, std::vector<std::wstring>& lines) {
  TextFileReader reader;
  if (!reader.Open(path)) return false;
  for (std::wstring line; reader.ReadLine(line);) lines.push_back(line);
  return true;
}

bool ReadTextFile(const std::filesystem::path& path, std::wstring& content) {
  content.clear();
  std::FILE* f = std::fopen(path.c_str(), "rbe");
  if (f == nullptr) return false;
  std::string bytes;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  bool ok = std::ferror(f) == 0;
  std::fclose(f);
  content = FromUtf8(bytes);
  return ok;
}

bool WriteTextFile(const std::filesystem::path& path, std::wstring_view content, LineEnd lineEnd) {
  TextFileWriter writer(path, TextFileWriter::Mode::Create, lineEnd);
  if (!writer.IsOpen()) return false;
  bool ok = writer.Write(content);
  return writer.Close() && ok;
}

}  // namespace Kelvarin::Platform
