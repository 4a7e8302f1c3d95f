#pragma once
// The variables a host script reads from its environment: the data-warehouse and repository
// connections, the job and task, the program and work folders, the object being loaded or
// exported with its source and target connections, repository parameters and the connection
// properties marked for scripts. The builders append groups of them in a fixed order; the
// host-script wrapper (HostScriptWrapper.h) writes one line per entry, so the last entry of a name
// wins. Secret entries (user names, passwords, encrypted or masked properties) never reach a
// file: the child receives them in its environment. Neither the wrapper file (the shell drops a
// NUL) nor the environment (which ends a value at its NUL) carries a NUL, so the builders judge the
// users, passwords and database ids of the connections they are given, every value is judged as it
// is added, and the first refusal is kept.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "metacom/KvlConnection.h"
#include "metacom/KvlLoadTable.h"
#include "metacom/KvlObject.h"
#include "metacom/TargetOperations.h"
#include "metacom/uiconfig/UiConfigValues.h"

namespace Kelvarin {

class CKvlMetaCom;

struct ScriptEnvironmentVariable {
  std::wstring name;
  std::wstring value;  // as given; the wrapper trims it
  bool passViaEnvironment = false;  // a secret: only the child's environment holds it
  bool overwrite = true;            // false: set only when the variable is not set already
};

class ScriptEnvironment {
 public:
  const std::vector<ScriptEnvironmentVariable>& Variables() const { return variables_; }
  // The value of the last entry of the name (exact match), empty when there is none.
  std::wstring LastValue(const std::wstring& name) const;
  // Why no script may run with this environment, naming the first value or connection it concerns:
  // a user, password or database id given to a builder, or any value added, that the run could not
  // carry whole (it holds a NUL), a connection that was to tell a server and database and could
  // not be reached, a data-warehouse connection that names no data source to ask, or repository
  // parameters that could not be read; nothing when
  // the environment is whole. The wrapper's writer
  // (HostScriptWrapper.h) writes nothing while there is one.
  const std::optional<std::wstring>& Refusal() const { return refusal_; }

  void Add(std::wstring name, std::wstring value, bool secret = false, bool overwrite = true);

  // KVL_SERVER, KVL_DATABASE, KVL_METABASE; KVL_USER and KVL_PWD secret. `connection` is what a
  // refusal calls the connection whose database id, user and password these are.
  void AddMetadataConnection(const std::wstring& connection, const std::wstring& server, const std::wstring& database,
                             const std::wstring& metabase, const std::wstring& user, const std::wstring& password);
  // The KVL_META_ variables of the data-warehouse connection, which must name a data source. Without
  // target operations the server and database they would give stay empty.
  void AddMetadataRepository(const structKvlConnection& connection,
                             TargetAccess::ITargetOperations* targetOperations);
  // KVL_PARAM<suffix> for every repository parameter whose name starts with the object's name; the
  // read's failure is kept as the refusal.
  void AddParameters(const structKvlObject& object, CKvlMetaCom& metadataAccess);
  void AddJob(std::int32_t sequence, std::int32_t jobKey, const std::wstring& jobName, std::int32_t taskKey,
              const std::wstring& taskName);
  // KVL_BINDIR (the program's folder, with its trailing "/") and KVL_WORKDIR.
  void AddDirectories(const std::wstring& workDirectory);
  void AddExportObject(const structKvlObject& exportObject, const structKvlObject& sourceObject,
                       const structKvlConnection& sourceConnection,
                       TargetAccess::ITargetOperations* targetOperations);
  // `loadTable` is null when the object is not a load table.
  void AddSourceConnection(const structKvlLoadTable* loadTable, const structKvlConnection& sourceConnection,
                           TargetAccess::ITargetOperations* targetOperations);
  void AddLoadObject(const structKvlObject& loadObject, const structKvlTarget& target,
                     const structKvlLoadTable* loadTable, TargetAccess::ITargetOperations* targetOperations);
  void AddEmptyExport(const std::wstring& sourceUser, const std::wstring& sourcePassword);
  void AddEmptyLoad(const std::wstring& targetUser, const std::wstring& targetPassword);
  void AddExportForLoad(const structKvlConnection& sourceConnection);
  // KVL_SRCCFG_<name> for every property marked for scripts; encrypted ones are unscrambled. The
  // properties are of the `connection` (what a refusal calls it); the stored value of each is judged
  // too, as the wrapper's tokens carry it.
  void AddSourceConfig(std::wstring_view connection, const std::vector<UiConfigProperty>& properties,
                       const std::set<std::wstring>& maskedNames);

 private:
  // Add for a value of the `connection` (what a refusal calls it).
  void AddOf(std::wstring_view connection, std::wstring name, std::wstring value, bool secret = false,
             bool overwrite = true);
  // Keeps the refusal of a value (`what` says which) of the `connection` (empty: of none) that holds a
  // NUL, unless there is a refusal already.
  void JudgeValue(std::wstring_view connection, const std::wstring& what, std::wstring_view value);
  // Keeps, unless there is a refusal already, that the `role` connection, which was to tell the
  // script its server and database, could not: `why` ends the text.
  void KeepUntoldRefusal(const structKvlConnection& connection, std::wstring_view role, const std::wstring& why);
  // Keeps the refusal of the `connection`'s values unless there is one already.
  void Judge(const std::wstring& connection, std::wstring_view user, std::wstring_view password,
             std::wstring_view databaseId);
  // What the target operations tell of a copy of a connection, after the wallet rule: a Teradata
  // connection with a wallet user logs on with the wallet pair. A connection that could not be
  // reached is kept as the refusal (unless there is one already), named by `role`.
  TargetAccess::ConnectionServerAndDatabase AskServerAndDatabase(const structKvlConnection& copy,
                                                                 TargetAccess::ITargetOperations* targetOperations,
                                                                 std::wstring_view role);

  std::vector<ScriptEnvironmentVariable> variables_;
  std::optional<std::wstring> refusal_;
};

}  // namespace Kelvarin
