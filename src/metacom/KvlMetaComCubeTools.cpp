// Which cube tool serves a cube or OLAP object, and whether it is installed beside the program.
// A cube's tool follows its connection's type; a virtual cube takes its base cube's; an OLAP
// object's tool follows the client version its connection names.

#include <optional>
#include <system_error>

#include "metacom/AttributeOptions.h"
#include "metacom/EnumerationTexts.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/KvlMetaComPooledStatement.h"
#include "metacom/MetadataSettings.h"
#include "metacom/RowReader.h"
#include "metacom/SqlLiteral.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

using Platform::Format;

constexpr std::int32_t kCubeType = 15;
constexpr std::int32_t kVirtualCubeType = 16;
constexpr std::int32_t kOlapCubeType = 23;
constexpr std::int32_t kOlapDimensionType = 24;
constexpr std::int32_t kHighestObjectType = 33;
constexpr std::size_t kLongText = 4000;

struct CubeTool {
  std::wstring fileName;
  bool obsolete = false;
};

// Runs the query and reads its first row into the columns; false on an error or no row. The
// cursor is closed whatever happened.
bool FetchFirstRow(CKvlMetaCom::PooledStatement& statement, const std::wstring& text,
                   std::initializer_list<ResultColumn*> columns) {
  bool fetched = Succeeded(statement.Execute(text));
  if (fetched) {
    RowReader reader(statement.Handle(), columns);
    fetched = Succeeded(reader.Fetch());
  }
  SQLFreeStmt(statement.Handle(), SQL_CLOSE);
  return fetched;
}

std::wstring NoConnectionMessage(const std::wstring& objectName) {
  return Format(L"Unable to determine which Kelvarin Cube tool to run for the object %s.\n\nCheck that a connection "
                L"is chosen for this object.",
                objectName);
}

bool CheckCubeToolPresent(const CubeTool& tool, const std::wstring& programDirectory, const std::wstring& objectName,
                          std::wstring& message) {
  const auto status = Platform::StatusOfPath(Platform::ToUtf8(programDirectory + tool.fileName));
  if (status.IsFound()) return true;
  if (status.IsFailed()) {
    message = Format(L"The Cube tool %s required by the object %s could not be looked at (%s).", tool.fileName,
                     objectName, status.Failure());
    return false;
  }
  message = tool.obsolete
                ? Format(L"The object %s requires an obsolete Cube tool (%s), which has been removed.", objectName,
                         tool.fileName)
                : Format(L"The Cube tool %s required by the object %s is missing. Please repair your installation.",
                         tool.fileName, objectName);
  return false;
}

// The key of the cube whose tool serves the cube: a virtual cube's base cube, named first in
// its attributes.
bool ResolveVirtualCubeKey(CKvlMetaCom::PooledStatement& statement, std::int32_t& key) {
  const MetadataSettings& settings = GetMetadataSettings();
  TextColumn spec(kLongText), attributes(kLongText);
  if (!FetchFirstRow(statement,
                     Format(L"SELECT ct_gen_spec, ct_attributes FROM %skv_cube_tab WHERE ct_obj_key = %d%s",
                            settings.schemaPrefix, key, settings.statementTerminator),
                     {&spec, &attributes})) {
    return false;
  }
  if (spec.IsNull() || !Platform::StartsWith(Platform::ToLower(spec.Value()), L"virt") || attributes.IsNull() ||
      attributes.Value().empty()) {
    return true;
  }
  const std::wstring base = DoubleSingleQuotesInData(attributes.Value().substr(0, attributes.Value().find(L',')));
  const std::wstring match =
      settings.repositoryType == 4
          ? Format(L"UPPER(TRIM(BOTH FROM oo_name)) = UPPER(TRIM(BOTH FROM '%s'))%s", base, settings.statementTerminator)
          : Format(L"LTRIM(RTRIM(UPPER(oo_name))) = LTRIM(RTRIM(UPPER('%s')))%s", base, settings.statementTerminator);
  IntegerColumn baseKey;
  if (!FetchFirstRow(statement, Format(L"SELECT oo_obj_key FROM %skv_obj_object WHERE ", settings.schemaPrefix) + match,
                     {&baseKey}) ||
      baseKey.IsNull()) {
    return false;
  }
  key = baseKey.Value();
  return true;
}

std::optional<CubeTool> FindCubeToolForCube(CKvlMetaCom::PooledStatement& statement, std::int32_t key) {
  const MetadataSettings& settings = GetMetadataSettings();
  TextColumn type(1);
  if (!FetchFirstRow(statement,
                     Format(L"SELECT dc_type FROM %skv_cube_tab, %skv_dbc_connect WHERE dc_obj_key = ct_connect_key AND "
                            L"ct_obj_key = %d%s",
                            settings.schemaPrefix, settings.schemaPrefix, key, settings.statementTerminator),
                     {&type})) {
    return std::nullopt;
  }
  if (type.Value() == GetConnectionTypeLetter(ConnectionType::AnalysisServer2005)) return CubeTool{L"KvlCube9", false};
  return CubeTool{L"KvlCube", true};
}

std::optional<CubeTool> FindCubeToolForOlapObject(CKvlMetaCom::PooledStatement& statement, std::int32_t key, std::int32_t type) {
  const MetadataSettings& settings = GetMetadataSettings();
  const std::wstring text =
      type == kOlapCubeType
          ? Format(L"SELECT dc_attributes FROM %skv_olap_cube, %skv_dbc_connect WHERE dc_obj_key = oc_connect_key AND "
                   L"oc_obj_key = %d%s",
                   settings.schemaPrefix, settings.schemaPrefix, key, settings.statementTerminator)
          : Format(L"SELECT dc_attributes FROM %skv_olap_dim, %skv_dbc_connect WHERE dc_obj_key = od_connect_key AND "
                   L"od_obj_key = %d%s",
                   settings.schemaPrefix, settings.schemaPrefix, key, settings.statementTerminator);
  TextColumn attributes(kLongText);
  if (!FetchFirstRow(statement, text, {&attributes})) return std::nullopt;
  const std::int32_t version =
      LookupSqlServerVersionByYear(GetAttributeValue(attributes.Value(), L"MsasDbClientVersion~", L""));
  return CubeTool{version < 1 ? std::wstring(L"KvlCube10") : Format(L"KvlCube%d", version), false};
}

}  // namespace

bool CKvlMetaCom::GetCubeTool(const std::wstring& programDirectory, const std::wstring& objectName,
                              std::int32_t objectKey, std::wstring& toolName, std::wstring& message) {
  PooledStatement pooled(*this);
  if (!pooled.Acquire()) return false;
  const MetadataSettings& settings = GetMetadataSettings();
  IntegerColumn typeColumn;
  if (!FetchFirstRow(pooled,
                     Format(L"SELECT oo_type_key FROM %skv_obj_object WHERE oo_obj_key = %d%s", settings.schemaPrefix,
                            objectKey, settings.statementTerminator),
                     {&typeColumn}) ||
      typeColumn.IsNull()) {
    return false;
  }
  std::int32_t type = typeColumn.Value();
  if (type < -1 || type > kHighestObjectType) type = -1;

  std::optional<CubeTool> tool;
  if (type == kOlapCubeType || type == kOlapDimensionType) {
    tool = FindCubeToolForOlapObject(pooled, objectKey, type);
  } else if (type == kCubeType || type == kVirtualCubeType) {
    std::int32_t cubeKey = objectKey;
    if (!ResolveVirtualCubeKey(pooled, cubeKey)) return false;
    tool = FindCubeToolForCube(pooled, cubeKey);
  } else {
    return false;
  }
  if (!tool) {
    message = NoConnectionMessage(objectName);
    return false;
  }
  toolName = tool->fileName;
  return CheckCubeToolPresent(*tool, programDirectory, objectName, message);
}

}  // namespace Kelvarin
