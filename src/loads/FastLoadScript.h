#pragma once
// The FastLoad control script of a file load and the shell line that pipes the logon and the
// script into the utility.

#include <string>
#include <vector>

#include "loads/FileLoadSettings.h"

namespace Kelvarin {

struct FastLoadScriptInput {
  std::wstring options;  // the "OPTIONS=" text of the load options
  std::wstring workDatabase;
  std::wstring shortName;
  std::wstring database;
  std::wstring tableName;
  std::wstring fileDelimiter;
  std::wstring fileHeaderLine;
  std::wstring fileParsed;
  std::wstring loadedFile;  // folder and name
  std::vector<LoadColumn> columns;
};

// Lines end with a line feed.
std::wstring BuildFastLoadControlScript(const FastLoadScriptInput& input);

// The sessions line, the error-limit line (and an empty line) and one line per further option
// (each with an empty line after it); nothing for empty options.
std::wstring FastLoadOptionLines(const std::wstring& options);

// The shell line of the run: the logon (the user and password read from KVL_USER and KVL_PWD
// when the line runs) and the control script piped into fastload, its output and errors into
// the two files. Every value is single-quoted.
std::wstring FastLoadShellLine(const std::wstring& tdpid, const std::wstring& controlScript,
                               const std::wstring& characterSet, const std::wstring& outputFile,
                               const std::wstring& errorFile);

// ".LOGON <tdpid>/" and the user and password variables, as the shell line of a utility's logon
// writes it (`command` is ".LOGON" or ".Logon"): a printf of the line, the variables expanded
// inside double quotes by the shell that runs it.
std::wstring UtilityLogonPrintf(const std::wstring& command, const std::wstring& tdpid);

}  // namespace Kelvarin
