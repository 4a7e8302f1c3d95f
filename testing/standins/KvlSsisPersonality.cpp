// The Integration Services runner (KvlSLD<edition>_<architecture>). It checks its command line
// ("load" or "export", five repository references, name, run number twice, object key, work folder, log
// level, architecture reference) and that every "KVENV~" reference names a variable of its
// environment; the log it writes (its standard output) is the scenario's.

#include <ostream>

#include "testing/standins/Personality.h"

namespace Kelvarin::Testing::StandIns {
namespace {

constexpr std::size_t kSsisArguments = 13;

class KvlSsisPersonality final : public Personality {
 public:
  int Run(Invocation& invocation) override {
    const std::vector<std::string>& args = invocation.arguments;
    if (args.size() != kSsisArguments || (args[0] != "load" && args[0] != "export")) {
      invocation.err << invocation.program << ": expected load or export and " << kSsisArguments - 1 << " arguments\n";
      return 2;
    }
    if (!CheckEnvironmentReferences(invocation)) return 3;
    return WriteScenarioOutput(invocation);
  }
};

}  // namespace

std::unique_ptr<Personality> MakeKvlSsisPersonality() { return std::make_unique<KvlSsisPersonality>(); }

}  // namespace Kelvarin::Testing::StandIns
