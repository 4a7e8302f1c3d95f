// The object lookup: where an object lives, how statements name it, its detail row, its key
// column and sequence.

#include <optional>

#include "metacom/ConnectionAttributes.h"
#include "metacom/EnumerationTexts.h"
#include "metacom/GenericObjectSql.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/KvlMetaComPooledStatement.h"
#include "metacom/MetadataSettings.h"
#include "metacom/ObjectTypes.h"
#include "metacom/RowReader.h"
#include "metacom/SqlDialect.h"
#include "metacom/SqlLiteral.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

using Platform::Format;
using Platform::TrimRight;
using Type = CKvlMetaComBase::KvlObjectLookupParameters::Type;

constexpr std::size_t kObjectNameLength = 64;
constexpr std::size_t kDescriptionLength = 256;
constexpr std::size_t kLocationLength = 1024;
constexpr std::size_t kLongTextLength = 4000;

// The range covers both ends, 26 and 32. Two choices hang on it: a type inside it gets three key
// columns from its detail row and has its artificial key looked up.
bool IsNormalisedOrVaultType(std::int32_t objectType) { return objectType >= 26 && objectType <= 32; }

// Object types whose lookup ends with the object row.
bool HasNoDetailRow(std::int32_t objectType) {
  // GetObject returns early for these types, so they get no default schema, no artificial key and
  // no call of BuildQualifiedNames.
  return IsOneOf(objectType, {1, 3, 4, 10, 11, 14, 15, 16, 17, 23, 24, 25});
}

bool HasArtificialKey(std::int32_t objectType) {
  return IsOneOf(objectType, {2, 5, 6, 12, 18}) || IsNormalisedOrVaultType(objectType);
}

// The five key columns of the detail row, as the object's family keeps them.
std::wstring DetailKeyColumns(std::int32_t objectType) {
  // Every variant yields five values, with zeros where the family has no such key, so the columns
  // after them keep their positions. For types 8 and 13 the procedure key comes second and so ends
  // up in updateKey, and the script key in scriptKey.
  if (IsOneOf(objectType, {2, 5, 6, 12}) || IsNormalisedOrVaultType(objectType)) {
    return L", kv_ZA_build_key, kv_ZA_update_key, kv_ZA_get_key, 0, 0";
  }
  if (IsOneOf(objectType, {7, 9, 18, 20, 21, 22})) return L", kv_ZA_build_key, kv_ZA_update_key, 0, 0, 0";
  if (IsOneOf(objectType, {8, 13})) return L", 0, kv_ZA_procedure_key, 0, kv_ZA_script_key, 0";
  return L", 0, 0, 0, 0, 0";
}

// objectKey and name are left alone, since the lookup that follows searches by them. objectType is
// wiped, so a caller that chooses by type has to do so before GetObject.
void ResetObject(structKvlObject& o, const MetadataSettings& settings) {
  o.found = false;
  o.auxiliaryValue = -1;
  o.objectType = 0;
  o.connectionKey = 0;
  o.targetKey = 0;
  o.databaseType = 0;
  // The repository's type and terminator are only starting values; the object row brings those of
  // the object's own database.
  o.storedDatabaseType = settings.repositoryType;
  o.statementTerminator = settings.statementTerminator;
  for (std::wstring* text :
       {&o.typeName, &o.shortName, &o.description, &o.database, &o.schema, &o.targetOwner, &o.tablespace,
        &o.secondTablespace, &o.fullName, &o.statementName, &o.schemaQualifiedName, &o.sequenceName,
        &o.qualifiedSequenceName, &o.keyColumnName, &o.keyColumnDataType, &o.typeIndicator, &o.parentName,
        &o.parentTypeIndicator}) {
    text->clear();
  }
  o.usesSequence = o.keepsHistory = o.isRanged = false;
  o.getKey = o.buildKey = o.updateKey = o.scriptKey = o.fifthKey = 0;
  o.parentKey = -1;
  o.parentType = -1;
}

// Procedure names on SQL Server, Greenplum and PDW connections: database (Greenplum only),
// schema and name.
void BuildProcedureNames(structKvlObject& o, const TargetAttributes& target) {
  // The bare name stands for all three on any other database type. Leaving quoting aside, database
  // dw, schema etl and procedure p1 give the full name dw.etl.p1 on Greenplum and etl.p1 on SQL
  // Server, with etl.p1 as the schema-qualified name on both.
  o.fullName = o.statementName = o.schemaQualifiedName = o.name;
  if (!IsOneOf(o.storedDatabaseType, {DatabaseType::SqlServer, DatabaseType::Greenplum, DatabaseType::Pdw})) return;
  // Quoted as every other name of the target is, an inner double quote doubled.
  const auto quote = [&target](const std::wstring& part) { return TargetNamePart(target, part); };
  o.fullName.clear();
  o.schemaQualifiedName.clear();
  if (o.storedDatabaseType == DatabaseType::Greenplum && !o.database.empty()) {
    o.fullName = TrimRight(quote(o.database)) + L".";
    // The second dot holds the place of the missing schema: dw..p1.
    if (o.schema.empty()) o.fullName += L".";
  }
  if (!o.schema.empty()) {
    o.fullName = TrimRight(o.fullName + quote(o.schema)) + L".";
    o.schemaQualifiedName = TrimRight(o.schemaQualifiedName + quote(o.schema)) + L".";
  }
  o.fullName += o.name;
  o.schemaQualifiedName += o.name;
  // Set last, since statements use the full name in its finished form.
  o.statementName = o.fullName;
}

}  // namespace

KvlObjectLookupResult CKvlMetaCom::LookupObject(structKvlObject& object, bool silent, bool headerOnly) {
  KvlObjectLookupParameters parameters;
  // Decided here because GetObject clears objectType before it looks at anything else.
  parameters.type = object.objectType == ObjectType::SourceMapping ? Type::SourceMappingKey : Type::ObjectKeyOrName;
  parameters.silent = silent;
  parameters.headerOnly = headerOnly;
  return GetObject(object, parameters);
}

// Goes from the object row with its target and connection to the detail row, then to the default
// schema and database, the artificial key column and finally the qualified names, each step using
// what the earlier ones settled. NotFound means that the object or source mapping has no row;
// whatever else goes wrong is Failed. The key and name in the record are the search terms and are
// overwritten with the stored ones.
KvlObjectLookupResult CKvlMetaCom::GetObject(structKvlObject& o, const KvlObjectLookupParameters& parameters) {
  const MetadataSettings& settings = GetMetadataSettings();
  const std::int32_t repositoryType = settings.repositoryType;
  const std::wstring& prefix = settings.schemaPrefix;
  const std::wstring& terminator = settings.statementTerminator;
  // Comes before the arguments are checked, so even a refused call leaves the record cleared.
  ResetObject(o, settings);

  switch (parameters.type) {
    case Type::ObjectKeyOrName:
      // Either one is enough; a positive key wins over a name when both are given.
      if (o.objectKey <= 0 && o.name.empty()) {
        LastError = L"No Object Key or Name Provided for GetObject";
        return KvlObjectLookupResult::Failed;
      }
      break;
    case Type::SourceMappingKey:
      if (o.objectKey <= 0) {
        LastError = L"No Source Mapping Key for GetObject";
        return KvlObjectLookupResult::Failed;
      }
      break;
    default: LastError = L"Invalid Object Lookup Type for GetObject"; return KvlObjectLookupResult::Failed;
  }

  // A source mapping is looked up as its parent object; on every way out from here the scope
  // turns the record into the source mapping's.
  std::optional<SourceMappingScope> sourceMapping;
  if (parameters.type == Type::SourceMappingKey) {
    const std::wstring text = Format(L"SELECT smt_parent_obj_key, smt_table_name, smt_short_name,"
                                     L" smt_description, smt_build_key, smt_update_key FROM %skv_source_mapping_tab "
                                     L"WHERE smt_source_mapping_key = %ld",
                                     prefix, o.objectKey) +
                              terminator;
    PooledStatement statement(*this);
    if (!statement.Acquire()) return KvlObjectLookupResult::Failed;
    if (statement.Failed(statement.Execute(text), text, L"Attempt to find source mapping has failed!\n",
                         kReasonedReaderCheck)) {
      return KvlObjectLookupResult::Failed;
    }
    IntegerColumn parentKey, buildKey, updateKey;
    TextColumn tableName(kObjectNameLength), shortName(kObjectNameLength), description(kDescriptionLength);
    RowReader reader(statement.Handle(), {&parentKey, &tableName, &shortName, &description, &buildKey, &updateKey});
    // Tells a mapping that is missing from one whose values are empty.
    int rows = 0;
    std::int32_t parent = 0, build = 0, update = 0;
    std::wstring table, shortText, descriptionText;
    for (SQLRETURN code; (code = reader.Fetch()) != SQL_NO_DATA;) {
      if (statement.Failed(code, text, L"Attempt to read source mapping has failed!\n", kReasonedReaderCheck)) {
        return KvlObjectLookupResult::Failed;
      }
      ++rows;
      parent = parentKey.Value();
      table = tableName.Value();
      shortText = shortName.Value();
      descriptionText = description.Value();
      build = buildKey.Value();
      update = updateKey.Value();
    }
    statement.Release();
    // The scope has not been set up yet, so the record still carries the mapping's own key, which
    // the message quotes.
    if (rows == 0) {
      LastError = Format(L"Referenced source mapping (key - %d) could not be found.", o.objectKey);
      return KvlObjectLookupResult::NotFound;
    }
    // Has to come before the next line, because it takes the mapping's own key, which is then
    // replaced by the parent's. From here on the function deals with the parent alone.
    sourceMapping.emplace(o, o.objectKey, table, shortText, descriptionText, build, update);
    o.objectKey = parent;
    // Cleared so that a parent key of 0 cannot send the query below after a name the caller had
    // left in the record.
    o.name.clear();
  }

  // The object row with its target and connection. Resolved on a SQL Server repository, a target
  // without a database whose connection is the warehouse's takes the repository's database: the
  // row brings that database and the connection's attributes, which the mark's rule judges.
  const bool resolvesWarehouseDatabase = parameters.resolveDatabase && repositoryType == DatabaseType::SqlServer;
  std::wstring databaseColumn = L", dt_database";
  // When the database is to be resolved, an object without a target still gets a value: db_name()
  // on a SQL Server repository and an empty string on any other. Unresolved, the column is plain
  // dt_database and is NULL for such an object.
  if (parameters.resolveDatabase) {
    databaseColumn = L", CASE WHEN dt_target_key IS NOT NULL THEN dt_database ELSE " +
                     std::wstring(resolvesWarehouseDatabase ? L"db_name()" : L"''") + L" END";
  }
  const std::wstring warehouseColumns =
      resolvesWarehouseDatabase
          ? L", CASE WHEN dt_target_key IS NOT NULL AND COALESCE(dt_database,'') = '' THEN db_name() END, dc_attributes"
          : L"";
  std::wstring condition;
  if (o.objectKey > 0) {
    condition = Format(L"WHERE oo_obj_key = %ld ", o.objectKey);
  } else {
    // Both sides of the comparison are in capitals, so the case of the given name does not matter.
    // A quote inside it is doubled to stay within the literal: O'NEIL goes in as O''NEIL.
    o.name = Platform::ToUpper(o.name);
    condition = Format(L"WHERE UPPER(oo_name) = '%s' ", DoubleSingleQuotesInData(o.name));
  }
  // The dialect is applied before the name goes in, so that a name is never read as a token.
  const std::wstring objectText =
      ApplySqlDialect(L"SELECT oo_obj_key, oo_name, oo_type_key, %KVCOALESCE%(dt_target_key,0)  , dc_obj_key, "
                      L"dc_db_type_ind" +
                      databaseColumn + L", dt_schema, dc_database_id, dt_tgt_attributes , dt_connect_key" +
                      warehouseColumns + L" FROM " +
                      prefix + L"kv_obj_object LEFT JOIN " + prefix +
                      L"kv_dbc_target ON dt_target_key = oo_target_key LEFT JOIN " + prefix +
                      L"kv_dbc_connect ON dc_obj_key = dt_connect_key ") +
      condition + terminator;
  TargetAttributes target;
  // Stands for the repository's type until the object row names another. The default schema, the
  // terminator and the naming rules below all follow it.
  std::int32_t workingType = repositoryType;
  {
    PooledStatement statement(*this);
    if (!statement.Acquire()) return KvlObjectLookupResult::Failed;
    if (statement.Failed(statement.Execute(objectText), objectText,
                         L"Attempt to find object target info has failed!\n", kReasonedReaderCheck)) {
      return KvlObjectLookupResult::Failed;
    }
    // The target's own connection key besides the key of the row it names: 0 or NULL names none,
    // any other key whose row is gone fails the lookup.
    IntegerColumn key, type, targetKey, connectionKey, databaseType, targetConnectionKey;
    TextColumn name(kObjectNameLength), database(kLocationLength), schema(kLocationLength), databaseId(kLocationLength),
        attributes(kLongTextLength);
    RowReader reader(statement.Handle(), {&key, &name, &type, &targetKey, &connectionKey, &databaseType, &database,
                                          &schema, &databaseId, &attributes, &targetConnectionKey});
    TextColumn warehouseDatabase(kLocationLength), connectionAttributes(kLongTextLength);
    if (resolvesWarehouseDatabase) {
      // The two extra columns stand at the end of the SELECT list, after the eleven fixed ones, so
      // the earlier positions are the same with and without them.
      reader.Add(warehouseDatabase, 12);
      reader.Add(connectionAttributes, 13);
    }
    int rows = 0;
    std::wstring databaseIdText;
    std::int32_t missingConnectionKey = 0;
    for (SQLRETURN code; (code = reader.Fetch()) != SQL_NO_DATA;) {
      if (statement.Failed(code, objectText, L"Attempt to read object info has failed!\n", kReasonedReaderCheck)) {
        return KvlObjectLookupResult::Failed;
      }
      ++rows;
      // The stored key and name replace the search terms: a lookup by name learns the key, and one
      // by key learns the name.
      o.objectKey = key.Value();
      o.name = name.Value();
      o.objectType = type.Value();
      o.targetKey = targetKey.Value();
      o.connectionKey = connectionKey.Value();
      // An object without a target has no connection row and so no type of its own; it is taken to
      // live on the repository's database type.
      workingType = databaseType.Value() != 0 ? databaseType.Value() : repositoryType;
      o.database = database.Value();
      // The CASE behind this column has no ELSE, so it is NULL unless the object has a target
      // whose database is empty. A database given on the target is therefore never replaced, and
      // an empty one is filled only where the connection bears the warehouse mark.
      if (!warehouseDatabase.IsNull() && HasDataWarehouseMark(connectionAttributes.Value())) {
        o.database = warehouseDatabase.Value();
      }
      o.schema = schema.Value();
      databaseIdText = databaseId.Value();
      target.attributes = attributes.Value();
      missingConnectionKey = connectionKey.IsNull() ? targetConnectionKey.Value() : 0;
    }
    statement.Release();
    if (rows == 0) {
      LastError = o.objectKey > 0 ? Format(L"Referenced object (key - %d) could not be found.", o.objectKey)
                                  : Format(L"Referenced object (%s) could not be found.", o.name);
      return KvlObjectLookupResult::NotFound;
    }
    // Judged after the loop, once the statement is released. A target naming connection 42 whose
    // row is gone fails here, rather than passing for an object of the repository's own database.
    if (missingConnectionKey != 0) {
      LastError = MissingTargetConnectionText(missingConnectionKey);
      return KvlObjectLookupResult::Failed;
    }

    o.typeName = GetObjectTypeName(o.objectType);
    if (o.objectType == ObjectType::DimensionView || o.objectType == ObjectType::View) o.isView = true;
    o.databaseType = workingType;
    if (workingType != 0) o.storedDatabaseType = workingType;
    // From here the record carries the terminator that fits the object's own database, not the
    // repository's: none for Oracle and Hive, a semicolon for the rest.
    o.statementTerminator = workingType == DatabaseType::Oracle || workingType == DatabaseType::Hive ? L"" : L";";
    // In Hive a schema is the same thing as a database, so a name has room for only one of them.
    if (workingType == DatabaseType::Hive) o.schema.clear();
    ParseTargetAttributes(target);
    o.targetOwner = target.owner;
    o.tempDatabase = target.tempDatabase;
    // The connection's database stands in for one the target leaves out. Teradata is kept apart:
    // its empty database is filled further down, from the tablespace or the user's default.
    if (o.database.empty() && workingType != DatabaseType::Teradata) o.database = databaseIdText;
  }
  // A header-only lookup returns Found with o.found still false, and without the temporary
  // database default, the detail row or the built names.
  if (parameters.headerOnly) return KvlObjectLookupResult::Found;

  if (o.tempDatabase.empty()) o.tempDatabase = o.database;
  // Index and procedure names are set ahead of the early return below, because a type that leaves
  // there never reaches BuildQualifiedNames.
  if (o.objectType == ObjectType::Index) o.fullName = o.statementName = o.schemaQualifiedName = o.name;
  if (o.objectType == ObjectType::Procedure) BuildProcedureNames(o, target);
  if (HasNoDetailRow(o.objectType)) {
    o.found = true;
    return KvlObjectLookupResult::Found;
  }

  // The detail row of the object's family.
  {
    std::wstring detailText = L"SELECT kv_ZA_short_name, kv_ZA_display_name, kv_ZA_description, kv_ZA_schema, "
                              L"kv_ZA_tablespace, kv_ZA_tablespace2" +
                              DetailKeyColumns(o.objectType) + L", kv_ZA_type_ind";
    // Adds kv_ZA_doc_1 to kv_ZA_doc_16 behind the twelve columns already listed: six texts, five
    // keys and the type indicator.
    for (int i = 1; i <= 16; ++i) detailText += Format(L", kv_ZA_doc_%d", i);
    detailText += Format(L" FROM kv_ZAAA_tab WHERE kv_ZA_obj_key = %d", o.objectKey);
    // Both rewrites work on the bare SELECT, and the terminator goes on after them. The object
    // type decides which family's table takes the place of the kv_ZA names.
    detailText = RewriteGenericObjectSql(detailText, o.objectType, kObjectTableKind);
    NullOutMissingColumns(detailText, kObjectTableKind);
    detailText += terminator;

    PooledStatement statement(*this);
    if (!statement.Acquire()) return KvlObjectLookupResult::Failed;
    if (statement.Failed(statement.Execute(detailText), detailText,
                         L"Attempt to find object additional info has failed!\n", kReasonedReaderCheck)) {
      return KvlObjectLookupResult::Failed;
    }
    TextColumn shortName(kObjectNameLength), displayName(kObjectNameLength), description(kDescriptionLength),
        schema(kObjectNameLength), tablespace(kObjectNameLength), secondTablespace(kObjectNameLength), typeIndicator(1);
    IntegerColumn buildKey, updateKey, getKey, scriptKey, fifthKey;
    std::array<std::unique_ptr<TextColumn>, 16> documentation;
    for (auto& column : documentation) column = std::make_unique<TextColumn>(kLongTextLength);
    RowReader reader(statement.Handle(), {&shortName, &displayName, &description, &schema, &tablespace,
                                          &secondTablespace, &buildKey, &updateKey, &getKey, &scriptKey, &fifthKey,
                                          &typeIndicator});
    for (std::size_t i = 0; i < documentation.size(); ++i) {
      // Twelve columns come first, so i = 0 is column 13 and i = 15 is column 28. A column added
      // to the SELECT ahead of these moves the 13.
      reader.Add(*documentation[i], static_cast<SQLUSMALLINT>(13 + i));
    }
    int rows = 0;
    for (SQLRETURN code; (code = reader.Fetch()) != SQL_NO_DATA;) {
      if (statement.Failed(code, detailText, L"Attempt to read object additional info has failed!\n",
                           kReasonedReaderCheck)) {
        return KvlObjectLookupResult::Failed;
      }
      ++rows;
      o.buildKey = buildKey.Value();
      o.updateKey = updateKey.Value();
      o.getKey = getKey.Value();
      o.scriptKey = scriptKey.Value();
      o.fifthKey = fifthKey.Value();
      o.typeIndicator = typeIndicator.Value();
      // Indicators H and C mean that history is kept, except for the two retro types, where they
      // do not set the flag.
      if (o.objectType != ObjectType::Retro && o.objectType != ObjectType::RetroCopy &&
          (o.typeIndicator == L"H" || o.typeIndicator == L"C")) {
        o.keepsHistory = true;
      }
      if (o.typeIndicator == L"R") o.isRanged = true;
      for (std::size_t i = 0; i < documentation.size(); ++i) o.documentation[i] = documentation[i]->Value();
      o.shortName = shortName.Value();
      o.displayName = displayName.Value();
      o.description = description.Value();
      o.tablespace = tablespace.Value();
      o.secondTablespace = secondTablespace.Value();
    }
    statement.Release();
    // Failed and not NotFound: the object row exists, so a missing detail row means that the
    // repository does not agree with itself.
    if (rows == 0) {
      LastError = L"The specified object detail could not be found.";
      return KvlObjectLookupResult::Failed;
    }
  }

  // The default schema of the object's database type where it takes one; a default that cannot
  // be asked fails the lookup, never leaving the schema another one.
  const auto takeDefaultSchema = [&](std::int32_t connectionKey) {
    // Three outcomes: a failure ends the lookup with its text, a schema found replaces the present
    // one, and an absent default leaves the present one standing and still counts as success.
    const Platform::Lookup<std::wstring> schema = GetDefaultSchema(workingType, connectionKey);
    if (schema.IsFailed()) {
      LastError = schema.Failure();
      return false;
    }
    if (schema.IsFound()) o.schema = schema.Value();
    return true;
  };
  // An object without a target has no location of its own, so the default schema of its database
  // type is taken.
  if (o.targetKey <= 0) {
    if (workingType != DatabaseType::Teradata) {
      if (!takeDefaultSchema(-1)) return KvlObjectLookupResult::Failed;
    } else {
      // On Teradata the tablespace fields hold database names. An object without a target lives in
      // its tablespace, and its temporary database is the second one, or the same one for an
      // export. The schema is emptied because a Teradata name has only a database before the
      // object.
      o.tempDatabase = o.objectType == ObjectType::Export ? o.tablespace : o.secondTablespace;
      o.database = o.tablespace;
      o.schema.clear();
    }
  }
  if (workingType == DatabaseType::Teradata && o.database.empty() && o.storedDatabaseType == DatabaseType::Teradata) {
    // The warehouse user's default database; the user's own name when the target has no row of it.
    const Platform::Lookup<std::wstring> database = ReadTeradataDefaultDatabase(o.connectionKey);
    if (database.IsFailed()) {
      LastError = database.Failure();
      return KvlObjectLookupResult::Failed;
    }
    // Falls back in turn: the default database that was read, then the user's name. Trailing
    // blanks go last, since they would otherwise stand before the dot in the names built from it.
    o.database = database.ValueOr(L"");
    if (o.database.empty()) o.database = settings.warehouseUser;
    o.database = TrimRight(o.database);
  }
  // Fills the schema a target leaves empty. The call stands last in the condition, so the default
  // is asked for only when it is needed.
  if (o.schema.empty() && (workingType == DatabaseType::SqlServer || workingType == DatabaseType::Oracle) &&
      !takeDefaultSchema(-1)) {
    return KvlObjectLookupResult::Failed;
  }
  // Greenplum's default is asked for with the object's own connection key, where the calls above
  // pass -1.
  if (workingType == DatabaseType::Greenplum && o.schema.empty() && !takeDefaultSchema(o.connectionKey)) {
    return KvlObjectLookupResult::Failed;
  }

  // An object whose columns include no artificial key is no error: the key and sequence fields
  // just stay empty, as ResetObject left them.
  if (HasArtificialKey(o.objectType)) {
    // Two placeholders are filled in at once: ZA for the object's table and ZB for its column
    // table, both from the same object type. The join brings the sequence name from the first
    // together with the key column from the second.
    const std::wstring keyText = RewriteGenericObjectSqlPair(
        Format(L"SELECT kv_ZB_col_name, kv_ZB_data_type, kv_ZA_artificial_seq FROM  kv_ZAAA_tab, kv_ZBBB_col "
               L"WHERE kv_ZA_obj_key = %d AND kv_ZA_obj_key = kv_ZB_obj_key AND kv_ZB_artificial_key_ind = 'Y' ",
               o.objectKey),
        o.objectType, kObjectTableKind, o.objectType, kColumnTableKind);
    PooledStatement statement(*this);
    if (!statement.Acquire()) return KvlObjectLookupResult::Failed;
    if (statement.Failed(statement.Execute(keyText), keyText, L"Attempt to find artificial key column has failed!\n",
                         kReasonedReaderCheck)) {
      return KvlObjectLookupResult::Failed;
    }
    TextColumn columnName(kObjectNameLength), dataType(kDescriptionLength), sequence(kLongTextLength);
    RowReader reader(statement.Handle(), {&columnName, &dataType, &sequence});
    int rows = 0;
    std::wstring sequenceText;
    for (SQLRETURN code; (code = reader.Fetch()) != SQL_NO_DATA;) {
      if (statement.Failed(code, keyText, L"Attempt to read artificial key column info has failed!\n",
                           kReasonedReaderCheck)) {
        return KvlObjectLookupResult::Failed;
      }
      ++rows;
      o.keyColumnName = TrimRight(columnName.Value());
      o.keyColumnDataType = dataType.Value();
      sequenceText = sequence.Value();
    }
    statement.Release();
    if (rows > 0) {
      const std::int32_t stored = o.storedDatabaseType;
      // A serial column brings its own sequence, so none is used for it: "bigserial" in capitals
      // contains SERIAL and leaves the flag false. Exports and the two view types are left out as
      // well.
      if (IsOracleNetezzaGreenplumOrParAccel(stored) &&
          !IsOneOf(o.objectType, {ObjectType::DimensionView, ObjectType::Export, ObjectType::View}) &&
          Platform::ToUpper(o.keyColumnDataType).find(L"SERIAL") == std::wstring::npos) {
        o.usesSequence = true;
      }
      // A sequence name stored with the object wins; otherwise the short name supplies it, so
      // dim_customer gives dim_customer_seq.
      o.sequenceName = sequenceText.empty() ? o.shortName + L"_seq" : sequenceText;
      // With database dw and schema etl, the sequence s becomes dw.etl.s on Netezza, and dw..s if
      // the schema is empty. Oracle names leave the database out and give etl.s. Teradata and Hive
      // take no second dot, giving dw.s.
      if (!o.database.empty() && stored != DatabaseType::Oracle) {
        o.qualifiedSequenceName += o.database + L".";
        if (stored != DatabaseType::Teradata && stored != DatabaseType::Hive && o.schema.empty()) {
          o.qualifiedSequenceName += L".";
        }
      }
      if (!o.schema.empty()) o.qualifiedSequenceName += o.schema + L".";
      o.qualifiedSequenceName += o.sequenceName;
    }
  }

  // Comes last because the database and schema may still change in any of the steps above.
  o.BuildQualifiedNames(target);
  o.found = true;
  return KvlObjectLookupResult::Found;
}

// DBC.Users is Teradata's own dictionary, so the query runs on the target connection and not on
// the repository. A user whose default database is NULL gives the user name; a user without a row
// gives no value, which GetObject then replaces with the warehouse user.
Platform::Lookup<std::wstring> CKvlMetaCom::ReadTeradataDefaultDatabase(std::int32_t connectionKey) {
  const MetadataSettings& settings = GetMetadataSettings();
  return QueryTargetText(connectionKey,
                         Format(L"SELECT CASE WHEN DefaultDataBase IS NULL THEN UserName ELSE DefaultDataBase "
                                L"END FROM DBC.Users where UserName = '%s' ",
                                DoubleSingleQuotesInData(settings.warehouseUser)),
                         L"Attempt to find default database has failed!\n");
}

}  // namespace Kelvarin
