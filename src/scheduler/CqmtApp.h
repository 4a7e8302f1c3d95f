#pragma once
// The application object: builds the main frame, reads the version texts and runs the job thread.

#include <memory>
#include <string>
#include <vector>

#include "scheduler/CMainFrame.h"

namespace Kelvarin {

class CqmtApp {
 public:
  // The process's arguments, the program's path first. False when the version texts cannot be
  // read (the reason is on standard error); the job thread did not run then.
  virtual bool Run(std::vector<std::wstring> arguments);
  virtual ~CqmtApp() = default;

  std::unique_ptr<CMainFrame> mainFrame;
};

}  // namespace Kelvarin
