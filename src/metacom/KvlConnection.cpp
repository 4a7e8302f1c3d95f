/*
 * Clears a connection record through a hand-kept list, so a new member that must not survive reuse
 * has to be added; workingDatabaseType keeps its value.
 */
#include "metacom/KvlConnection.h"

namespace Kelvarin {

void structKvlConnection::Reset() {
  connectionKey = 0;
  connectionType = 0;
  wizardSetKey = 0;
  databaseType = 0;
  targetKeys.clear();
  for (std::wstring* text : {&name, &method, &hostId, &dblinkId, &databaseId, &odbcSource, &workDir, &databaseHome,
                             &preLoginAction, &loginPrompt, &passwordPrompt, &postLoginAction, &commandPrompt, &server}) {
    text->clear();
  }
}

}  // namespace Kelvarin
