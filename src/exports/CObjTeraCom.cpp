#include "exports/CObjTeraCom.h"

#include "scheduler/shared/CMainFrameShared.h"

namespace Kelvarin {

CObjTeraCom::CObjTeraCom() = default;
CObjTeraCom::~CObjTeraCom() = default;

void CObjTeraCom::Init(CMainFrameShared* mainFrame) {
  frame = mainFrame;
  environment = mainFrame->environment;
  connection = mainFrame->connection1;
  sqlServer = mainFrame->sqlServer;
  teradata = mainFrame->teradata;
  oracle = mainFrame->oracle;
  metaDatabasePrefix = mainFrame->metaDatabasePrefix;
}

}  // namespace Kelvarin
