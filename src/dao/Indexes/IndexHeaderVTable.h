/*
 * Declares the row, the interface and the database flavours for reading and writing versioned
 * index headers. IIndexHeaderVTable is the abstract contract, and IndexHeaderVTable fulfils it,
 * partly with its own methods and partly with those inherited from the IndexHeaderStatements
 * template. Four final classes stand below it, and only the Teradata one changes any behaviour, by
 * limiting timestamp precision. IndexHeaderVTableCreation ties the interface to those four classes
 * for the code that creates DAOs. Reads hand back row sets of IndexHeaderVTableRow, whose bindings
 * link result columns to fields.
 */
#pragma once
// Stored versions of index definitions (kv_index_header_v): a version number in front of the
// columns of kv_index_header. Callers choose the version numbers; the selects, updates and
// deletes match every stored version of an index alike.
//
// Every write returns false when the statement reports that it matched no row.

#include <cstdint>
#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/Indexes/IndexHeaderStatements.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

// Adds the version to the shared column fields by inheritance, so a column added to
// IndexHeaderColumns turns up here as well. In memory the inherited fields come before
// ih_version_no, while the binding list puts the version first; the list sets the column order,
// not the layout.
struct IndexHeaderVTableRow : IndexHeaderColumns {
  // GetColumnBindings hands out this field's address, so a row must not be moved or destroyed
  // while its bindings are in use.
  Rdbms::IntegerDataType ih_version_no;

  // ih_version_no, then the columns of kv_index_header.
  ColumnBindings GetColumnBindings();
};

// The parameters are plain integers, strings and timestamps, with no separate marker for a null
// column. A new column therefore means changing Insert and all four updates here, their overrides
// in IndexHeaderVTable, and the argument lists in the source file, all in the same position.
class IIndexHeaderVTable {
 public:
  // Lets an object be destroyed through a pointer to this interface; without it, deleting a
  // flavour that way would be undefined behaviour.
  virtual ~IIndexHeaderVTable() = default;

  // Every column, in column order.
  virtual bool Insert(std::int32_t versionNo, std::int32_t objKey, std::int32_t indexKey, const std::wstring& indexName,
                      const std::wstring& table, const std::wstring& schema, const std::wstring& description,
                      const std::wstring& indexType, const std::wstring& partitionType, const std::wstring& keyType,
                      const std::wstring& foreignFlag, const std::wstring& preDropFlag, const std::wstring& unique,
                      const std::wstring& rebuildFreq, const std::wstring& active, const SQL_TIMESTAMP_STRUCT& rebuilt,
                      const SQL_TIMESTAMP_STRUCT& created, const SQL_TIMESTAMP_STRUCT& updated,
                      const std::wstring& tablespace, std::int32_t initialKb, std::int32_t nextKb,
                      std::int32_t minExtents, std::int32_t maxExtents, std::int32_t pctIncrease,
                      const std::wstring& status, std::int32_t columnCount, std::int32_t parallel,
                      const std::wstring& doc1, const std::wstring& doc2, const std::wstring& doc3,
                      const std::wstring& attributes, std::int32_t pctFree, const std::wstring& bufferPoolInd,
                      const std::wstring& clusteredInd, const std::wstring& indexOptions,
                      const std::wstring& indexPartition, const std::wstring& indexOrderBy, const std::wstring& where,
                      std::int32_t pctFree2, std::int32_t minPctUsed) = 0;
  // The result is a row set and not a single row because one object key can stand for several
  // stored versions. No parameter picks a version, so a caller who wants one looks for its
  // ih_version_no among the rows. The shared pointer lets several holders keep the row set alive.
  virtual std::shared_ptr<IRowSet<IndexHeaderVTableRow>> GetByObjKey(std::int32_t objKey) = 0;
  // Like the lookups by name and key type, this one is not overridden in IndexHeaderVTable, so its
  // body has to come from the IndexHeaderStatements base.
  virtual std::shared_ptr<IRowSet<IndexHeaderVTableRow>> GetByIndexKey(std::int32_t indexKey) = 0;
  // Names and key types are compared without regard to case.
  virtual std::shared_ptr<IRowSet<IndexHeaderVTableRow>> GetByIndexName(const std::wstring& indexName) = 0;
  // The broadest of the four lookups: indexes that have nothing else in common can share a key
  // type, so expect rows of different indexes mixed with versions of the same one.
  virtual std::shared_ptr<IRowSet<IndexHeaderVTableRow>> GetByKeyType(const std::wstring& keyType) = 0;
  // Each update takes the selecting value, then the other columns in column order, and sets all
  // of them but the object key; the object key the last three take is not used.
  virtual bool UpdateByObjKey(
      std::int32_t objKey, std::int32_t versionNo, std::int32_t indexKey, const std::wstring& indexName,
      const std::wstring& table, const std::wstring& schema, const std::wstring& description,
      const std::wstring& indexType, const std::wstring& partitionType, const std::wstring& keyType,
      const std::wstring& foreignFlag, const std::wstring& preDropFlag, const std::wstring& unique,
      const std::wstring& rebuildFreq, const std::wstring& active, const SQL_TIMESTAMP_STRUCT& rebuilt,
      const SQL_TIMESTAMP_STRUCT& created, const SQL_TIMESTAMP_STRUCT& updated, const std::wstring& tablespace,
      std::int32_t initialKb, std::int32_t nextKb, std::int32_t minExtents, std::int32_t maxExtents,
      std::int32_t pctIncrease, const std::wstring& status, std::int32_t columnCount, std::int32_t parallel,
      const std::wstring& doc1, const std::wstring& doc2, const std::wstring& doc3, const std::wstring& attributes,
      std::int32_t pctFree, const std::wstring& bufferPoolInd, const std::wstring& clusteredInd,
      const std::wstring& indexOptions, const std::wstring& indexPartition, const std::wstring& indexOrderBy,
      const std::wstring& where, std::int32_t pctFree2, std::int32_t minPctUsed) = 0;
  // Integers fill the first three places, so arguments in the order of UpdateByObjKey would
  // compile and select on the wrong key. For index key 7 of object 42 at version 3, the call
  // starts 7, 3, 42, whereas UpdateByObjKey would start 42, 3, 7.
  virtual bool UpdateByIndexKey(
      std::int32_t indexKey, std::int32_t versionNo, std::int32_t objKey, const std::wstring& indexName,
      const std::wstring& table, const std::wstring& schema, const std::wstring& description,
      const std::wstring& indexType, const std::wstring& partitionType, const std::wstring& keyType,
      const std::wstring& foreignFlag, const std::wstring& preDropFlag, const std::wstring& unique,
      const std::wstring& rebuildFreq, const std::wstring& active, const SQL_TIMESTAMP_STRUCT& rebuilt,
      const SQL_TIMESTAMP_STRUCT& created, const SQL_TIMESTAMP_STRUCT& updated, const std::wstring& tablespace,
      std::int32_t initialKb, std::int32_t nextKb, std::int32_t minExtents, std::int32_t maxExtents,
      std::int32_t pctIncrease, const std::wstring& status, std::int32_t columnCount, std::int32_t parallel,
      const std::wstring& doc1, const std::wstring& doc2, const std::wstring& doc3, const std::wstring& attributes,
      std::int32_t pctFree, const std::wstring& bufferPoolInd, const std::wstring& clusteredInd,
      const std::wstring& indexOptions, const std::wstring& indexPartition, const std::wstring& indexOrderBy,
      const std::wstring& where, std::int32_t pctFree2, std::int32_t minPctUsed) = 0;
  // After the selecting name come version, object key and index key, and then the list goes
  // straight on with the table, because the name has already been given.
  virtual bool UpdateByIndexName(
      const std::wstring& indexName, std::int32_t versionNo, std::int32_t objKey, std::int32_t indexKey,
      const std::wstring& table, const std::wstring& schema, const std::wstring& description,
      const std::wstring& indexType, const std::wstring& partitionType, const std::wstring& keyType,
      const std::wstring& foreignFlag, const std::wstring& preDropFlag, const std::wstring& unique,
      const std::wstring& rebuildFreq, const std::wstring& active, const SQL_TIMESTAMP_STRUCT& rebuilt,
      const SQL_TIMESTAMP_STRUCT& created, const SQL_TIMESTAMP_STRUCT& updated, const std::wstring& tablespace,
      std::int32_t initialKb, std::int32_t nextKb, std::int32_t minExtents, std::int32_t maxExtents,
      std::int32_t pctIncrease, const std::wstring& status, std::int32_t columnCount, std::int32_t parallel,
      const std::wstring& doc1, const std::wstring& doc2, const std::wstring& doc3, const std::wstring& attributes,
      std::int32_t pctFree, const std::wstring& bufferPoolInd, const std::wstring& clusteredInd,
      const std::wstring& indexOptions, const std::wstring& indexPartition, const std::wstring& indexOrderBy,
      const std::wstring& where, std::int32_t pctFree2, std::int32_t minPctUsed) = 0;
  // The key type is missing between partitionType and foreignFlag, since it has moved to the
  // front. Use this with care: the remaining values, index name and table included, are meant for
  // one index, yet the key type can match rows of many.
  virtual bool UpdateByKeyType(
      const std::wstring& keyType, std::int32_t versionNo, std::int32_t objKey, std::int32_t indexKey,
      const std::wstring& indexName, const std::wstring& table, const std::wstring& schema,
      const std::wstring& description, const std::wstring& indexType, const std::wstring& partitionType,
      const std::wstring& foreignFlag, const std::wstring& preDropFlag, const std::wstring& unique,
      const std::wstring& rebuildFreq, const std::wstring& active, const SQL_TIMESTAMP_STRUCT& rebuilt,
      const SQL_TIMESTAMP_STRUCT& created, const SQL_TIMESTAMP_STRUCT& updated, const std::wstring& tablespace,
      std::int32_t initialKb, std::int32_t nextKb, std::int32_t minExtents, std::int32_t maxExtents,
      std::int32_t pctIncrease, const std::wstring& status, std::int32_t columnCount, std::int32_t parallel,
      const std::wstring& doc1, const std::wstring& doc2, const std::wstring& doc3, const std::wstring& attributes,
      std::int32_t pctFree, const std::wstring& bufferPoolInd, const std::wstring& clusteredInd,
      const std::wstring& indexOptions, const std::wstring& indexPartition, const std::wstring& indexOrderBy,
      const std::wstring& where, std::int32_t pctFree2, std::int32_t minPctUsed) = 0;
  // There is no version parameter, so a single stored version cannot be removed by itself. With
  // versions 1, 2 and 3 of object 42 stored, DeleteByObjKey(42) goes for all three.
  virtual bool DeleteByObjKey(std::int32_t objKey) = 0;
  // A false result can simply mean that nothing was stored under the key, which a caller clearing
  // old rows before an insert may want to accept.
  virtual bool DeleteByIndexKey(std::int32_t indexKey) = 0;
  // Matching ignores case as in the lookup by name, so names that differ only in case are deleted
  // together.
  virtual bool DeleteByIndexName(const std::wstring& indexName) = 0;
  // Reaches every index that has this key type, not just one, so GetByKeyType is a way to see
  // beforehand which rows would go.
  virtual bool DeleteByKeyType(const std::wstring& keyType) = 0;
};

// The statements of every repository type; a flavour gives its timestamps' fraction digits.
class IndexHeaderVTable : public IndexHeaderStatements<IIndexHeaderVTable, IndexHeaderVTableRow> {
 public:
  // The override keyword makes the compiler compare this long signature with the interface. If a
  // parameter type changes in one place only, the build fails instead of leaving an unrelated
  // overload behind. Swapped parameters of the same type still pass unnoticed.
  bool Insert(std::int32_t versionNo, std::int32_t objKey, std::int32_t indexKey, const std::wstring& indexName,
              const std::wstring& table, const std::wstring& schema, const std::wstring& description,
              const std::wstring& indexType, const std::wstring& partitionType, const std::wstring& keyType,
              const std::wstring& foreignFlag, const std::wstring& preDropFlag, const std::wstring& unique,
              const std::wstring& rebuildFreq, const std::wstring& active, const SQL_TIMESTAMP_STRUCT& rebuilt,
              const SQL_TIMESTAMP_STRUCT& created, const SQL_TIMESTAMP_STRUCT& updated, const std::wstring& tablespace,
              std::int32_t initialKb, std::int32_t nextKb, std::int32_t minExtents, std::int32_t maxExtents,
              std::int32_t pctIncrease, const std::wstring& status, std::int32_t columnCount, std::int32_t parallel,
              const std::wstring& doc1, const std::wstring& doc2, const std::wstring& doc3,
              const std::wstring& attributes, std::int32_t pctFree, const std::wstring& bufferPoolInd,
              const std::wstring& clusteredInd, const std::wstring& indexOptions, const std::wstring& indexPartition,
              const std::wstring& indexOrderBy, const std::wstring& where, std::int32_t pctFree2,
              std::int32_t minPctUsed) override;
  // The only lookup with a body in this class; the other three and the deletes are inherited from
  // the statement template.
  std::shared_ptr<IRowSet<IndexHeaderVTableRow>> GetByObjKey(std::int32_t objKey) override;
  // Takes the arguments of Insert with the first two exchanged: the object key leads because it
  // selects the rows, and the version follows as a value to write.
  bool UpdateByObjKey(std::int32_t objKey, std::int32_t versionNo, std::int32_t indexKey, const std::wstring& indexName,
                      const std::wstring& table, const std::wstring& schema, const std::wstring& description,
                      const std::wstring& indexType, const std::wstring& partitionType, const std::wstring& keyType,
                      const std::wstring& foreignFlag, const std::wstring& preDropFlag, const std::wstring& unique,
                      const std::wstring& rebuildFreq, const std::wstring& active, const SQL_TIMESTAMP_STRUCT& rebuilt,
                      const SQL_TIMESTAMP_STRUCT& created, const SQL_TIMESTAMP_STRUCT& updated,
                      const std::wstring& tablespace, std::int32_t initialKb, std::int32_t nextKb,
                      std::int32_t minExtents, std::int32_t maxExtents, std::int32_t pctIncrease,
                      const std::wstring& status, std::int32_t columnCount, std::int32_t parallel,
                      const std::wstring& doc1, const std::wstring& doc2, const std::wstring& doc3,
                      const std::wstring& attributes, std::int32_t pctFree, const std::wstring& bufferPoolInd,
                      const std::wstring& clusteredInd, const std::wstring& indexOptions,
                      const std::wstring& indexPartition, const std::wstring& indexOrderBy, const std::wstring& where,
                      std::int32_t pctFree2, std::int32_t minPctUsed) override;
  // Compared with Insert, the index key moves to the front, which leaves version and object key in
  // their usual order behind it.
  bool UpdateByIndexKey(std::int32_t indexKey, std::int32_t versionNo, std::int32_t objKey,
                        const std::wstring& indexName, const std::wstring& table, const std::wstring& schema,
                        const std::wstring& description, const std::wstring& indexType,
                        const std::wstring& partitionType, const std::wstring& keyType, const std::wstring& foreignFlag,
                        const std::wstring& preDropFlag, const std::wstring& unique, const std::wstring& rebuildFreq,
                        const std::wstring& active, const SQL_TIMESTAMP_STRUCT& rebuilt,
                        const SQL_TIMESTAMP_STRUCT& created, const SQL_TIMESTAMP_STRUCT& updated,
                        const std::wstring& tablespace, std::int32_t initialKb, std::int32_t nextKb,
                        std::int32_t minExtents, std::int32_t maxExtents, std::int32_t pctIncrease,
                        const std::wstring& status, std::int32_t columnCount, std::int32_t parallel,
                        const std::wstring& doc1, const std::wstring& doc2, const std::wstring& doc3,
                        const std::wstring& attributes, std::int32_t pctFree, const std::wstring& bufferPoolInd,
                        const std::wstring& clusteredInd, const std::wstring& indexOptions,
                        const std::wstring& indexPartition, const std::wstring& indexOrderBy, const std::wstring& where,
                        std::int32_t pctFree2, std::int32_t minPctUsed) override;
  // The leading string sets this signature apart from the two updates by integer key, so a key
  // passed in its place does not compile.
  bool UpdateByIndexName(
      const std::wstring& indexName, std::int32_t versionNo, std::int32_t objKey, std::int32_t indexKey,
      const std::wstring& table, const std::wstring& schema, const std::wstring& description,
      const std::wstring& indexType, const std::wstring& partitionType, const std::wstring& keyType,
      const std::wstring& foreignFlag, const std::wstring& preDropFlag, const std::wstring& unique,
      const std::wstring& rebuildFreq, const std::wstring& active, const SQL_TIMESTAMP_STRUCT& rebuilt,
      const SQL_TIMESTAMP_STRUCT& created, const SQL_TIMESTAMP_STRUCT& updated, const std::wstring& tablespace,
      std::int32_t initialKb, std::int32_t nextKb, std::int32_t minExtents, std::int32_t maxExtents,
      std::int32_t pctIncrease, const std::wstring& status, std::int32_t columnCount, std::int32_t parallel,
      const std::wstring& doc1, const std::wstring& doc2, const std::wstring& doc3, const std::wstring& attributes,
      std::int32_t pctFree, const std::wstring& bufferPoolInd, const std::wstring& clusteredInd,
      const std::wstring& indexOptions, const std::wstring& indexPartition, const std::wstring& indexOrderBy,
      const std::wstring& where, std::int32_t pctFree2, std::int32_t minPctUsed) override;
  // Has the same parameter types in the same order as UpdateByIndexName for its first four places,
  // but the fifth string here is the index name and there it is the table. Arguments written for
  // one method fit the other without a compile error.
  bool UpdateByKeyType(const std::wstring& keyType, std::int32_t versionNo, std::int32_t objKey, std::int32_t indexKey,
                       const std::wstring& indexName, const std::wstring& table, const std::wstring& schema,
                       const std::wstring& description, const std::wstring& indexType,
                       const std::wstring& partitionType, const std::wstring& foreignFlag,
                       const std::wstring& preDropFlag, const std::wstring& unique, const std::wstring& rebuildFreq,
                       const std::wstring& active, const SQL_TIMESTAMP_STRUCT& rebuilt,
                       const SQL_TIMESTAMP_STRUCT& created, const SQL_TIMESTAMP_STRUCT& updated,
                       const std::wstring& tablespace, std::int32_t initialKb, std::int32_t nextKb,
                       std::int32_t minExtents, std::int32_t maxExtents, std::int32_t pctIncrease,
                       const std::wstring& status, std::int32_t columnCount, std::int32_t parallel,
                       const std::wstring& doc1, const std::wstring& doc2, const std::wstring& doc3,
                       const std::wstring& attributes, std::int32_t pctFree, const std::wstring& bufferPoolInd,
                       const std::wstring& clusteredInd, const std::wstring& indexOptions,
                       const std::wstring& indexPartition, const std::wstring& indexOrderBy, const std::wstring& where,
                       std::int32_t pctFree2, std::int32_t minPctUsed) override;

 protected:
  using IndexHeaderStatements::IndexHeaderStatements;

  // None of the four flavours overrides this, so a change to the name affects every database at
  // once. The pointer refers to a string literal, which lives as long as the program, so nobody
  // has to free or copy it.
  const wchar_t* TableName() const override { return L"kv_index_header_v"; }
};

// Has no state or behaviour of its own and keeps the inherited fraction digits; it exists as a
// separate type so that the creation traits can name it. The inherited constructors keep the
// access they have in the base, whichever section the using line stands in.
class IndexHeaderVTableDb2 final : public IndexHeaderVTable {
 public:
  using IndexHeaderVTable::IndexHeaderVTable;
};

// Also differs from its siblings by type alone, so a rule for Oracle only would be added here as
// an override and not in the shared class.
class IndexHeaderVTableOracle final : public IndexHeaderVTable {
 public:
  using IndexHeaderVTable::IndexHeaderVTable;
};

// Uses the shared statements and the inherited precision unchanged, like the DB2 and Oracle
// classes.
class IndexHeaderVTableSqlServer final : public IndexHeaderVTable {
 public:
  using IndexHeaderVTable::IndexHeaderVTable;
};

// TIMESTAMP(6) columns take at most six fraction digits.
class IndexHeaderVTableTeradata final : public IndexHeaderVTable {
 public:
  using IndexHeaderVTable::IndexHeaderVTable;

 protected:
  // Insert and the updates call this through the base class, so this one override covers all their
  // timestamps. The fraction in SQL_TIMESTAMP_STRUCT counts billionths of a second: 123456789
  // needs nine digits to be written in full, while six digits reach only to microseconds.
  std::uint32_t FractionDigits() const override { return 6; }
};

// Holds types and no data of its own, for use as a compile-time description of this DAO. The
// arguments of FourFlavours are matched by position, and their order, SQL Server, DB2, Teradata,
// Oracle, is not the order in which the classes are declared above. Keep to it when editing, or a
// database could get another one's class.
struct IndexHeaderVTableCreation : DaoCreationDefaults {
  using Interface = IIndexHeaderVTable;
  using Classes = FourFlavours<IndexHeaderVTableSqlServer, IndexHeaderVTableDb2, IndexHeaderVTableTeradata,
                               IndexHeaderVTableOracle>;
};

}  // namespace Kelvarin::Dao
