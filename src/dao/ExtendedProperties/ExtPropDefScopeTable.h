/*
 * Gives access to the link table through an interface and the one class that implements it. A link
 * is just a pair of keys, so there is no update: changing a definition's scopes means deleting
 * links and inserting others.
 */
#pragma once
// The links that enable a definition of extended properties for a scope (kv_ext_prop_def_scope).

#include <cstdint>
#include <memory>
#include <vector>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct ExtPropDefScopeTableRow {
  Rdbms::IntegerDataType epds_def_key;
  Rdbms::IntegerDataType epds_scope_id;

  // The reads build their SELECT list from these bindings, so a column added here is also
  // selected; the INSERT names its columns separately.
  ColumnBindings GetColumnBindings();
};

class IExtPropDefScopeTable {
 public:
  virtual ~IExtPropDefScopeTable() = default;

  // Does not look for an existing link first; call Exists where that matters.
  virtual void Insert(std::int32_t definitionKey, std::int32_t scopeId) = 0;
  // One link per scope id, in the vector's order.
  virtual void InsertScopes(std::int32_t definitionKey, const std::vector<std::int32_t>& scopeIds) = 0;
  virtual bool Exists(std::int32_t definitionKey, std::int32_t scopeId) = 0;
  // The row set stands on its first row, or is empty when the definition has no links. The query
  // sets no order.
  virtual std::shared_ptr<IRowSet<ExtPropDefScopeTableRow>> GetByDefKey(std::int32_t definitionKey) = 0;
  // False when the statement reports that it matched no row.
  virtual bool DeleteByDefKey(std::int32_t definitionKey) = 0;
  // Removes every row that holds this pair; the result is as for DeleteByDefKey.
  virtual bool Delete(std::int32_t definitionKey, std::int32_t scopeId) = 0;
};

// Holds no state beyond the base's statement and repository reference, so each call reads the
// table afresh.
class ExtPropDefScopeTable final : public IExtPropDefScopeTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  void Insert(std::int32_t definitionKey, std::int32_t scopeId) override;
  void InsertScopes(std::int32_t definitionKey, const std::vector<std::int32_t>& scopeIds) override;
  bool Exists(std::int32_t definitionKey, std::int32_t scopeId) override;
  std::shared_ptr<IRowSet<ExtPropDefScopeTableRow>> GetByDefKey(std::int32_t definitionKey) override;
  bool DeleteByDefKey(std::int32_t definitionKey) override;
  bool Delete(std::int32_t definitionKey, std::int32_t scopeId) override;
};

struct ExtPropDefScopeTableCreation : DaoCreationDefaults {
  using Interface = IExtPropDefScopeTable;
  using Classes = EveryRepositoryType<ExtPropDefScopeTable>;
};

}  // namespace Kelvarin::Dao
