// The text of a template saved as its numbered lines.

#include "metacom/EnumerationTexts.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/KvlMetaComPooledStatement.h"
#include "metacom/MetadataSettings.h"
#include "metacom/TemplateLineBatches.h"
#include "odbc_client/KvOdbcEntryPoints.h"

namespace Kelvarin {

bool CKvlMetaCom::SaveProcedure(std::int32_t objectKey, std::wstring text) {
  const MetadataSettings& settings = GetMetadataSettings();
  const std::vector<TemplateLineBatch> batches = BuildTemplateLineBatches(
      objectKey, text, settings.repositoryType, settings.schemaPrefix, settings.statementTerminator);
  // Statements of one row each report their own row count, which the check adds up.
  const bool checkRows =
      settings.repositoryType == DatabaseType::SqlServer || settings.repositoryType == DatabaseType::Teradata;

  PooledStatement statement(*this);
  if (!statement.Acquire()) return false;
  for (const TemplateLineBatch& batch : batches) {
    const OdbcErrorCheck check{false, true, true, false, true};
    const OdbcErrorCheck sendCheck{batch.final, true, true, false, true};
    if (statement.Failed(statement.Execute(batch.text), batch.text, L"Attempt to insert template line has failed!\n",
                         sendCheck)) {
      return false;
    }
    if (!checkRows) continue;
    // The first statement's count is not added: the rest must count one row each.
    SQLLEN saved = 0;
    SQLRETURN more;
    while ((more = SQLMoreResults(statement.Handle())) == SQL_SUCCESS) {
      SQLLEN count = 0;
      const SQLRETURN counted = SQLRowCount(statement.Handle(), &count);
      if ((counted == SQL_SUCCESS || counted == SQL_SUCCESS_WITH_INFO) && count >= 0) saved += count;
    }
    if (saved != batch.lastLine - batch.firstLine &&
        statement.Failed(more, batch.text,
                         L"Attempt to insert template line has failed, not all rows saved. Please retry to save.\n",
                         check)) {
      return false;
    }
  }
  SQLFreeStmt(statement.Handle(), SQL_UNBIND);
  SQLFreeStmt(statement.Handle(), SQL_CLOSE);
  return true;
}

}  // namespace Kelvarin
