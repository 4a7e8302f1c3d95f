#pragma once
// kv_pro_gro_map: which project belongs to which object group, one pair per row.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct ProGroMapTableRow {
  Rdbms::IntegerDataType groupKey;
  Rdbms::IntegerDataType projectKey;

  ColumnBindings GetColumnBindings();
};

class IProGroMapTable {
 public:
  virtual ~IProGroMapTable() = default;

  // Does not look for the pair first.
  virtual void Insert(std::int32_t groupKey, std::int32_t projectKey) = 0;
  virtual std::shared_ptr<IRowSet<ProGroMapTableRow>> GetAll() = 0;
  virtual std::shared_ptr<IRowSet<ProGroMapTableRow>> GetByGroupAndProject(std::int32_t groupKey,
                                                                           std::int32_t projectKey) = 0;
  // Descriptions are compared without regard to case.
  virtual std::shared_ptr<IRowSet<ProGroMapTableRow>> GetByGroupAndProjectDescription(
      std::int32_t groupKey, const std::wstring& projectDescription) = 0;
  virtual std::shared_ptr<IRowSet<ProGroMapTableRow>> GetByDescriptions(const std::wstring& groupDescription,
                                                                        const std::wstring& projectDescription) = 0;
  // Removes every map row of the projects and of the groups the rows name (a key of 0 names none),
  // not only the rows' own pairs.
  virtual void Delete(const std::vector<ProGroMapTableRow>& maps) = 0;
};

class ProGroMapTable final : public IProGroMapTable, protected CopiedSettingsDao {
 public:
  using CopiedSettingsDao::CopiedSettingsDao;

  void Insert(std::int32_t groupKey, std::int32_t projectKey) override;
  std::shared_ptr<IRowSet<ProGroMapTableRow>> GetAll() override;
  std::shared_ptr<IRowSet<ProGroMapTableRow>> GetByGroupAndProject(std::int32_t groupKey,
                                                                   std::int32_t projectKey) override;
  std::shared_ptr<IRowSet<ProGroMapTableRow>> GetByGroupAndProjectDescription(
      std::int32_t groupKey, const std::wstring& projectDescription) override;
  std::shared_ptr<IRowSet<ProGroMapTableRow>> GetByDescriptions(const std::wstring& groupDescription,
                                                                const std::wstring& projectDescription) override;
  void Delete(const std::vector<ProGroMapTableRow>& maps) override;
};

struct ProGroMapTableCreation : DaoCreationDefaults {
  using Interface = IProGroMapTable;
  using Classes = EveryRepositoryType<ProGroMapTable>;
};

}  // namespace Kelvarin::Dao
