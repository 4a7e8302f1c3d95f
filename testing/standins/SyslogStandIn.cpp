// The system log of a program under test. No system log runs here, so this library, preloaded
// into the program (LD_PRELOAD), takes the place of the C library's openlog and syslog: each entry
// becomes one line "<ident>|<priority>|<message>" appended to the file named by KV_STANDIN_SYSLOG.
// The program's own syslog.h is not included: these definitions must match the C library's
// functions, not its header's exception specifications.

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string& Ident() {
  static std::string ident;
  return ident;
}

void Append(int priority, const char* format, va_list arguments) {
  const char* file = std::getenv("KV_STANDIN_SYSLOG");
  if (file == nullptr) return;
  char message[4096];
  std::vsnprintf(message, sizeof message, format, arguments);
  if (FILE* out = std::fopen(file, "a")) {
    std::fprintf(out, "%s|%d|%s\n", Ident().c_str(), priority, message);
    std::fclose(out);
  }
}

}  // namespace

extern "C" {

void openlog(const char* ident, int, int) { Ident() = ident == nullptr ? "" : ident; }

void syslog(int priority, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Append(priority, format, arguments);
  va_end(arguments);
}

// The fortified form a program built with _FORTIFY_SOURCE calls.
void __syslog_chk(int priority, int, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Append(priority, format, arguments);
  va_end(arguments);
}

}  // extern "C"
