#pragma once
// One metadata object as the job classes need it: keys, type, where it lives on its target,
// its qualified names, its key column and sequence, documentation and, for a source mapping,
// the object it belongs to.

#include <array>
#include <cstdint>
#include <string>

#include "metacom/TargetAttributes.h"

namespace Kelvarin {

struct structKvlObject {
  bool found = false;
  std::int32_t auxiliaryValue = -1;
  std::int32_t objectKey = 0;
  std::int32_t objectType = 0;
  std::int32_t connectionKey = 0;
  std::int32_t targetKey = 0;
  std::int32_t databaseType = -1;        // working type; callers may change it for a while
  std::int32_t storedDatabaseType = -1;  // type of the object's connection (or the repository's)
  std::wstring statementTerminator;
  std::wstring typeName;
  std::wstring name;
  std::wstring shortName;
  std::wstring displayName;
  std::wstring description;
  std::wstring database;
  std::wstring tempDatabase;
  std::wstring schema;
  std::wstring targetOwner;
  std::wstring tablespace;
  std::wstring secondTablespace;
  std::wstring fullName;             // database-, schema- and object-qualified, for messages
  std::wstring statementName;        // written into DDL and catalogue statements
  std::wstring schemaQualifiedName;
  bool usesSequence = false;
  std::wstring sequenceName;
  std::wstring qualifiedSequenceName;
  std::wstring keyColumnName;
  std::wstring keyColumnDataType;
  std::int32_t getKey = 0;
  std::int32_t buildKey = 0;
  std::int32_t updateKey = 0;
  std::int32_t scriptKey = 0;
  std::int32_t fifthKey = 0;
  std::wstring typeIndicator;
  bool keepsHistory = false;
  bool isRanged = false;
  bool isView = false;
  std::array<std::wstring, 16> documentation;
  std::int32_t parentKey = -1;  // the fields of the object a source mapping belongs to
  std::int32_t parentType = -1;
  std::wstring parentName;
  std::wstring parentTypeIndicator;

  // Rebuilds fullName, schemaQualifiedName and statementName; database and schema are put in
  // double quotes when the target's encapsulation is exactly two double quotes.
  void BuildQualifiedNames(TargetAttributes target);
};

// A part of an object's name (database, schema) as its target writes it: between double quotes
// with each inner double quote doubled when the encapsulation asks for quoted names, else as it is.
std::wstring TargetNamePart(const TargetAttributes& target, const std::wstring& part);

// Sets the working database type back to the stored one and rebuilds the names unquoted.
void ResetObjectRepositoryType(structKvlObject& object);

// While it lives the record is filled as the parent object; when it ends, on every way out of
// the lookup, it turns the record into the source mapping's (the qualified names still name
// the parent).
class SourceMappingScope {
 public:
  SourceMappingScope(structKvlObject& object, std::int32_t sourceMappingKey, std::wstring tableName,
                     std::wstring shortName, std::wstring description, std::int32_t buildKey, std::int32_t updateKey);
  ~SourceMappingScope();
  SourceMappingScope(const SourceMappingScope&) = delete;
  SourceMappingScope& operator=(const SourceMappingScope&) = delete;

 private:
  structKvlObject& object_;
  std::int32_t sourceMappingKey_;
  std::wstring tableName_;
  std::wstring shortName_;
  std::wstring description_;
  std::int32_t buildKey_;
  std::int32_t updateKey_;
};

}  // namespace Kelvarin
