// The repository's object-type names, the tools' log level of a connection, the object dates
// stamped after a build, and whether the repository defines any Hive target.

#include "metacom/RowReader.h"
#include "metacom/EnumerationTexts.h"
#include "metacom/GenericObjectSql.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/KvlMetaComPooledStatement.h"
#include "metacom/MetadataSettings.h"
#include "metacom/ObjectTypes.h"
#include "metacom/SqlDialect.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

using Platform::Format;

// The highest type key LoadObjectTypeNames takes over from the repository.
constexpr std::int32_t kLastNamedObjectType = 33;
constexpr std::int32_t kCubeObjectType = 15;
constexpr std::int32_t kOlapCubeObjectType = 23;

}  // namespace

// Names are handed over one at a time as rows arrive, so a failure midway leaves the earlier rows'
// names in force and returns false.
bool CKvlMetaCom::LoadObjectTypeNames() {
  const MetadataSettings& settings = GetMetadataSettings();
  const std::wstring text =
      ApplySqlDialect(Format(L"SELECT ot_type_key, ot_description FROM %skv_obj_type ORDER BY ot_type_key",
                             settings.schemaPrefix)) +
      settings.statementTerminator;
  PooledStatement statement(*this);
  if (!statement.Acquire()) return false;
  if (statement.Failed(statement.Execute(text), text, L"Attempt to find kv_obj_types has failed!\n",
                       {false, true, true, true, true})) {
    return false;
  }
  IntegerColumn key;
  TextColumn description(64);
  RowReader reader(statement.Handle(), {&key, &description});
  for (SQLRETURN code; (code = reader.Fetch()) != SQL_NO_DATA;) {
    if (statement.Failed(code, text, L"Attempt to read kv_obj_types has failed!\n", kReaderCheck)) return false;
    // OptionalValue tells a NULL key from type 0, which is a valid one. Keys outside 0 to 33 are
    // passed over without an error: a row with key 40 changes nothing.
    const std::optional<std::int32_t> type = key.OptionalValue();
    if (type && *type >= 0 && *type <= kLastNamedObjectType) SetRepositoryObjectTypeName(*type, description.Value());
  }
  statement.Release();
  // Stamped only after a complete read, so that a load that failed does not count as fresh.
  objectTypeNamesLoadedAt_ = clock_->TickCount();
  return true;
}

// The word may stand anywhere in the connection's notes, but in capitals only: "use FULLLOG" gives
// 9, while "fulllog" or empty notes give 3.
int CKvlMetaCom::GetLogLevelForObject(const structKvlConnection& connection) {
  return connection.attributeValues.notes.find(L"FULLLOG") != std::wstring::npos ? 9 : 3;
}

// The object is taken by value and only its type and key are used, so the caller's record does not
// see the new dates. Each branch builds one UPDATE, and the shared tail adds the terminator and
// runs it.
bool CKvlMetaCom::TouchObjectDates(structKvlObject object) {
  const MetadataSettings& settings = GetMetadataSettings();
  std::wstring text;
  switch (object.objectType) {
    case ObjectType::Index:
      // Format turns each doubled percent sign into a single one, so the text that reaches the
      // dialect step holds the token %KVNOW%. With single signs, Format would take them for a
      // conversion.
      text = ApplySqlDialect(Format(L"UPDATE %skv_index_header SET ih_rebuilt = %%KVNOW%% WHERE  ih_index_key = %d ",
                                    settings.schemaPrefix, object.objectKey));
      break;
    case kCubeObjectType:
      text = RewriteGenericObjectSql(Format(L"UPDATE %skv_cube_tab SET ct_updated = %%KVNOW%% WHERE  ct_obj_key = %d ",
                                            settings.schemaPrefix, object.objectKey),
                                     object.objectType, kObjectTableKind);
      break;
    case kOlapCubeObjectType:
      text = RewriteGenericObjectSql(
          Format(L"UPDATE %skv_olap_cube SET oc_modified_dt = %%KVNOW%% WHERE  oc_obj_key = %d ", settings.schemaPrefix,
                 object.objectKey),
          object.objectType, kObjectTableKind);
      break;
    default:
      // The kv_ZA names stand for the table and columns of the object's own family and are filled
      // in from its type. Unlike the cube branches, which stamp one date, this one sets the
      // created and the modified date together.
      text = RewriteGenericObjectSql(Format(L"UPDATE kv_ZAAA_tab SET    kv_ZA_dbcreated_dt = %%KVNOW%%, "
                                            L"kv_ZA_dbmodified_dt = %%KVNOW%% WHERE  kv_ZA_obj_key = %d ",
                                            object.objectKey),
                                     object.objectType, kObjectTableKind);
      break;
  }
  text += settings.statementTerminator;
  PooledStatement statement(*this);
  if (!statement.Acquire()) return false;
  return !statement.Failed(statement.Execute(text), text, L"Attempt to update Meta Timestamps has failed!\n",
                           kReaderCheck);
}

// The inner join counts a Hive connection only when at least one target belongs to it. One fetched
// row settles the question, so there is no loop.
Platform::Lookup<Platform::Present> CKvlMetaCom::IsThereAnyHiveTargetConnection() {
  using Answer = Platform::Lookup<Platform::Present>;
  const MetadataSettings& settings = GetMetadataSettings();
  const std::wstring text = Format(L"SELECT 1 FROM %skv_dbc_connect\nJOIN %skv_dbc_target ON dt_connect_key = "
                                   L"dc_obj_key\nWHERE dc_db_type_ind = %d%s",
                                   settings.schemaPrefix, settings.schemaPrefix, DatabaseType::Hive,
                                   settings.statementTerminator);
  PooledStatement statement(*this);
  if (!statement.Acquire()) return Answer::Failed(LastErrorWithDiagnostic());
  const std::wstring message = L"Attempt to find Hive target connections has failed!\n";
  const OdbcErrorCheck check{false, true, true, true, true};
  // ODBC's wide functions take UTF-16, while wchar_t has 32 bits on Linux. The converted text is
  // held in a local so that its buffer lives through the call, and its length is given in UTF-16
  // units, not bytes.
  const std::u16string wide = Platform::ToSqlWide(text);
  if (statement.Failed(SQLExecDirectW(statement.Handle(), AsSqlWChar(wide), static_cast<SQLINTEGER>(wide.size())),
                       text, message, check)) {
    return Answer::Failed(LastErrorWithDiagnostic());
  }
  const SQLRETURN fetched = SQLFetch(statement.Handle());
  // Tested ahead of the error check, because no row is a proper answer here: there is no such
  // connection.
  if (fetched == SQL_NO_DATA) return Answer::Absent();
  if (statement.Failed(fetched, text, message, check)) return Answer::Failed(LastErrorWithDiagnostic());
  return Answer::Found({});
}

}  // namespace Kelvarin
