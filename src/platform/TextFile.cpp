#include "platform/TextFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Files.h"
#include "platform/Text.h"

namespace Kelvarin::Platform {
namespace {

// The system's error text of `error`; by default of the call that just failed (errno), for Failure.
std::wstring SystemFailure(int error = errno) { return ErrorText(error); }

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

std::uint32_t AppendLockWait::PauseBeforeRetry(const FileId& file) {
  // In slices, as no blocking wait for a lock has a limit.
  constexpr std::uint32_t kSlice = 10;
  std::lock_guard lock(mutex_);
  const std::uint32_t now = clock_->TickCount();
  auto hold = std::find_if(holds_.begin(), holds_.end(), [&](const Hold& one) { return one.file == file; });
  if (hold == holds_.end()) hold = holds_.insert(holds_.end(), Hold{file, now, false});
  if (hold->givenUp) return 0;
  const std::uint32_t waited = now - hold->since;
  if (waited >= kAppendLockLimitMilliseconds) {
    hold->givenUp = true;
    return 0;
  }
  return std::min(kSlice, kAppendLockLimitMilliseconds - waited);
}

void AppendLockWait::SeenFree(const FileId& file) {
  std::lock_guard lock(mutex_);
  std::erase_if(holds_, [&](const Hold& one) { return one.file == file; });
}

bool TextFileAppender::Open(const std::filesystem::path& path) {
  Close();
  if (auto refusal = TextFileRefusal(path, {})) {
    errno = EINVAL;
    failure_ = *refusal;
    return false;
  }
  // Close-on-exec: no child program inherits an open file of ours, a log least of all.
  file_ = FileDescriptor(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  struct stat status {};
  if (!file_.IsOpen() || ::fstat(file_.Get(), &status) != 0) {
    const int error = errno;
    failure_ = SystemFailure(error);
    file_.Close();
    errno = error;
    return false;
  }
  id_ = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  return true;
}

FileWritten TextFileAppender::Append(std::wstring_view text) {
  if (auto refusal = TextFileRefusal({}, text)) return {*refusal};
  const std::string bytes = ToUtf8(text);
  for (;;) {
    std::unique_lock hold(appendMutex_);
    if (!file_.IsOpen()) return {SystemFailure(EBADF)};
    // This descriptor holds the lock only while a text is written, under the mutex: found taken
    // here, it is another's.
    if (::flock(file_.Get(), LOCK_EX | LOCK_NB) == 0) {
      lockWait_->SeenFree(id_);
      FileWritten written = Write(bytes);
      ::flock(file_.Get(), LOCK_UN);
      return written;
    }
    // A file system that keeps no locks has the text written without one.
    const std::uint32_t pause = errno == EWOULDBLOCK ? lockWait_->PauseBeforeRetry(id_) : 0;
    if (pause == 0) return Write(bytes);
    hold.unlock();
    lockWait_->Pause(pause);
  }
}

FileWritten TextFileAppender::Write(const std::string& bytes) {
  struct stat status {};
  if (::fstat(file_.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    // A device or a pipe takes what it takes; nothing of it can be taken back.
    for (std::size_t written = 0; written < bytes.size();) {
      const ssize_t n = ::write(file_.Get(), bytes.data() + written, bytes.size() - written);
      if (n > 0) {
        written += static_cast<std::size_t>(n);
      } else if (n == 0 || errno != EINTR) {
        return {SystemFailure(n == 0 ? ENOSPC : errno)};
      }
    }
    return {};
  }
  // One write: a file opened to append takes it at its end in one piece, never amid another
  // appender's text, with the lock or without it. Its room is reserved first, so that a disk that
  // cannot take all of it takes nothing of it; the text is never taken back by cutting the file,
  // as that would cut off whatever another appender wrote after it meanwhile.
  if (const int refused = Reserve(static_cast<std::uint64_t>(status.st_size), bytes.size())) {
    return {SystemFailure(refused)};
  }
  ssize_t n;
  do {
    n = ::write(file_.Get(), bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(bytes.size())) return {};
  if (n < 0) return {SystemFailure(errno)};
  // The room ran out part-way: a file system that reserves none, or another appender took what was
  // reserved. The rest would not join the part, as another text may follow it by now.
  if (n > 0) Blank(static_cast<std::size_t>(n));
  return {SystemFailure(ENOSPC)};
}

int TextFileAppender::Reserve(std::uint64_t size, std::size_t length) {
  // A write past the file-size limit (ulimit -f) would take only what fits below it.
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size + length > limit.rlim_cur) {
    return EFBIG;
  }
  // Beyond the file's end, which stays where it is until the text is written.
  while (::fallocate(file_.Get(), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(size), static_cast<off_t>(length)) != 0) {
    if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) return errno;
    if (errno != EINTR) return 0;
  }
  return 0;
}

void TextFileAppender::Blank(std::size_t length) {
  // The part is the last `length` bytes before where this descriptor's write ended; when the file
  // is shorter now (cut by another), the part is gone with it.
  const off_t end = ::lseek(file_.Get(), 0, SEEK_CUR);
  struct stat status {};
  if (end < static_cast<off_t>(length) || ::fstat(file_.Get(), &status) != 0 || status.st_size < end) return;
  // Overwritten where it is, which takes no more room; a descriptor that appends writes only at the
  // end, so it stops appending meanwhile (the threads of this process wait for the append's mutex).
  const int flags = ::fcntl(file_.Get(), F_GETFL);
  if (flags < 0 || ::fcntl(file_.Get(), F_SETFL, flags & ~O_APPEND) != 0) return;
  std::string blank(length - 1, ' ');
  blank.push_back('\n');
  const off_t start = end - static_cast<off_t>(length);
  for (std::size_t written = 0; written < blank.size();) {
    const ssize_t n = ::pwrite(file_.Get(), blank.data() + written, blank.size() - written,
                               start + static_cast<off_t>(written));
    if (n > 0) {
      written += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::fcntl(file_.Get(), F_SETFL, flags);
}

bool TextFileAppender::Unlinked() const {
  struct stat status {};
  return file_.IsOpen() && ::fstat(file_.Get(), &status) == 0 && status.st_nlink == 0;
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
