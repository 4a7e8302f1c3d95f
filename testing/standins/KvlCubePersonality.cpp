// The cube tools (KvlCube, KvlCube9, KvlCube10, KvlCube<N>): create or process one cube or OLAP
// object. Their standard output is the job's log file of the run: line 1 the result code, line 2
// the result text, then information lines.
//
// Arguments: "create" or "process", data source, user, password (only as a "KVENV~" reference,
// resolved from the environment: a password in the clear is refused), object name, 0, 0, object
// key, metadata prefix, data-source architecture. The tool logs on to the repository's data
// source. A scenario section replaces the work: its output lines and exit code.

#include <ostream>

#include "testing/standins/Personality.h"
#include "testing/tdlite/engine/DataSourceSettings.h"

namespace Kelvarin::Testing::StandIns {
namespace {

constexpr std::size_t kCubeArguments = 10;

class KvlCubePersonality final : public Personality {
 public:
  int Run(Invocation& invocation) override {
    const auto& args = invocation.arguments;
    if (args.size() != kCubeArguments) {
      invocation.err << invocation.program << ": expected " << kCubeArguments << " arguments, got " << args.size()
                     << "\n";
      return 2;
    }
    const std::string password = ResolveEnvironmentReference(args[3]);
    if (args[3].compare(0, 6, "KVENV~") != 0 || password == args[3]) {
      invocation.err << invocation.program << ": the password is not a reference to a variable it has\n";
      return 3;
    }
    if (invocation.scenario) return WriteScenarioOutput(invocation);
    auto settings = TdLite::DataSourceSettings::Read(args[1]);
    try {
      if (!settings) throw std::runtime_error("no data source " + args[1]);
      settings->CheckLogon(args[2], password);
    } catch (const std::exception& error) {
      invocation.out << "-2\nThe logon to the repository failed.\n" << error.what() << "\n";
      return 0;
    }
    const bool create = args[0] == "create";
    invocation.out << "1\n"
                   << (create ? "Cube " : "Processed ") << args[4] << (create ? " created." : ".") << "\n"
                   << invocation.program << " " << args[0] << " of object " << args[7] << "\n";
    return 0;
  }
};

}  // namespace

std::unique_ptr<Personality> MakeKvlCubePersonality() { return std::make_unique<KvlCubePersonality>(); }

}  // namespace Kelvarin::Testing::StandIns
