#pragma once
// Building blocks of the repository schema. Each family of tables lives in a file of its own
// (Schema<Family>.cpp) that defines one function returning its tables; the list below puts the
// families in creation order. A new family adds its file and one line here.

#include "testing/repository/RepositorySchema.h"

#include <initializer_list>
#include <string>
#include <vector>

#define KV_REPOSITORY_SCHEMA_PARTS(PART) \
  PART(WorkTables)                       \
  PART(ScriptTables)                     \
  PART(TemplateTables)                   \
  PART(MetadataTables)                   \
  PART(StageTables)                      \
  PART(SourceMappingTables)              \
  PART(IndexTables)                      \
  PART(JoinTables)                       \
  PART(ExportTables)                     \
  PART(OlapTables)                       \
  PART(HierarchyTables)                  \
  PART(ObjectTables)                     \
  PART(ColumnRelationshipTables)         \
  PART(MetaTables)                       \
  PART(ConnectionTables)

namespace Kelvarin::Testing::Repository {

using Columns = std::vector<ColumnDefinition>;

#define KV_DECLARE_SCHEMA_PART(name) std::vector<TableDefinition> name();
KV_REPOSITORY_SCHEMA_PARTS(KV_DECLARE_SCHEMA_PART)
#undef KV_DECLARE_SCHEMA_PART

ColumnDefinition Key(std::string name);  // INTEGER PRIMARY KEY: inserting NULL makes the next key
ColumnDefinition Int(std::string name);
ColumnDefinition Text(std::string name, int width);
ColumnDefinition LongText(std::string name);  // VARCHAR(4000)
ColumnDefinition Flag(std::string name);      // CHAR(1)
ColumnDefinition Stamp(std::string name);     // TIMESTAMP(6)
ColumnDefinition Document(std::string name);  // CLOB

// prefix1 .. prefixN, each of the same type (documentation texts, attribute texts, ...).
Columns Numbered(const std::string& prefix, int first, int last, ColumnDefinition (*make)(std::string));
Columns Join(std::initializer_list<Columns> parts);
// The same columns with their key columns made plain: log and version tables keep every row.
Columns WithoutKeys(Columns columns);
// A version twin: the version number in front of the table's own columns.
Columns Versioned(const std::string& versionColumn, const Columns& columns);

}  // namespace Kelvarin::Testing::Repository
