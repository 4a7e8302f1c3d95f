/*
 * Composes the dotted names under which an object is shown and written into statements, and turns
 * an object's record into that of its source mapping. The stored database type decides how the
 * parts are laid out, the working type which form goes into statements. The names are plain copies
 * of the fields, so after a change to database, schema, name or either type they stay as they were
 * until they are built again.
 */
#include "metacom/KvlObject.h"

#include "metacom/EnumerationTexts.h"
#include "metacom/ObjectTypes.h"
#include "metacom/SqlLiteral.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

std::wstring SourceMappingKindName() { return GetTableKindName(ObjectType::SourceMapping, L"", 0); }

}  // namespace

std::wstring TargetNamePart(const TargetAttributes& target, const std::wstring& part) {
  return target.encapsulation == L"\"\"" ? QuoteTeradataName(part) : part;
}

void structKvlObject::BuildQualifiedNames(TargetAttributes target) {
  using Platform::TrimRight;
  auto quote = [&target](const std::wstring& part) { return TargetNamePart(target, part); };
  const std::int32_t stored = storedDatabaseType;
  const std::int32_t working = databaseType;

  fullName.clear();
  schemaQualifiedName.clear();
  if (stored == DatabaseType::Teradata && targetKey <= 0) {
    // An object without a target: database and name only, never quoted.
    if (!database.empty()) {
      fullName = TrimRight(database) + L".";
      schemaQualifiedName = fullName;
    }
  } else {
    if (!database.empty()) {
      // The trim comes after quoting: it strips trailing blanks from a plain name, while blanks
      // before a closing quote stay part of the name.
      fullName = TrimRight(fullName + quote(database)) + L".";
      // Without a schema the other databases read D..N.
      if (stored != DatabaseType::Teradata && stored != DatabaseType::Hive && stored != DatabaseType::Tabular &&
          schema.empty()) {
        fullName += L".";
      }
    }
    if (!schema.empty()) {
      fullName = TrimRight(fullName + quote(schema)) + L".";
      schemaQualifiedName = TrimRight(schemaQualifiedName + quote(schema)) + L".";
    }
  }
  fullName += name;
  schemaQualifiedName += name;

  // Oracle names carry no database: D, S and N give S.N in both fields. This must precede the
  // choice of statementName.
  if (working == DatabaseType::Oracle) fullName = schemaQualifiedName;
  const bool viewOnSqlServerOrDb2 = (working == DatabaseType::SqlServer || working == DatabaseType::Db2) &&
                                    (objectType == ObjectType::DimensionView || objectType == ObjectType::View);
  if (working == DatabaseType::Oracle || viewOnSqlServerOrDb2) {
    // Built from the raw schema, without quotes or database: a SQL Server view D.S.N keeps that
    // full name but is written S.N.
    statementName = schema.empty() ? name : schema + L"." + name;
  } else {
    statementName = fullName;
  }
}

void ResetObjectRepositoryType(structKvlObject& object) {
  object.databaseType = object.storedDatabaseType;
  object.BuildQualifiedNames(TargetAttributes{});
}

SourceMappingScope::SourceMappingScope(structKvlObject& object, std::int32_t sourceMappingKey, std::wstring tableName,
                                       std::wstring shortName, std::wstring description, std::int32_t buildKey,
                                       std::int32_t updateKey)
    : object_(object),
      sourceMappingKey_(sourceMappingKey),
      tableName_(std::move(tableName)),
      shortName_(std::move(shortName)),
      description_(std::move(description)),
      buildKey_(buildKey),
      updateKey_(updateKey) {}

SourceMappingScope::~SourceMappingScope() {
  structKvlObject& o = object_;
  // Each parent field must take its value before the object's own field is overwritten, or the
  // mapping would become its own parent. The members can be moved from because the scope is
  // ending.
  o.parentKey = o.objectKey;
  o.objectKey = sourceMappingKey_;
  o.parentType = o.objectType;
  o.objectType = ObjectType::SourceMapping;
  o.typeName = SourceMappingKindName();
  o.parentName = std::move(o.name);
  o.name = std::move(tableName_);
  o.shortName = std::move(shortName_);
  o.description = std::move(description_);
  o.buildKey = buildKey_;
  o.updateKey = updateKey_;
  o.parentTypeIndicator = std::move(o.typeIndicator);
  o.typeIndicator = SourceMappingKindName();
}

}  // namespace Kelvarin
