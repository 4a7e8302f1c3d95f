// The remote-execution program. For the action "ScriptExec" it runs the Unix host script of the
// object on "the remote host", which here is this machine: the script's lines are read from the
// repository and run by /bin/sh, whose standard output and error are the program's own (the
// caller's audit and error files) and whose exit code is the program's. For the action "Load" it
// runs the load table's script the same way and writes the result log of a script load: the
// return code (1, or -2 when the script failed), a result text, then the script's output.
//
// Arguments, positional or as long options ("--meta-dsn <value>" ...): data source, user,
// password and table prefix (each a "KVENV~" reference to the ORV_META_ variables), object type,
// object key, object name, action, sequence, event level, job number, task number, metadata
// database, data-source architecture.
//
// A scenario section for the run replaces the work; other actions only follow their scenario.

#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <ostream>
#include <stdexcept>

#include "testing/standins/Personality.h"
#include "testing/tdlite/engine/DataSourceSettings.h"
#include "testing/tdlite/engine/Session.h"

extern char** environ;

namespace Kelvarin::Testing::StandIns {
namespace {

constexpr std::size_t kOdlArguments = 14;
constexpr std::array<const char*, kOdlArguments> kLongOptions = {
    "--meta-dsn", "--meta-user-name", "--meta-password", "--meta-schema", "--obj-type", "--obj-key", "--obj-name",
    "--action", "--sequence", "--event-level", "--job-no", "--task-no", "--meta-database", "--meta-dsn-arch"};

// Long options in their positional places; an option not given is empty (a number 0).
std::vector<std::string> Positional(const std::vector<std::string>& args) {
  if (args.empty() || args[0].rfind("--", 0) != 0) return args;
  std::vector<std::string> values(kOdlArguments);
  for (std::size_t i : {4, 5, 8, 9, 10, 11}) values[i] = "0";
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
    for (std::size_t place = 0; place < kOdlArguments; ++place) {
      if (args[i] == kLongOptions[place]) values[place] = args[i + 1];
    }
  }
  return values;
}

class KvlOdlPersonality final : public Personality {
 public:
  int Run(Invocation& invocation) override {
    const std::vector<std::string> args = Positional(invocation.arguments);
    if (args.size() != kOdlArguments) {
      invocation.err << "KvlOdl: expected " << kOdlArguments << " arguments, got " << args.size() << "\n";
      return 2;
    }
    if (!CheckEnvironmentReferences(invocation)) return 3;
    const bool load = args[7] == "Load";
    if (invocation.scenario || (args[7] != "ScriptExec" && !load)) return WriteScenarioOutput(invocation);
    const std::string prefix = ResolveEnvironmentReference(args[3]);
    const std::string key = std::to_string(std::stoi(args[5]));
    const std::string script = ReadScript(
        ResolveEnvironmentReference(args[0]), ResolveEnvironmentReference(args[1]),
        ResolveEnvironmentReference(args[2]),
        "SELECT sl_line FROM " + prefix + "kv_scr_line WHERE sl_obj_key = " +
            (load ? "(SELECT lt_script_key FROM " + prefix + "kv_load_tab WHERE lt_obj_key = " + key + ")" : key) +
            " ORDER BY sl_line_no");
    invocation.out.flush();
    invocation.err.flush();
    return load ? RunLoadScript(script, args[6], invocation.out) : RunShell(script);
  }

 private:
  static std::string ReadScript(const std::string& dataSource, const std::string& user, const std::string& password,
                                const std::string& query) {
    auto settings = TdLite::DataSourceSettings::Read(dataSource);
    if (!settings) throw std::runtime_error("no data source " + dataSource);
    settings->CheckLogon(user, password);
    TdLite::Session session(settings->ToSessionOptions(user));
    auto lines = session.Execute(query);
    std::string script;
    for (const auto& row : lines.front().resultSet->rows) script += row[0].AsText().value_or("") + "\n";
    return script;
  }

  static int RunLoadScript(const std::string& script, const std::string& name, std::ostream& out) {
    std::string output;
    FILE* pipe = ::popen(script.c_str(), "r");
    if (pipe == nullptr) return 127;
    std::array<char, 4096> buffer{};
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    const bool good = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    out << (good ? "1" : "-2") << "\n"
        << "Script load of " << name << (good ? " completed" : " failed") << "\n"
        << output;
    return 0;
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
