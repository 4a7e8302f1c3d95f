#pragma once
// dw_parameter: the repository's named parameters (name, value, comments, a one-character type).
// Parameters are found by name without regard to case; no statement differs by repository.

#include <memory>
#include <optional>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"

namespace Kelvarin::Dao {

struct DwParameterTableRow {
  Rdbms::WideTextDataType name;
  Rdbms::WideTextDataType value;
  Rdbms::WideTextDataType comments;
  Rdbms::WideTextDataType type;  // never written here

  ColumnBindings GetColumnBindings();
};

class IDwParameterTable {
 public:
  virtual ~IDwParameterTable() = default;

  // An optional value that is given is written, also when empty; one not given is left out.
  virtual void Insert(const std::wstring& name, const std::optional<std::wstring>& value,
                      const std::optional<std::wstring>& comments) = 0;
  // Ordered by name.
  virtual std::shared_ptr<IRowSet<DwParameterTableRow>> GetAll() = 0;
  virtual std::shared_ptr<IRowSet<DwParameterTableRow>> GetByName(const std::wstring& name) = 0;
  // Runs nothing when neither is given.
  virtual void Update(const std::wstring& name, const std::optional<std::wstring>& value,
                      const std::optional<std::wstring>& comments) = 0;
  virtual void Rename(const std::wstring& name, const std::wstring& newName) = 0;
  virtual void Delete(const std::wstring& name) = 0;
};

class DwParameterTable final : public IDwParameterTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  void Insert(const std::wstring& name, const std::optional<std::wstring>& value,
              const std::optional<std::wstring>& comments) override;
  std::shared_ptr<IRowSet<DwParameterTableRow>> GetAll() override;
  std::shared_ptr<IRowSet<DwParameterTableRow>> GetByName(const std::wstring& name) override;
  void Update(const std::wstring& name, const std::optional<std::wstring>& value,
              const std::optional<std::wstring>& comments) override;
  void Rename(const std::wstring& name, const std::wstring& newName) override;
  void Delete(const std::wstring& name) override;

 private:
  std::wstring NameCondition(const std::wstring& name) const;
};

struct DwParameterTableCreation : DaoCreationDefaults {
  using Interface = IDwParameterTable;
  using Classes = EveryRepositoryType<DwParameterTable>;
};

}  // namespace Kelvarin::Dao
