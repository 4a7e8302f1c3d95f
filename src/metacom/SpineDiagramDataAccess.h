#pragma once
// What a diagram of an object and its neighbours reads from the repository: the relationships
// (table joins) the object takes part in, with their column pairs, and the object's columns.

#include <cstdint>
#include <string>
#include <vector>

#include "metacom/ColumnDefinitionList.h"
#include "metacom/KvlObject.h"

namespace Kelvarin {

struct JoinColumnPair {
  std::int32_t joinKey = 0;
  std::int32_t parentColumnKey = 0;
  std::int32_t childColumnKey = 0;
  std::wstring parentColumn;
  std::wstring childColumn;
};

// The rows of one join between one parent and one child object.
struct TableRelationship {
  std::int32_t relationshipKey = 0;  // the smallest join key of the group
  std::int32_t joinType = 0;
  bool priority = false;
  std::int32_t parentObjectType = -1;
  std::int32_t parentObjectKey = 0;
  std::int32_t childObjectType = -1;
  std::int32_t childObjectKey = 0;
  std::wstring parentTable;
  std::wstring childTable;
  std::vector<JoinColumnPair> columns;
};

class ISpineDiagramDataAccess {
 public:
  virtual ~ISpineDiagramDataAccess() = default;
  // Empties the list, then fills it in relationship-key order; true when the read completed.
  virtual bool GetTableJoins(std::int32_t objectKey, std::vector<TableRelationship>& relationships) = 0;
  // Fills the list for the object and type its head names; true when the read completed.
  virtual bool GetColumnInfo(const structKvlObject& object, ColumnDefinitionList& columns) = 0;
};

// Every join row of the repository with its part-group key and relationship key, as a derived
// table for a FROM clause.
std::wstring BuildTableJoinRelationshipSql();

}  // namespace Kelvarin
