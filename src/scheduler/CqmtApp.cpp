#include "scheduler/CqmtApp.h"

#include <iostream>

#include "platform/Text.h"

namespace Kelvarin {

bool CqmtApp::Run(std::vector<std::wstring> arguments) {
  mainFrame = std::make_unique<CMainFrame>();
  std::wstring failure = Util::GetOEMStringsFromVersionResource(mainFrame->versionStrings);
  if (!failure.empty()) {
    // Nobody waits at a console for this program: the message goes to standard error.
    std::cerr << Platform::ToUtf8(Platform::Format(L"Varnholt - %s", failure)) << "\n";
    return false;
  }
  mainFrame->modulePath = mainFrame->versionStrings.modulePath;
  mainFrame->companyFolderName = SetEditionBranding(mainFrame->versionStrings.privateBuild).companyFolderName;
  mainFrame->commandLine = std::move(arguments);
  mainFrame->Run();
  return true;
}

}  // namespace Kelvarin
