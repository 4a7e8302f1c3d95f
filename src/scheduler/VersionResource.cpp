/*
 * Picks the program's version texts from a table and maps an edition code to its branding. The
 * version lookup reports through its return value: an empty string is success, any other text is
 * the reason for failure.
 */
#include "scheduler/VersionResource.h"

#include "platform/Files.h"
#include "platform/Text.h"

namespace Kelvarin::Util {

// Checks the module path and the table before searching, and writes `out` only once an entry
// qualifies, so a failure leaves the caller's struct as it was.
std::wstring GetOEMStringsFromVersionTable(const std::vector<VersionStrings>& table, OemStrings& out) {
  const Platform::Lookup<std::filesystem::path> module = Platform::ModulePath();
  if (module.IsFailed()) return L"Failure getting module path: " + module.Failure();
  std::wstring modulePath = Platform::FromUtf8(module.Value().string());
  if (modulePath.empty()) return L"Failure getting module path";
  if (table.empty()) return L"Failure to enumerate the available version languages.";
  for (const auto& entry : table) {
    if (entry.companyName.empty()) continue;
    out.modulePath = modulePath;
    out.companyName = entry.companyName;
    out.privateBuild = entry.privateBuild;
    out.fileVersion = Platform::Replace(Platform::Replace(entry.fileVersion, L",", L"."), L" ", L"");
    out.specialBuild = entry.specialBuild;
    return L"";
  }
  return L"Failed to determine Program details.";
}

std::wstring GetOEMStringsFromVersionResource(OemStrings& out) {
  return GetOEMStringsFromVersionTable(ProgramVersionTable(), out);
}

}  // namespace Kelvarin::Util

namespace Kelvarin {

EditionBranding SetEditionBranding(const std::wstring& editionCode) {
  struct Row {
    const wchar_t* code;
    const wchar_t* companyFolderName;
  };
  // The first row is the default for codes not listed.
  static const Row rows[] = {{L"STD", L"Varnholt"}, {L"DEV", L"Varnholt Development"}};
  for (const auto& row : rows) {
    // Case is ignored, so "dev" matches "DEV"; an empty or unlisted code falls through to row 0,
    // so reordering the rows changes the default.
    if (Platform::EqualsNoCase(editionCode, row.code)) return {row.companyFolderName};
  }
  return {rows[0].companyFolderName};
}

}  // namespace Kelvarin
