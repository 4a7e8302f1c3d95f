#pragma once
// kv_obj_pro_map: what belongs to which project. A row names a project and any of an object (its
// key in kv_obj_object), a job (its job key) and a parameter (its name).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct ObjProMapTableRow {
  Rdbms::IntegerDataType projectKey;
  Rdbms::IntegerDataType objKey;
  Rdbms::IntegerDataType jobKey;
  Rdbms::WideTextDataType parameterName;

  ColumnBindings GetColumnBindings();
};

struct ObjectListEntry {
  std::int32_t objKey;
  std::int32_t typeKey;
  std::wstring name;
};

inline constexpr const char* kNoProjectMemberText = "Supply either object key, job key or parameter name";

class IObjProMapTable {
 public:
  virtual ~IObjProMapTable() = default;

  // Writes the members given; at least one is needed (std::runtime_error otherwise).
  virtual void Insert(std::int32_t projectKey, std::optional<std::int32_t> objKey, std::optional<std::int32_t> jobKey,
                      const std::optional<std::wstring>& parameterName) = 0;
  virtual std::shared_ptr<IRowSet<ObjProMapTableRow>> GetByObjectKey(std::int32_t objKey) = 0;
  virtual std::shared_ptr<IRowSet<ObjProMapTableRow>> GetByProjectKeyAndObjectKey(std::int32_t projectKey,
                                                                                  std::int32_t objKey) = 0;
  virtual std::shared_ptr<IRowSet<ObjProMapTableRow>> GetByProjectKeyAndJobKey(std::int32_t projectKey,
                                                                               std::int32_t jobKey) = 0;
  // The parameter name is compared without regard to case.
  virtual std::shared_ptr<IRowSet<ObjProMapTableRow>> GetByProjectKeyAndParameterName(
      std::int32_t projectKey, const std::wstring& parameterName) = 0;
  virtual std::int32_t CountByProjectKeyAndObjectKey(std::int32_t projectKey, std::int32_t objKey) = 0;
  // The table-like objects of the projects of that description (compared without regard to case),
  // by name; an object in two such projects comes twice.
  virtual std::vector<ObjectListEntry> ListProjectObjects(const std::wstring& projectDescription) = 0;
  virtual void DeleteByObjectKey(std::int32_t objKey) = 0;
  virtual void DeleteByJobKey(std::int32_t jobKey) = 0;
  // In every project.
  virtual void DeleteByParameterName(const std::wstring& parameterName) = 0;
  virtual void DeleteByProjectKeyAndObjectKey(std::int32_t projectKey, std::int32_t objKey) = 0;
};

class ObjProMapTable final : public IObjProMapTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  void Insert(std::int32_t projectKey, std::optional<std::int32_t> objKey, std::optional<std::int32_t> jobKey,
              const std::optional<std::wstring>& parameterName) override;
  std::shared_ptr<IRowSet<ObjProMapTableRow>> GetByObjectKey(std::int32_t objKey) override;
  std::shared_ptr<IRowSet<ObjProMapTableRow>> GetByProjectKeyAndObjectKey(std::int32_t projectKey,
                                                                          std::int32_t objKey) override;
  std::shared_ptr<IRowSet<ObjProMapTableRow>> GetByProjectKeyAndJobKey(std::int32_t projectKey,
                                                                       std::int32_t jobKey) override;
  std::shared_ptr<IRowSet<ObjProMapTableRow>> GetByProjectKeyAndParameterName(
      std::int32_t projectKey, const std::wstring& parameterName) override;
  std::int32_t CountByProjectKeyAndObjectKey(std::int32_t projectKey, std::int32_t objKey) override;
  std::vector<ObjectListEntry> ListProjectObjects(const std::wstring& projectDescription) override;
  void DeleteByObjectKey(std::int32_t objKey) override;
  void DeleteByJobKey(std::int32_t jobKey) override;
  void DeleteByParameterName(const std::wstring& parameterName) override;
  void DeleteByProjectKeyAndObjectKey(std::int32_t projectKey, std::int32_t objKey) override;

 private:
  std::shared_ptr<IRowSet<ObjProMapTableRow>> Select(const std::wstring& where);
  void Delete(const std::wstring& where);
};

struct ObjProMapTableCreation : DaoCreationDefaults {
  using Interface = IObjProMapTable;
  using Classes = EveryRepositoryType<ObjProMapTable>;
};

}  // namespace Kelvarin::Dao
