#pragma once
// UTF-8 text files read and written line by line.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileDescriptor.h"
#include "platform/Lookup.h"
#include "platform/Time.h"

namespace Kelvarin::Platform {

enum class LineEnd { Lf, CrLf };

// What a reader makes of a byte that is not part of a well-formed UTF-8 character: U+FFFD, or,
// for data that must arrive as it stands, the byte kept so that it can be refused (FromUtf8KeepingBytes).
enum class NonUtf8Bytes { Replaced, Kept };

class TextFileReader {
 public:
  TextFileReader() = default;
  ~TextFileReader();
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;

  // Opens a regular file (or a link to one) to be read: found when it is open; absent when the
  // path names nothing (NamesNothing); failed with the system's text ("Permission denied"), with
  // the kind of what the path names when that is no regular file ("it is a FIFO, not a regular
  // file"), which is never opened, as a FIFO would wait for a writer and a device may act when
  // opened, and with the refusal of a name that holds a NUL, which would open the file named by the
  // part before it.
  Lookup<Present> Open(const std::filesystem::path& path, NonUtf8Bytes bytes = NonUtf8Bytes::Replaced);
  bool IsOpen() const { return file_ != nullptr; }
  // Next line without its line end (LF, and a CR before it); false at the end of the file, and
  // when the file could not be read further (ReadFailure says so). At most `longest` characters of
  // a line are kept: the rest of a longer one is read past, so that memory does not grow with the
  // length of a line.
  bool ReadLine(std::wstring& line, std::size_t longest = std::wstring::npos);
  // Why the file could not be read on (the system's error text, "Is a directory"), so that a read
  // that failed is not taken for the file's end; empty while none has failed.
  std::wstring ReadFailure() const;
  void Close();

 private:
  std::FILE* file_ = nullptr;
  int readError_ = 0;
  NonUtf8Bytes bytes_ = NonUtf8Bytes::Replaced;
};

class TextFileWriter {
 public:
  enum class Mode { Create, Append };

  TextFileWriter() = default;
  TextFileWriter(const std::filesystem::path& path, Mode mode, LineEnd lineEnd = LineEnd::Lf);
  ~TextFileWriter();
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  // False when the file could not be opened, or its name holds a NUL, which would open the file
  // named by the part before it.
  bool Open(const std::filesystem::path& path, Mode mode, LineEnd lineEnd = LineEnd::Lf);
  bool IsOpen() const { return file_ != nullptr; }
  // Writes the text; every LF in it becomes the chosen line end. False when the write failed, and
  // for a text that holds a NUL, which whoever reads the file (a shell, a utility) would take for
  // an end: nothing of it is written, and every later write and the close fail too, so that the
  // file is not used.
  bool Write(std::wstring_view text);
  bool WriteLine(std::wstring_view line);
  bool Flush();
  // False when buffered text could not be written, or an earlier call failed.
  bool Close();
  // Why the first call that failed did (the system's error, or the line or name that held a NUL);
  // empty while none has.
  const std::wstring& Failure() const { return failure_; }

 private:
  bool Fail(const std::wstring& failure);

  std::FILE* file_ = nullptr;
  LineEnd lineEnd_ = LineEnd::Lf;
  bool failed_ = false;
  std::wstring failure_;
  std::size_t lines_ = 1;  // the line the next text starts on
};

// How long an appender waits for another's lock on its file. A process stopped or frozen while it
// holds the lock must not stop every other: after this the text is written without it.
inline constexpr std::uint32_t kAppendLockLimitMilliseconds = 3000;

// A file that several processes append to, a text at a time, as the runners of an installation
// share a log: each text lands whole, or nothing of it does (a disk that fills part-way through
// it), and never amid another's. The appenders of every process take turns by a lock on the file;
// the wait for it is timed by `clock` and `sleeper`.
class TextFileAppender {
 public:
  explicit TextFileAppender(IClock& clock = SystemClock(), ISleeper& sleeper = SystemSleeper())
      : clock_(&clock), sleeper_(&sleeper) {}
  TextFileAppender(const TextFileAppender&) = delete;
  TextFileAppender& operator=(const TextFileAppender&) = delete;

  // Opens the file at its end, making a missing one (with the mode the umask leaves); false when it
  // cannot be opened, or its name holds a NUL, which would open the file named by the part before
  // it (Failure says why).
  bool Open(const std::filesystem::path& path);
  bool IsOpen() const { return file_.IsOpen(); }
  // Appends the text (UTF-8) whole; false when the file did not take all of it (what of it had
  // reached the file is taken back), and for a text that holds a NUL (nothing is written). A
  // later text is tried afresh.
  bool Append(std::wstring_view text);
  // True when the open file has no name left (it was removed, or its folder): what is written to
  // it then reaches no one.
  bool Unlinked() const;
  void Close() { file_.Close(); }
  // Why the last Open or Append that failed did (the system's error, or the name or text that
  // held a NUL).
  const std::wstring& Failure() const { return failure_; }

 private:
  bool Fail(const std::wstring& failure);
  bool Lock();

  IClock* clock_;
  ISleeper* sleeper_;
  FileDescriptor file_;
  std::wstring failure_;
};

// The refusal of a file this layer would write that a NUL would cut: its name (a non-empty `path`,
// which the system would end at the NUL and so open another file), or a line of `text`, counted
// from `firstLine`, which whoever reads the file (a shell, a utility) would take for an end: "The
// file name ... holds a NUL ...", "The file's line N holds a NUL ...: the file was not written.".
// TextFileWriter refuses with it; a caller may judge a file it made before it writes it.
std::optional<std::wstring> TextFileRefusal(const std::filesystem::path& path, std::wstring_view text,
                                            std::size_t firstLine = 1);

// What writing a whole file came to: true when it was written, else why not (TextFileWriter::
// Failure); a file that was made but not written whole is removed.
struct FileWritten {
  std::wstring failure;
  explicit operator bool() const { return failure.empty(); }
};

// The longest line kept of a child's output; no repository column holds even a tenth of it.
inline constexpr std::size_t kLongestOutputLine = 16384;

using OutputLineVisitor = std::function<void(const std::wstring&)>;

// Calls `visit` with every line of a child's output file, one line in memory at a time, each cut
// to kLongestOutputLine characters: memory stays the same whatever the child wrote. Found when
// the file was read to its end; absent when there is no such file; failed (as TextFileReader::
// Open, or with the system's text of a read that broke off, after the lines before it) otherwise.
Lookup<Present> ForEachOutputLine(const std::wstring& path, const OutputLineVisitor& visit);
// "The file <path> could not be read (<reason>).": what a reader tells in the place of what a
// read that failed did not give.
std::wstring UnreadFileText(std::wstring_view path, std::wstring_view reason);

// Whole-file helpers. The reader answers as TextFileReader::Open, and fails with the system's
// text of a read that broke off.
Lookup<std::wstring> ReadTextFile(const std::filesystem::path& path);
FileWritten WriteTextFile(const std::filesystem::path& path, std::wstring_view content, LineEnd lineEnd = LineEnd::Lf);

}  // namespace Kelvarin::Platform
