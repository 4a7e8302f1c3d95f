#pragma once
// Writes imported source mappings into the four source-mapping tables. In an imported record every
// value is text, and the objects and the parent column a mapping refers to are given by name: the
// build and update objects, the update and custom templates and each column's parent column
// become scalar sub-selects that find the key when the row is inserted (NULL for an unknown
// name; a name two objects share makes the database refuse the insert). The inserts are those of
// the table classes, made on the one statement of this object.

#include <array>
#include <cstdint>
#include <memory>

#include "dao/DaoCreation.h"
#include "dao/SourceMapping/SourceMappingAttTable.h"
#include "dao/SourceMapping/SourceMappingColTable.h"
#include "dao/SourceMapping/SourceMappingTabTable.h"
#include "dao/SourceMapping/SourceMappingXatTable.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

// An imported record: an integer no operation reads, then N texts (a NULL one reads as empty).
// Its column map names the columns the texts are written to.
template <std::size_t N>
struct ImportedSourceMappingRecord {
  Rdbms::IntegerDataType key;
  std::array<Rdbms::WideTextDataType, N> fields;
};

// Table name, short name, description, build and update object names, generation text,
// where clause, attributes, documentation texts 1 to 16.
struct ImportedSourceMappingTabRow : ImportedSourceMappingRecord<24> {
  ColumnBindings GetColumnBindings();
};
// Generation-text and where extensions, build parameter, auto-add texts 1 to 5 and procedure,
// update and custom template names.
struct ImportedSourceMappingAttRow : ImportedSourceMappingRecord<13> {
  ColumnBindings GetColumnBindings();
};
// Custom generation text and where clause, each with two extensions.
struct ImportedSourceMappingXatRow : ImportedSourceMappingRecord<6> {
  ColumnBindings GetColumnBindings();
};
// Parent column name, then the column's 25 texts.
struct ImportedSourceMappingColRow : ImportedSourceMappingRecord<26> {
  ColumnBindings GetColumnBindings();
};

class IInsertImportedSourceMappingsJoin {
 public:
  virtual ~IInsertImportedSourceMappingsJoin() = default;

  // The new mapping's key, or -1 when it cannot be read back.
  virtual std::int32_t InsertImportedTab(std::int32_t parentObjKey, const ImportedSourceMappingTabRow& record) = 0;
  virtual void InsertImportedAtt(std::int32_t sourceMappingKey, const ImportedSourceMappingAttRow& record) = 0;
  virtual void InsertImportedXat(std::int32_t sourceMappingKey, const ImportedSourceMappingXatRow& record) = 0;
  // The parent column is found among the columns of the mapping's parent (of that object type), so
  // the header goes first.
  virtual void InsertImportedCol(std::int32_t sourceMappingKey, std::int32_t parentObjectType,
                                 const ImportedSourceMappingColRow& record) = 0;
};

class InsertImportedSourceMappingsJoin final : public IInsertImportedSourceMappingsJoin {
 public:
  // The four tables in the flavour of the repository type, on the one statement; another type is
  // refused ("Unsupported metadata repository type") by the first of them.
  InsertImportedSourceMappingsJoin(const Rdbms::IMetadataRepository& repository,
                                   std::shared_ptr<Rdbms::IStatement> statement);

  std::int32_t InsertImportedTab(std::int32_t parentObjKey, const ImportedSourceMappingTabRow& record) override;
  void InsertImportedAtt(std::int32_t sourceMappingKey, const ImportedSourceMappingAttRow& record) override;
  void InsertImportedXat(std::int32_t sourceMappingKey, const ImportedSourceMappingXatRow& record) override;
  void InsertImportedCol(std::int32_t sourceMappingKey, std::int32_t parentObjectType,
                         const ImportedSourceMappingColRow& record) override;

 private:
  // The key of the object of that name (any type, compared upper-cased) as a scalar sub-select.
  std::wstring ObjectKeyExpression(const std::wstring& name) const;

  const Rdbms::IMetadataRepository& repository_;
  std::unique_ptr<SourceMappingTabTable> tab_;
  std::unique_ptr<SourceMappingAttTable> att_;
  std::unique_ptr<SourceMappingXatTable> xat_;
  std::unique_ptr<SourceMappingColTable> col_;
};

struct InsertImportedSourceMappingsJoinCreation : DaoCreationDefaults {
  using Interface = IInsertImportedSourceMappingsJoin;
  using Classes = EveryRepositoryType<InsertImportedSourceMappingsJoin>;
  // The tables refuse an unsupported type once the statement is settled.
  static constexpr StatementOrder statementOrder = StatementOrder::StatementFirst;
};

}  // namespace Kelvarin::Dao
