#pragma once
// A host script is never run from the repository text directly. The writer turns its
// environment (ScriptEnvironment.h) and its lines into files of the work directory: a wrapper
// that sets the variables and then holds the script (shell and PowerShell scripts) or calls the
// script language's command on a body file (user-defined languages). Tokens in the lines are
// replaced on the way, and scripts inlined by a token get files of their own.
//
// Every value in a shell wrapper is single-quoted, so no value (line breaks included) can become
// a command. Secrets never stand in a file: the wrapper only refers to them, and the child of the
// run receives them in its own environment (ChildEnvironment), never the process environment, so
// no later child inherits them.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dao/RowSet.h"
#include "dao/Scripts/ScriptLanguageTable.h"
#include "metacom/ScriptType.h"
#include "metacom/uiconfig/UiConfigValues.h"
#include "platform/TextFile.h"
#include "scripts/MadeWork.h"
#include "scripts/ScriptEnvironment.h"

namespace Kelvarin {

class CKvlMetaCom;

// Called once by the writer for the script's lines, in order.
using ScriptLineSource = std::function<Dao::RowSet<std::wstring>()>;

struct HostScriptWrapper {
  bool isPowerShell = false;
  std::wstring wrapperPath;  // work directory + base + "a.sh" (or "a.ps1")
  std::wstring program;      // what to start: the wrapper itself, or pwsh
  std::wstring arguments;    // after the program, ending in the redirections of both streams
  std::wstring auditPath;    // receives standard output of the run
  std::wstring errorPath;    // receives standard error of the run
  std::wstring bodyPath;     // the script lines of a user-defined language; empty otherwise
  // The secrets, by name: the child receives them in its environment, the wrapper file only
  // refers to them.
  std::map<std::wstring, std::wstring> childEnvironment;

  // The shell line that runs the wrapper with its redirections.
  std::wstring RunLine() const;
  // childEnvironment as "NAME=value" entries for the run.
  std::vector<std::string> ChildEnvironment() const;
};

// A wrapper as made, before any of its files is written: what its run needs, and its files in the
// order they are written (the scripts its tokens inline, the wrapper, a user-defined language's
// body), each runnable by its owner alone.
struct MadeHostScriptWrapper {
  HostScriptWrapper wrapper;
  std::vector<MadeFile> files;
};

// Makes the wrapper (and the body and inlined-script files) and what the run needs, writing
// nothing. `sourceConfigTokens` asks for "$KVL_SRCCFG_" name "$" tokens to be replaced by the
// values of `properties`. Throws std::runtime_error when the environment holds a refusal
// (ScriptEnvironment::Refusal, its text the message: a value cut short, a connection that could not
// be reached), the script language is unknown or a PowerShell script finds no pwsh on the PATH, a
// line holds a NUL once its tokens are put in, or the file writer would refuse a file made
// (MadeFile::Refusal); std::bad_function_call for an empty line source.
MadeHostScriptWrapper MakeHostScriptWrapper(const std::wstring& workDirectory, const std::wstring& baseName,
                                            const ScriptType& kind, const ScriptEnvironment& environment,
                                            const ScriptLineSource& lines, Dao::IScriptLanguageTable& languages,
                                            CKvlMetaCom& metadataAccess, bool sourceConfigTokens = false,
                                            const std::vector<UiConfigProperty>& properties = {});
// Writes the made files in their order; throws std::runtime_error with the first failure.
void WriteHostScriptFiles(const MadeHostScriptWrapper& made);

// Makes the wrapper and writes its files at once (the two above) and returns what the run needs.
HostScriptWrapper WriteHostScriptWrapper(const std::wstring& workDirectory, const std::wstring& baseName,
                                         const ScriptType& kind, const ScriptEnvironment& environment,
                                         const ScriptLineSource& lines, Dao::IScriptLanguageTable& languages,
                                         CKvlMetaCom& metadataAccess, bool sourceConfigTokens = false,
                                         const std::vector<UiConfigProperty>& properties = {});

}  // namespace Kelvarin
