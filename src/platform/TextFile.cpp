#include "platform/TextFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Files.h"
#include "platform/Text.h"

namespace Kelvarin::Platform {
namespace {

// The system's error of the call that just failed (errno), for Failure.
std::wstring SystemFailure() { return ErrorText(errno); }

// Opens a regular file to be read into `file`, as TextFileReader::Open tells.
Lookup<Present> OpenToRead(const std::filesystem::path& path, std::FILE*& file) {
  file = nullptr;
  if (auto refusal = PathNulRefusal(L"file name", path, L"nothing was read.")) {
    return Lookup<Present>::Failed(std::move(*refusal));
  }
  // What the name holds is looked at before anything is opened: opening a FIFO waits for a writer,
  // and opening a device may act on it.
  const Lookup<PathStatus> status = StatusOfPath(path);
  if (!status.IsFound()) return status.IsAbsent() ? Lookup<Present>::Absent() : Lookup<Present>::FailedAs(status);
  if (!status.Value().IsRegularFile()) return Lookup<Present>::Failed(NotRegularFileText(status.Value().kind));
  // Without waiting and without taking a terminal, should the name have come to name another kind
  // of file since; close-on-exec, so that no child program inherits an open file of ours.
  FileDescriptor opened(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!opened.IsOpen()) {
    return NamesNothing(errno) ? Lookup<Present>::Absent() : Lookup<Present>::Failed(SystemFailure());
  }
  struct stat st {};
  if (::fstat(opened.Get(), &st) != 0) return Lookup<Present>::Failed(SystemFailure());
  if (!S_ISREG(st.st_mode)) return Lookup<Present>::Failed(NotRegularFileText(KindOfFileMode(st.st_mode)));
  const int flags = ::fcntl(opened.Get(), F_GETFL);
  if (flags == -1 || ::fcntl(opened.Get(), F_SETFL, flags & ~O_NONBLOCK) == -1) {
    return Lookup<Present>::Failed(SystemFailure());
  }
  file = ::fdopen(opened.Get(), "rb");
  if (file == nullptr) return Lookup<Present>::Failed(SystemFailure());
  opened.Release();
  return Lookup<Present>::Found(Present{});
}

}  // namespace

TextFileReader::~TextFileReader() { Close(); }

Lookup<Present> TextFileReader::Open(const std::filesystem::path& path, NonUtf8Bytes bytes) {
  Close();
  bytes_ = bytes;
  readError_ = 0;
  return OpenToRead(path, file_);
}

std::wstring TextFileReader::ReadFailure() const {
  return readError_ == 0 ? std::wstring() : ErrorText(readError_);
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
  // A line the read broke off is no line.
  if (c == EOF && std::ferror(file_) != 0) {
    readError_ = errno;
    return false;
  }
  if (!any) return false;
  if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  line = bytes_ == NonUtf8Bytes::Kept ? FromUtf8KeepingBytes(bytes) : FromUtf8(bytes);
  if (line.size() > longest) line.resize(longest);
  return true;
}

void TextFileReader::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

Lookup<Present> ForEachOutputLine(const std::wstring& path, const OutputLineVisitor& visit) {
  TextFileReader reader;
  Lookup<Present> opened = reader.Open(ToUtf8(path));
  if (!opened.IsFound()) return opened;
  for (std::wstring line; reader.ReadLine(line, kLongestOutputLine);) visit(line);
  if (const std::wstring failure = reader.ReadFailure(); !failure.empty()) return Lookup<Present>::Failed(failure);
  return opened;
}

std::wstring UnreadFileText(std::wstring_view path, std::wstring_view reason) {
  return L"The file " + std::wstring(path) + L" could not be read (" + std::wstring(reason) + L").";
}

std::optional<std::wstring> TextFileRefusal(const std::filesystem::path& path, std::wstring_view text,
                                            std::size_t firstLine) {
  constexpr std::wstring_view outcome = L"the file was not written.";
  // A name that holds a NUL would open the file named by the part before it.
  if (auto refusal = PathNulRefusal(L"file name", path, outcome)) return refusal;
  const std::size_t nul = text.find(L'\0');
  if (nul == std::wstring_view::npos) return std::nullopt;
  const auto line = firstLine + static_cast<std::size_t>(std::count(text.begin(), text.begin() + nul, L'\n'));
  return NulRefusal(Format(L"file's line %d", static_cast<long long>(line)), text, false, outcome);
}

TextFileWriter::TextFileWriter(const std::filesystem::path& path, Mode mode, LineEnd lineEnd) {
  Open(path, mode, lineEnd);
}
TextFileWriter::~TextFileWriter() { Close(); }

bool TextFileWriter::Open(const std::filesystem::path& path, Mode mode, LineEnd lineEnd) {
  Close();
  lineEnd_ = lineEnd;
  failed_ = false;
  failure_.clear();
  lines_ = 1;
  if (auto refusal = TextFileRefusal(path, {})) {
    errno = EINVAL;
    return Fail(*refusal);
  }
  // Close-on-exec ("e"): no child program inherits an open file of ours, a log least of all.
  file_ = std::fopen(path.c_str(), mode == Mode::Create ? "wbe" : "abe");
  if (file_ == nullptr) return Fail(SystemFailure());
  return true;
}

bool TextFileWriter::Write(std::wstring_view text) {
  if (file_ == nullptr) return false;
  if (failed_) return false;
  // The text is refused whole, and the file is not to be used.
  if (auto refusal = TextFileRefusal({}, text, lines_)) {
    errno = EINVAL;
    return Fail(*refusal);
  }
  lines_ += static_cast<std::size_t>(std::count(text.begin(), text.end(), L'\n'));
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
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) return Fail(SystemFailure());
  return true;
}

bool TextFileWriter::Fail(const std::wstring& failure) {
  failed_ = true;
  if (failure_.empty()) failure_ = failure;
  return false;
}

bool TextFileWriter::WriteLine(std::wstring_view line) {
  return Write(line) && Write(L"\n");
}

bool TextFileWriter::Flush() {
  if (file_ == nullptr) return false;
  if (std::fflush(file_) != 0) Fail(SystemFailure());
  return !failed_;
}

bool TextFileWriter::Close() {
  if (file_ == nullptr) return !failed_;
  if (std::fclose(file_) != 0) Fail(SystemFailure());
  file_ = nullptr;
  return !failed_;
}

bool TextFileAppender::Open(const std::filesystem::path& path) {
  Close();
  if (auto refusal = TextFileRefusal(path, {})) {
    errno = EINVAL;
    return Fail(*refusal);
  }
  // Close-on-exec: no child program inherits an open file of ours, a log least of all.
  file_ = FileDescriptor(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (!file_.IsOpen()) return Fail(SystemFailure());
  return true;
}

bool TextFileAppender::Append(std::wstring_view text) {
  if (!file_.IsOpen()) return false;
  if (auto refusal = TextFileRefusal({}, text)) return Fail(*refusal);
  const std::string bytes = ToUtf8(text);
  // Every appender of the file holds the lock while it writes: the end found here is where this
  // text begins, and no other text follows a part of it that is taken back. A file system that
  // keeps no locks, or a holder that keeps it past the limit, still has the text written, but a
  // part of it is left as it is.
  const bool locked = Lock();
  struct stat before {};
  const bool regular = ::fstat(file_.Get(), &before) == 0 && S_ISREG(before.st_mode);
  std::size_t written = 0;
  int error = 0;
  while (written < bytes.size() && error == 0) {
    const ssize_t n = ::write(file_.Get(), bytes.data() + written, bytes.size() - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      error = n == 0 ? ENOSPC : errno;
    }
  }
  // A disk that filled part-way through the text: the part would join the next text to it. Should
  // even that fail, the write's own error is the one to tell.
  if (error != 0 && written > 0 && regular && locked) {
    [[maybe_unused]] const int takenBack = ::ftruncate(file_.Get(), before.st_size);
  }
  if (locked) ::flock(file_.Get(), LOCK_UN);
  if (error == 0) return true;
  errno = error;
  return Fail(SystemFailure());
}

bool TextFileAppender::Lock() {
  // In slices, as no blocking wait for a lock has a limit.
  constexpr std::uint32_t kSlice = 10;
  const std::uint32_t start = clock_->TickCount();
  while (::flock(file_.Get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return false;
    const std::uint32_t waited = clock_->TickCount() - start;
    if (waited >= kAppendLockLimitMilliseconds) return false;
    sleeper_->Sleep(std::min(kSlice, kAppendLockLimitMilliseconds - waited));
  }
  return true;
}

bool TextFileAppender::Unlinked() const {
  struct stat status {};
  return file_.IsOpen() && ::fstat(file_.Get(), &status) == 0 && status.st_nlink == 0;
}

bool TextFileAppender::Fail(const std::wstring& failure) {
  failure_ = failure;
  return false;
}

Lookup<std::wstring> ReadTextFile(const std::filesystem::path& path) {
  std::FILE* f = nullptr;
  const Lookup<Present> opened = OpenToRead(path, f);
  if (!opened.IsFound()) {
    return opened.IsAbsent() ? Lookup<std::wstring>::Absent() : Lookup<std::wstring>::FailedAs(opened);
  }
  std::string bytes;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  const int error = std::ferror(f) != 0 ? errno : 0;
  std::fclose(f);
  if (error != 0) return Lookup<std::wstring>::Failed(ErrorText(error));
  return Lookup<std::wstring>::Found(FromUtf8(bytes));
}

FileWritten WriteTextFile(const std::filesystem::path& path, std::wstring_view content, LineEnd lineEnd) {
  TextFileWriter writer(path, TextFileWriter::Mode::Create, lineEnd);
  const bool opened = writer.IsOpen();
  if (opened) writer.Write(content);
  // A file not written whole is not left for anyone to run.
  if (!writer.Close() && opened) DeleteFile(path);
  return FileWritten{writer.Failure()};
}

}  // namespace Kelvarin::Platform
