#pragma once
// UTF-8 text files read and written line by line.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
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

// What a write came to: true when it was written, else why not.
struct FileWritten {
  std::wstring failure;
  explicit operator bool() const { return failure.empty(); }
};

// How long an appender waits for another's lock on its file. A process stopped or frozen while it
// holds the lock must not stop every other: after this the text is written without it, and so is
// every later text of that file until the lock is seen free again.
inline constexpr std::uint32_t kAppendLockLimitMilliseconds = 3000;

// What the appenders of a file in this process know of another's hold on its lock, whichever
// thread appends and however often the file is opened: a hold that has lasted the limit is not
// waited for again until the lock is seen free, so that a holder that never lets go costs one wait,
// not one per text. It is known of each file apart (the appenders of a log that changes its name
// share one), so that a hold on one file neither spares another's wait nor restarts its own. The
// waits are timed by `clock` and `sleeper`.
class AppendLockWait {
 public:
  explicit AppendLockWait(IClock& clock = SystemClock(), ISleeper& sleeper = SystemSleeper())
      : clock_(&clock), sleeper_(&sleeper) {}
  AppendLockWait(const AppendLockWait&) = delete;
  AppendLockWait& operator=(const AppendLockWait&) = delete;

 private:
  friend class TextFileAppender;
  // A file as the system knows it, whatever its name now.
  struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileId&) const = default;
  };
  // Another holds the lock of `file`: how long to pause before the next try, or 0 when the text is
  // to be written without the lock now (the hold has lasted the limit, now or before).
  std::uint32_t PauseBeforeRetry(const FileId& file);
  // The lock of `file` was taken: a later hold is waited for again.
  void SeenFree(const FileId& file);
  void Pause(std::uint32_t milliseconds) { sleeper_->Sleep(milliseconds); }

  // A file whose lock another was found holding, until it is seen free.
  struct Hold {
    FileId file;
    std::uint32_t since = 0;
    bool givenUp = false;  // it lasted the limit
  };

  IClock* clock_;
  ISleeper* sleeper_;
  std::mutex mutex_;
  std::vector<Hold> holds_;
};

// A file that several processes, and threads, append to, a text at a time, as the runners of an
// installation share a log: each text lands whole, or nothing of it stays readable as a line (a
// disk that fills part-way through it), and never amid another's; no appender takes out what
// another wrote. The appenders of every process take turns by a lock on the file, waiting for it
// as `lockWait` says.
class TextFileAppender {
 public:
  // Waits for another's lock with a state of its own, timed by the system's clock.
  TextFileAppender() : ownLockWait_(std::make_unique<AppendLockWait>()), lockWait_(ownLockWait_.get()) {}
  // Waits for another's lock as the other appenders of its file in this process do.
  explicit TextFileAppender(AppendLockWait& lockWait) : lockWait_(&lockWait) {}
  TextFileAppender(const TextFileAppender&) = delete;
  TextFileAppender& operator=(const TextFileAppender&) = delete;

  // Opens the file at its end, making a missing one (with the mode the umask leaves); false when it
  // cannot be opened, or its name holds a NUL, which would open the file named by the part before
  // it (Failure says why).
  bool Open(const std::filesystem::path& path);
  bool IsOpen() const { return file_.IsOpen(); }
  // Appends the text (UTF-8) whole; else why not: the file had no room for all of it (nothing of
  // it was written, or, where the room could not be reserved first, the part the file took is
  // blanked out into a line of spaces), the write failed, or the text holds a NUL (nothing is
  // written). A later text is tried afresh. Any thread may append while the file is open; a wait
  // for another's lock holds up no other thread.
  FileWritten Append(std::wstring_view text);
  // True when the open file has no name left (it was removed, or its folder): what is written to
  // it then reaches no one.
  bool Unlinked() const;
  // Not while another thread appends.
  void Close() { file_.Close(); }
  // Why the last Open that failed did (the system's error, or the name that held a NUL).
  const std::wstring& Failure() const { return failure_; }

 private:
  // Writes the text in one piece, with the lock or without it.
  FileWritten Write(const std::string& bytes);
  // Room for `length` bytes after the file's `size` bytes: 0 when it is there, or when the file
  // system reserves none (the write then finds out); else the system's error (ENOSPC, EFBIG).
  int Reserve(std::uint64_t size, std::size_t length);
  // The `length` bytes that a write that ran out of room left at the end of its text, made into a
  // line of spaces, so that the next text starts a line of its own.
  void Blank(std::size_t length);

  std::unique_ptr<AppendLockWait> ownLockWait_;
  AppendLockWait* lockWait_;
  FileDescriptor file_;
  AppendLockWait::FileId id_;
  std::mutex appendMutex_;
  std::wstring failure_;
};

// The refusal of a file this layer would write that a NUL would cut: its name (a non-empty `path`,
// which the system would end at the NUL and so open another file), or a line of `text`, counted
// from `firstLine`, which whoever reads the file (a shell, a utility) would take for an end: "The
// file name ... holds a NUL ...", "The file's line N holds a NUL ...: the file was not written.".
// TextFileWriter refuses with it; a caller may judge a file it made before it writes it.
std::optional<std::wstring> TextFileRefusal(const std::filesystem::path& path, std::wstring_view text,
                                            std::size_t firstLine = 1);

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
// text of a read that broke off. The writer writes a file whole (TextFileWriter::Failure when
// not); one that was made but not written whole is removed.
Lookup<std::wstring> ReadTextFile(const std::filesystem::path& path);
FileWritten WriteTextFile(const std::filesystem::path& path, std::wstring_view content, LineEnd lineEnd = LineEnd::Lf);

}  // namespace Kelvarin::Platform
