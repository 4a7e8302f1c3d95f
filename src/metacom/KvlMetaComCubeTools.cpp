// Which cube tool serves a cube or OLAP object, and whether it is installed beside the program.
// A cube's tool follows its connection's type; a virtual cube takes its base cube's; an OLAP
// object's tool follows the client version its connection names.

#include <optional>
#include <system_error>

#include "metacom/ConnectionAttributes.h"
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

using Row = Platform::Lookup<Platform::Present>;

// A failed read writes its error row and keeps the statement for the next query; the driver's
// reason follows the message.
constexpr OdbcErrorCheck kCubeToolCheck{true, true, false, false, true};

// Runs the query and reads its first row into the columns: absent without a row, failed with the
// reason on an error. The cursor is closed whatever happened.
Row FetchFirstRow(CKvlMetaCom& owner, CKvlMetaCom::PooledStatement& statement, const std::wstring& text,
                  std::initializer_list<ResultColumn*> columns) {
  const std::wstring message = L"Attempt to find the Cube tool has failed!\n";
  Row row = Row::Absent();
  if (statement.Failed(statement.Execute(text), text, message, kCubeToolCheck)) {
    row = Row::Failed(owner.LastError);
  } else {
    RowReader reader(statement.Handle(), columns);
    const SQLRETURN fetched = reader.Fetch();
    if (fetched != SQL_NO_DATA) {
      row = statement.Failed(fetched, text, message, kCubeToolCheck) ? Row::Failed(owner.LastError) : Row::Found({});
    }
  }
  SQLFreeStmt(statement.Handle(), SQL_CLOSE);
  return row;
}

// Why no tool can be chosen for an object the repository does not hold as a cube or OLAP object.
std::wstring NoCubeMessage(const std::wstring& objectName, const std::wstring& why) {
  return Format(L"Unable to determine which Kelvarin Cube tool to run for the object %s: %s", objectName, why);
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
// its attributes; absent when the cube has no row or its base cube none.
Platform::Lookup<std::int32_t> ResolveVirtualCubeKey(CKvlMetaCom& owner, CKvlMetaCom::PooledStatement& statement,
                                                     std::int32_t key) {
  using Key = Platform::Lookup<std::int32_t>;
  const MetadataSettings& settings = GetMetadataSettings();
  TextColumn spec(kLongText), attributes(kLongText);
  const Row cube = FetchFirstRow(owner, statement,
                                 Format(L"SELECT ct_gen_spec, ct_attributes FROM %skv_cube_tab WHERE ct_obj_key = %d%s",
                                        settings.schemaPrefix, key, settings.statementTerminator),
                                 {&spec, &attributes});
  if (cube.IsFailed()) return Key::FailedAs(cube);
  if (cube.IsAbsent()) return Key::Absent();
  if (spec.IsNull() || !Platform::StartsWith(Platform::ToLower(spec.Value()), L"virt") || attributes.IsNull() ||
      attributes.Value().empty()) {
    return Key::Found(key);
  }
  const std::wstring base = DoubleSingleQuotesInData(attributes.Value().substr(0, attributes.Value().find(L',')));
  const std::wstring match =
      settings.repositoryType == 4
          ? Format(L"UPPER(TRIM(BOTH FROM oo_name)) = UPPER(TRIM(BOTH FROM '%s'))%s", base, settings.statementTerminator)
          : Format(L"LTRIM(RTRIM(UPPER(oo_name))) = LTRIM(RTRIM(UPPER('%s')))%s", base, settings.statementTerminator);
  IntegerColumn baseKey;
  const Row baseCube = FetchFirstRow(
      owner, statement, Format(L"SELECT oo_obj_key FROM %skv_obj_object WHERE ", settings.schemaPrefix) + match,
      {&baseKey});
  if (baseCube.IsFailed()) return Key::FailedAs(baseCube);
  if (baseCube.IsAbsent() || baseKey.IsNull()) return Key::Absent();
  return Key::Found(baseKey.Value());
}

// A cube's tool by its connection's type: absent without a connection.
Platform::Lookup<CubeTool> FindCubeToolForCube(CKvlMetaCom& owner, CKvlMetaCom::PooledStatement& statement,
                                               std::int32_t key) {
  using Tool = Platform::Lookup<CubeTool>;
  const MetadataSettings& settings = GetMetadataSettings();
  TextColumn type(1);
  const Row row = FetchFirstRow(owner, statement,
                                Format(L"SELECT dc_type FROM %skv_cube_tab, %skv_dbc_connect WHERE dc_obj_key = "
                                       L"ct_connect_key AND ct_obj_key = %d%s",
                                       settings.schemaPrefix, settings.schemaPrefix, key, settings.statementTerminator),
                                {&type});
  if (row.IsFailed()) return Tool::FailedAs(row);
  if (row.IsAbsent()) return Tool::Absent();
  if (type.Value() == GetConnectionTypeLetter(ConnectionType::AnalysisServer2005)) {
    return Tool::Found(CubeTool{L"KvlCube9", false});
  }
  return Tool::Found(CubeTool{L"KvlCube", true});
}

// An OLAP object's tool by the client version its connection names: absent without a connection.
Platform::Lookup<CubeTool> FindCubeToolForOlapObject(CKvlMetaCom& owner, CKvlMetaCom::PooledStatement& statement,
                                                     std::int32_t key, std::int32_t type) {
  using Tool = Platform::Lookup<CubeTool>;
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
  const Row row = FetchFirstRow(owner, statement, text, {&attributes});
  if (row.IsFailed()) return Tool::FailedAs(row);
  if (row.IsAbsent()) return Tool::Absent();
  const std::int32_t version =
      LookupSqlServerVersionByYear(GetConnectionAttributeValue(attributes.Value(), L"MsasDbClientVersion~", L""));
  return Tool::Found(CubeTool{version < 1 ? std::wstring(L"KvlCube10") : Format(L"KvlCube%d", version), false});
}

}  // namespace

bool CKvlMetaCom::GetCubeTool(const std::wstring& programDirectory, const std::wstring& objectName,
                              std::int32_t objectKey, std::wstring& toolName, std::wstring& message) {
  // A read that fails is no answer: the object is never taken for one without a connection.
  const auto unread = [&](const std::wstring& reason) {
    message = Format(L"The Kelvarin Cube tool to run for the object %s could not be read: ", objectName) + reason;
    return false;
  };
  PooledStatement pooled(*this);
  if (!pooled.Acquire()) return unread(LastError);
  const MetadataSettings& settings = GetMetadataSettings();
  IntegerColumn typeColumn;
  const Row object = FetchFirstRow(*this, pooled,
                                   Format(L"SELECT oo_type_key FROM %skv_obj_object WHERE oo_obj_key = %d%s",
                                          settings.schemaPrefix, objectKey, settings.statementTerminator),
                                   {&typeColumn});
  if (object.IsFailed()) return unread(object.Failure());
  const auto none = [&](const std::wstring& why) {
    message = NoCubeMessage(objectName, why);
    return false;
  };
  if (object.IsAbsent()) return none(Format(L"the repository has no object of key %d.", objectKey));
  std::int32_t type = typeColumn.Value();
  if (type < -1 || type > kHighestObjectType) type = -1;

  Platform::Lookup<CubeTool> tool = Platform::Lookup<CubeTool>::Absent();
  if (type == kOlapCubeType || type == kOlapDimensionType) {
    tool = FindCubeToolForOlapObject(*this, pooled, objectKey, type);
  } else if (type == kCubeType || type == kVirtualCubeType) {
    const Platform::Lookup<std::int32_t> cubeKey = ResolveVirtualCubeKey(*this, pooled, objectKey);
    if (cubeKey.IsFailed()) return unread(cubeKey.Failure());
    if (cubeKey.IsAbsent()) return none(L"the repository holds no cube of it, or none of its base cube.");
    tool = FindCubeToolForCube(*this, pooled, cubeKey.Value());
  } else {
    return none(L"it is neither a cube nor an OLAP object.");
  }
  if (tool.IsFailed()) return unread(tool.Failure());
  if (tool.IsAbsent()) {
    message = NoConnectionMessage(objectName);
    return false;
  }
  toolName = tool.Value().fileName;
  return CheckCubeToolPresent(tool.Value(), programDirectory, objectName, message);
}

}  // namespace Kelvarin
