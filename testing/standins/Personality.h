#pragma once
// A stand-in program's own behaviour beside what its scenario asks: one personality per program
// it stands in for, each in a file of its own (KvlSqlPersonality.cpp, ...), made by the name the
// program runs under. A name without a personality only follows its scenario.

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/standins/Scenario.h"

namespace Kelvarin::Testing::StandIns {

struct Invocation {
  std::string program;
  std::vector<std::string> arguments;  // without the program
  std::optional<std::string> standardInput;
  std::optional<ScenarioSection> scenario;
  std::ostream& out;
  std::ostream& err;
};

class Personality {
 public:
  virtual ~Personality() = default;
  // Utilities that take their script on standard input read it before Run.
  virtual bool ReadsStandardInput() const { return false; }
  // Does the program's work; returns its exit code.
  virtual int Run(Invocation& invocation) = 0;
};

// nullptr for a name that has no personality of its own.
std::unique_ptr<Personality> MakePersonality(const std::string& program);

// Every argument of the form "KVENV~" name "~" names a variable of the environment; a reference
// that does not is reported on standard error.
bool CheckEnvironmentReferences(const Invocation& invocation);

// The scenario's standard output and error lines; returns its exit code (0 without a scenario).
int WriteScenarioOutput(const Invocation& invocation);

// "KVENV~" name "~" becomes the variable's value when the environment has it.
std::string ResolveEnvironmentReference(const std::string& text);

// A Teradata utility's logon line: ".LOGON tdpid/user,password" (any letter case), the user and
// the password each bare or in double quotes; a trailing ";" is dropped. The tdpid names the
// tdlite data source whose databases the utility works on.
struct UtilityLogon {
  std::string tdpid;
  std::string user;
  std::string password;
};
std::optional<UtilityLogon> ParseUtilityLogon(const std::string& line);

// A scenario asks for the utility's real work as well when it has the setting "work=yes"; its
// output lines and exit code then follow the work's.
bool ScenarioWantsWork(const Invocation& invocation);
// The utility's work as a scenario allows it: the scenario alone when it replaces the work, else
// the work, then the scenario's lines and exit code when there is one.
int RunWorkWithScenario(Invocation& invocation, const std::function<int()>& work);

// One line per personality: the program names and their makers.
std::unique_ptr<Personality> MakeKvlSqlPersonality();
std::unique_ptr<Personality> MakeKvlOdlPersonality();
std::unique_ptr<Personality> MakeKvlSsisPersonality();
std::unique_ptr<Personality> MakePwshPersonality();
std::unique_ptr<Personality> MakeFastLoadPersonality();
std::unique_ptr<Personality> MakeBteqPersonality();
std::unique_ptr<Personality> MakeServiceOperatorPersonality();
std::unique_ptr<Personality> MakeMultiLoadPersonality();
std::unique_ptr<Personality> MakeTbuildPersonality();
std::unique_ptr<Personality> MakeTlogviewPersonality();
std::unique_ptr<Personality> MakeKvlTabPersonality();
std::unique_ptr<Personality> MakeKvlCubePersonality();
std::unique_ptr<Personality> MakeFastExportPersonality();

}  // namespace Kelvarin::Testing::StandIns
