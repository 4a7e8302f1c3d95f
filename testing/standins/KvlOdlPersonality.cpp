// The remote-execution program. For the action "ScriptExec" it runs the Unix host script of the
// object on "the remote host", which here is this machine: the script's lines are read from the
// repository and run by /bin/sh, whose standard output and error are the program's own (the
// caller's audit and error files) and whose exit code is the program's.
//
// Arguments (positional): data source, user, password and table prefix (each a "KVENV~"
// reference to the ORV_META_ variables), object type, object key, object name, action, sequence,
// event level, job number, task number, metadata database, data-source architecture.
//
// A scenario section for the run replaces the work; other actions only follow their scenario.

#include <spawn.h>
#include <sys/wait.h>

#include <ostream>
#include <stdexcept>

#include "testing/standins/Personality.h"
#include "testing/tdlite/engine/DataSourceSettings.h"
#include "testing/tdlite/engine/Session.h"

extern char** environ;

namespace Kelvarin::Testing::StandIns {
namespace {

constexpr std::size_t kOdlArguments = 14;

class KvlOdlPersonality final : public Personality {
 public:
  int Run(Invocation& invocation) override {
    auto& args = invocation.arguments;
    if (args.size() != kOdlArguments) {
      invocation.err << "KvlOdl: expected " << kOdlArguments << " arguments, got " << args.size() << "\n";
      return 2;
    }
    for (std::size_t i = 0; i < 4; ++i) {
      if (ResolveEnvironmentReference(args[i]).compare(0, 6, "KVENV~") == 0) {
        invocation.err << "KvlOdl: the reference " << args[i] << " names no variable\n";
        return 3;
      }
    }
    if (invocation.scenario || args[7] != "ScriptExec") return WriteScenarioOutput(invocation);
    const std::string script = ReadScript(ResolveEnvironmentReference(args[0]), ResolveEnvironmentReference(args[1]),
                                          ResolveEnvironmentReference(args[2]), ResolveEnvironmentReference(args[3]),
                                          std::stoi(args[5]));
    invocation.out.flush();
    invocation.err.flush();
    return RunShell(script);
  }

 private:
  static std::string ReadScript(const std::string& dataSource, const std::string& user, const std::string& password,
                                const std::string& prefix, int objectKey) {
    auto settings = TdLite::DataSourceSettings::Read(dataSource);
    if (!settings) throw std::runtime_error("no data source " + dataSource);
    settings->CheckLogon(user, password);
    TdLite::Session session(settings->ToSessionOptions(user));
    auto lines = session.Execute("SELECT sl_line FROM " + prefix + "kv_scr_line WHERE sl_obj_key = " +
                                 std::to_string(objectKey) + " ORDER BY sl_line_no");
    std::string script;
    for (const auto& row : lines.front().resultSet->rows) script += row[0].AsText().value_or("") + "\n";
    return script;
  }

  static int RunShell(const std::string& script) {
    const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return 127;
    int status = 0;
    if (waitpid(child, &status, 0) != child) return 127;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
};

}  // namespace

std::unique_ptr<Personality> MakeKvlOdlPersonality() { return std::make_unique<KvlOdlPersonality>(); }

}  // namespace Kelvarin::Testing::StandIns
