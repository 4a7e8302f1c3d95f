// The command line comes from outside: any text must parse or be refused with CommandLineError.
#include <cstddef>
#include <cstdint>

#include "platform/Text.h"
#include "scheduler/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace Kelvarin;
  std::wstring text = Platform::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    Scheduler::ParseCommandLine(text);
  } catch (const Scheduler::CommandLineError&) {
  }
  Scheduler::CommandLineForLog(Scheduler::SplitCommandLineWide(text));
  return 0;
}
