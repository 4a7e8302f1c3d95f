#include "exports/ExportWorkFiles.h"

#include "exports/FastExportScript.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace Kelvarin {

std::wstring ExportFolderPrefix(const std::wstring& folder) {
  std::wstring text = Platform::TrimRight(folder);
  if (!text.empty() && text.back() != L'/') text += L"/";
  return text;
}

std::wstring ExportWorkFiles::WorkFile(std::wstring_view extension) const {
  return Platform::WorkFilePath(workDirectory, base + std::wstring(extension));
}

ExportWorkFiles MakeExportWorkFiles(const ExportFileSettings& s) {
  ExportWorkFiles files;
  files.workDirectory = s.workDirectory;
  // The name and the number apart, so that no two exports' work files share a name.
  files.base = Platform::Format(L"kvl_%s_%d", s.exportName, s.sequence);
  files.control = files.WorkFile(L".ctl");
  files.shell = files.WorkFile(L".sh");
  files.output = files.WorkFile(L".aud");
  files.errors = files.WorkFile(L".err");
  files.createFailedEnd = s.createFailedEnd;
  auto expanded = [&](const std::wstring& name) {
    return ExpandExportNameTokens(name, s.sequence, s.when, s.keepEmptyTokens);
  };
  const std::wstring filePath = ExportFolderPrefix(s.filePath);
  files.dataFile = Platform::WorkFilePath(filePath.empty() ? s.workDirectory : filePath,
                                          s.fileName.empty() ? files.base + L".dat" : expanded(s.fileName));
  const std::wstring triggerPath = ExportFolderPrefix(s.triggerPath);
  if (!s.triggerName.empty()) {
    files.triggerFile =
        Platform::WorkFilePath(triggerPath.empty() ? s.workDirectory : triggerPath, expanded(s.triggerName));
  } else if (!triggerPath.empty()) {
    files.triggerFile = Platform::WorkFilePath(triggerPath, files.base + L".trg");
  }
  return files;
}

ExportExitOutcome MapExportExitCode(std::int32_t exitCode, const std::wstring& utility) {
  switch (exitCode) {
    case 0: return {1, L"Export Completed Normally"};
    case 4: return {-1, L"Export Completed Normally, with warnings from " + utility};
    case 8: return {-3, L"Export Failed.  A user error occurred in " + utility};
    case 12: return {-3, L"Export Failed.  A fatal error occurred in " + utility};
    case 16: return {-3, L"Export Failed.  No message destination available from " + utility};
    default: return {-3, L"No result returned from " + utility};
  }
}

}  // namespace Kelvarin
