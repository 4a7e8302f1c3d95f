#pragma once
// The program's version texts, from a table generated when the program is built.

#include <string>
#include <vector>

namespace Kelvarin::Util {

struct VersionStrings {
  std::wstring languagePair;  // "%04x%04x": language, code page
  std::wstring companyName;
  std::wstring fileVersion;
  std::wstring specialBuild;
  std::wstring privateBuild;
};

struct OemStrings {
  std::wstring modulePath;
  std::wstring companyName;
  std::wstring privateBuild;
  std::wstring fileVersion;  // "," replaced by "." and blanks removed
  std::wstring specialBuild;
};

// The generated table, one entry per language pair in resource order.
const std::vector<VersionStrings>& ProgramVersionTable();

// Reads the first language pair with a company name; empty on success, else the reason.
std::wstring GetOEMStringsFromVersionResource(OemStrings& out);
// The same over a given table (tests).
std::wstring GetOEMStringsFromVersionTable(const std::vector<VersionStrings>& table, OemStrings& out);

}  // namespace Kelvarin::Util

namespace Kelvarin {

// The edition's branding: only the company folder name is used by this program.
struct EditionBranding {
  std::wstring companyFolderName;
};
EditionBranding SetEditionBranding(const std::wstring& editionCode);

}  // namespace Kelvarin
