/*
 * Declares the row, the interface and the one implementation through which default templates are
 * read and changed. Callers work with the interface, and the creation struct ties it to the class
 * for the repository types. The methods that take a full key keep one argument order: connection,
 * table type, subtype, template, operation, routine type. Neighbouring keys have the same integer
 * type, so swapped arguments would still compile. To keep the defaults of a connection under a
 * version, CopyToVersion has to run before they are changed or deleted.
 */
#pragma once
// kv_dbc_default_template: the template a connection uses by default for a table type, an
// operation and, optionally, a table subtype and a routine type; kv_dbc_default_template_v keeps
// those of earlier connection versions. Only the first character of each code is written (upper-
// cased by the database), and an empty subtype or routine type takes no part.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

// One result row, put together from the default itself and the names found through its two keys.
// The field types can hold NULL, which the outer-joined names need.
struct DbcDefaultTemplateTableRow {
  // Matches dc_obj_key of kv_dbc_connect, except in rows from GetWithoutConnection, where no
  // connection has this key.
  Rdbms::IntegerDataType connectKey;
  Rdbms::IntegerDataType tableTypeKey;
  // Matches th_obj_key of kv_tem_header, except in rows from GetWithoutTemplate.
  Rdbms::IntegerDataType templateKey;
  // The inserts here write one upper-cased character, so a caller should compare it with a code
  // letter and not with a whole word.
  Rdbms::WideTextDataType operationType;
  // The inserts do not name this column when no subtype is given, so it then holds the default of
  // the table.
  Rdbms::WideTextDataType tableSubtype;
  // Left out of the insert in the same way as the subtype when no routine type is given.
  Rdbms::WideTextDataType routineType;
  // NULL in rows from GetWithoutConnection, which outer joins the connection.
  Rdbms::WideTextDataType connectionName;
  // NULL in rows from GetWithoutTemplate, which outer joins the template.
  Rdbms::WideTextDataType templateName;

  // The bindings hold addresses of this object's own members. They must come from the very row
  // that is to be filled, and they are of no use after that row is moved, copied elsewhere or
  // destroyed.
  ColumnBindings GetColumnBindings();
};

using OptionalCode = std::optional<std::wstring>;

// An empty operation type is refused (std::out_of_range) before any statement runs.
class IDbcDefaultTemplateTable {
 public:
  // Virtual, so that an implementation can be destroyed through a pointer to the interface.
  virtual ~IDbcDefaultTemplateTable() = default;
  // A name no template has leaves the template key NULL.
  virtual void InsertByTemplateName(std::int32_t connectKey, std::int32_t tableTypeKey, const OptionalCode& subtype,
                                    const std::wstring& templateName, const std::wstring& operationType,
                                    const OptionalCode& routineType) = 0;
  // The template key goes in as given, without a lookup in kv_tem_header.
  virtual void Insert(std::int32_t connectKey, std::int32_t tableTypeKey, const OptionalCode& subtype,
                      std::int32_t templateKey, const std::wstring& operationType,
                      const OptionalCode& routineType) = 0;
  // Inserts nothing when the connection does not exist.
  virtual void InsertIfConnectionExists(std::int32_t connectKey, std::int32_t tableTypeKey,
                                        const OptionalCode& subtype, std::int32_t templateKey,
                                        const std::wstring& operationType, const OptionalCode& routineType) = 0;
  // Adds copies under the version number and leaves the current defaults in place.
  virtual void CopyToVersion(std::int32_t versionNo, std::int32_t connectKey) = 0;
  // The queries join each default with its connection and template; defaults missing either are
  // left out, except by the two queries that look for them.
  virtual std::shared_ptr<IRowSet<DbcDefaultTemplateTableRow>> GetByConnection(std::int32_t connectKey) = 0;
  // Gives the defaults of all connections that use the template, which shows what DeleteByTemplate
  // would touch among the complete ones.
  virtual std::shared_ptr<IRowSet<DbcDefaultTemplateTableRow>> GetByTemplate(std::int32_t templateKey) = 0;
  // An absent subtype or routine type widens the search instead of asking for rows without one, so
  // the caller must be ready for several rows.
  virtual std::shared_ptr<IRowSet<DbcDefaultTemplateTableRow>> GetByKey(std::int32_t connectKey,
                                                                        std::int32_t tableTypeKey,
                                                                        const OptionalCode& subtype,
                                                                        const std::wstring& operationType,
                                                                        const OptionalCode& routineType) = 0;
  // The rows found have an existing template but a connection key that kv_dbc_connect does not
  // hold.
  virtual std::shared_ptr<IRowSet<DbcDefaultTemplateTableRow>> GetWithoutConnection() = 0;
  // The rows found have an existing connection but a template key that kv_tem_header does not
  // hold.
  virtual std::shared_ptr<IRowSet<DbcDefaultTemplateTableRow>> GetWithoutTemplate() = 0;
  // The whole subtype, compared as written (no upper-casing); an empty optional is refused
  // (std::bad_optional_access).
  virtual std::shared_ptr<IRowSet<DbcDefaultTemplateTableRow>> GetByConnectionAndSubtype(
      std::int32_t connectKey, const OptionalCode& subtype) = 0;
  // Rows already copied to the version table stay.
  virtual void DeleteByConnection(std::int32_t connectKey) = 0;
  // Works across all connections, so each one that used the template loses that default.
  virtual void DeleteByTemplate(std::int32_t templateKey) = 0;
  // Uses the same condition as GetByKey, so a missing optional code widens the delete just as it
  // widens the search.
  virtual void DeleteByKey(std::int32_t connectKey, std::int32_t tableTypeKey, const OptionalCode& subtype,
                           const std::wstring& operationType, const OptionalCode& routineType) = 0;
  // Changes existing defaults only and adds none, so a default that may not exist yet needs an
  // insert.
  virtual void UpdateTemplate(std::int32_t connectKey, std::int32_t tableTypeKey, const OptionalCode& subtype,
                              std::int32_t templateKey, const std::wstring& operationType,
                              const OptionalCode& routineType) = 0;
};

// The data access base is inherited as protected, so callers cannot run free statements through
// this class; the interface is its only public base.
class DbcDefaultTemplateTable final : public IDbcDefaultTemplateTable, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  void InsertByTemplateName(std::int32_t connectKey, std::int32_t tableTypeKey, const OptionalCode& subtype,
                            const std::wstring& templateName, const std::wstring& operationType,
                            const OptionalCode& routineType) override;
  void Insert(std::int32_t connectKey, std::int32_t tableTypeKey, const OptionalCode& subtype,
              std::int32_t templateKey, const std::wstring& operationType, const OptionalCode& routineType) override;
  void InsertIfConnectionExists(std::int32_t connectKey, std::int32_t tableTypeKey, const OptionalCode& subtype,
                                std::int32_t templateKey, const std::wstring& operationType,
                                const OptionalCode& routineType) override;
  void CopyToVersion(std::int32_t versionNo, std::int32_t connectKey) override;
  std::shared_ptr<IRowSet<DbcDefaultTemplateTableRow>> GetByConnection(std::int32_t connectKey) override;
  std::shared_ptr<IRowSet<DbcDefaultTemplateTableRow>> GetByTemplate(std::int32_t templateKey) override;
  std::shared_ptr<IRowSet<DbcDefaultTemplateTableRow>> GetByKey(std::int32_t connectKey, std::int32_t tableTypeKey,
                                                                const OptionalCode& subtype,
                                                                const std::wstring& operationType,
                                                                const OptionalCode& routineType) override;
  std::shared_ptr<IRowSet<DbcDefaultTemplateTableRow>> GetWithoutConnection() override;
  std::shared_ptr<IRowSet<DbcDefaultTemplateTableRow>> GetWithoutTemplate() override;
  std::shared_ptr<IRowSet<DbcDefaultTemplateTableRow>> GetByConnectionAndSubtype(std::int32_t connectKey,
                                                                                 const OptionalCode& subtype) override;
  void DeleteByConnection(std::int32_t connectKey) override;
  void DeleteByTemplate(std::int32_t templateKey) override;
  void DeleteByKey(std::int32_t connectKey, std::int32_t tableTypeKey, const OptionalCode& subtype,
                   const std::wstring& operationType, const OptionalCode& routineType) override;
  void UpdateTemplate(std::int32_t connectKey, std::int32_t tableTypeKey, const OptionalCode& subtype,
                      std::int32_t templateKey, const std::wstring& operationType,
                      const OptionalCode& routineType) override;

 private:
  // Has to be given the same two codes as the value list that follows it.
  std::wstring InsertHead(const OptionalCode& subtype, const OptionalCode& routineType) const;
  std::wstring SelectHead() const;
  // Follows SelectHead directly and comes before the WHERE clause.
  std::wstring Joins() const;
};

// One class serves the repository types because its one difference in SQL, the Oracle source
// table, is chosen at run time from RepositoryType.
struct DbcDefaultTemplateTableCreation : DaoCreationDefaults {
  using Interface = IDbcDefaultTemplateTable;
  using Classes = EveryRepositoryType<DbcDefaultTemplateTable>;
};

}  // namespace Kelvarin::Dao
