// DDL that the target operations do not build themselves: the text of a template linked to the
// object, and the actions of the adapter service for Hive targets. This build of the job runner
// has neither the template-engine client nor the adapter-service client: an object without a
// linked template gets the built DDL, an object with one and every adapter-service action are
// refused with a clear error, so that nothing is built from the wrong DDL.

#include "metacom/BoundColumns.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/KvlMetaComPooledStatement.h"
#include "metacom/MetadataSettings.h"
#include "metacom/ObjectTypes.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"
#include "target/TargetOperations.h"

namespace Kelvarin::TargetAccess {
namespace {

using Platform::Format;

constexpr int kTemplateLinkSlots = 12;
constexpr std::int32_t kViewAlias = 68;

}  // namespace

bool TargetOperations::GenerateTemplateDdl(const structKvlObject& object, TemplateEngine::OperationType kind,
                                           std::wstring& ddl) {
  if (!ddl.empty()) return false;
  LastError.clear();
  if (metaCom_ == nullptr || kind.Code() == u'0') return false;
  metaCom_->LastError.clear();
  const bool owned = object.objectType == ObjectType::Index || object.objectType == kViewAlias;
  const std::int32_t owner = owned && object.parentKey >= 1 ? object.parentKey : object.objectKey;
  const MetadataSettings& settings = GetMetadataSettings();
  std::wstring text = Format(L"SELECT COUNT(*) FROM %skv_table_attributes ", settings.schemaPrefix) +
                      Format(L"WHERE ta_obj_key = %d AND ta_type = 'L' AND (", owner);
  for (int i = 1; i <= kTemplateLinkSlots; ++i) {
    text += Format(i == 1 ? L"ta_ind_%d = '%c'" : L" OR ta_ind_%d = '%c'", i, static_cast<wchar_t>(kind.Code()));
  }
  text += L")" + settings.statementTerminator;
  CKvlMetaCom::PooledStatement statement(*metaCom_);
  if (!statement.Run(text, L"Attempt to find the object's template has failed!\n", kReaderCheck)) {
    CopyMetadataError();
    return false;
  }
  IntegerColumn links;
  links.Bind(statement.Handle(), 1);
  const SQLRETURN fetched = SQLFetch(statement.Handle());
  if (!Succeeded(fetched) || links.Value() == 0) return false;
  LastError = Format(L"%s %s has a linked template; template-generated DDL is not supported in this build of the "
                     L"job runner.",
                     object.typeName, object.fullName);
  AddMessage(LastError);
  return false;
}

bool TargetOperations::RunAdapterServiceAction(std::int32_t, std::int32_t, std::int32_t) {
  LastError = kAdapterServiceRefusal;
  AddMessage(LastError);
  return false;
}

}  // namespace Kelvarin::TargetAccess
