/*
 * Gives callers one interface to the index definitions and hides which database is behind it.
 * IIndexHeaderTable lists the operations, IndexHeaderTable implements those whose statements are
 * put together for this table, and the IndexHeaderStatements template below it supplies the
 * remaining reads and deletes. Four final classes add the time text that the short inserts need,
 * and IndexHeaderTableCreation ties them to the interface. Reads return row sets of
 * IndexHeaderTableRow. The order of parameters differs from method to method and neighbours often
 * share a type, so it has to be checked at each call.
 */
#pragma once
// The index definitions of objects (kv_index_header): one row per index, with the owning
// object's key, the index's own key (an index is an object of its own), names, type codes and
// flags, storage settings, free-text clauses that may refer to parameters, documentation texts
// and three timestamps. Every insert writes the keys it is given; no key is made or read back.
// The repository types differ only in how the short inserts write the current time and in the
// fraction digits of timestamps.
//
// Every write returns false when the statement reports that it matched no row.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/Indexes/IndexHeaderStatements.h"

namespace Kelvarin::Dao {

// Holds no fields of its own; they come from IndexHeaderColumns. A new column is therefore added
// there, together with its binding, and this type stays as it is.
struct IndexHeaderTableRow : IndexHeaderColumns {
  // Returns the list by value, built anew at each call, so a caller may change its copy without
  // affecting a later one.
  ColumnBindings GetColumnBindings();
};

// Purely abstract, so code that holds it does not depend on a flavour. A method added here needs a
// body in IndexHeaderTable or in the statements template; otherwise all four flavours become
// abstract and can no longer be created.
class IIndexHeaderTable {
 public:
  // Lets a flavour object be destroyed through a pointer to this interface. Without a virtual
  // destructor that would be undefined behaviour.
  virtual ~IIndexHeaderTable() = default;

  // 'Table Index', type 'C', an empty key type, no drop, never rebuilt; created now.
  virtual bool InsertTableIndex(std::int32_t objKey, std::int32_t indexKey, const std::wstring& indexName,
                                const std::wstring& table) = 0;
  // Every column, in column order.
  virtual bool Insert(std::int32_t objKey, std::int32_t indexKey, const std::wstring& indexName,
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
  // 'Primary Index', type and key type 'P'; otherwise as InsertTableIndex.
  virtual bool InsertPrimaryIndex(std::int32_t objKey, std::int32_t indexKey, const std::wstring& indexName,
                                  const std::wstring& table) = 0;
  // The names only; created now.
  virtual bool InsertNameAndTable(std::int32_t objKey, std::int32_t indexKey, const std::wstring& indexName,
                                  const std::wstring& table) = 0;
  // Returns the indexes of all objects together. For those of one object GetByObjKey is the better
  // choice, since the database then does the filtering.
  virtual std::shared_ptr<IRowSet<IndexHeaderTableRow>> GetAll() = 0;
  // With an index type, only the indexes of that type (compared without regard to case).
  virtual std::shared_ptr<IRowSet<IndexHeaderTableRow>> GetByObjKey(std::int32_t objKey,
                                                                    const std::optional<wchar_t>& indexType) = 0;
  // The index key identifies the index as an object in its own right; it is not a position within
  // the owning object. That is why the owner's key is not asked for.
  virtual std::shared_ptr<IRowSet<IndexHeaderTableRow>> GetByIndexKey(std::int32_t indexKey) = 0;
  // Takes neither schema nor object key, so indexes of the same name on different objects can come
  // back together. Read the whole row set rather than only its first row.
  virtual std::shared_ptr<IRowSet<IndexHeaderTableRow>> GetByIndexName(const std::wstring& indexName) = 0;
  // Looks at the key type, a different column from the index type that GetByObjKey filters on. A
  // row from InsertPrimaryIndex has P in both; one from InsertTableIndex has C as its index type
  // and an empty key type.
  virtual std::shared_ptr<IRowSet<IndexHeaderTableRow>> GetByKeyType(const std::wstring& keyType) = 0;
  // Indexes whose tablespace, schema, options, partitioning, ordering or filter text holds the
  // token $P<name>$, or holds the name and the word parameter.
  virtual std::shared_ptr<IRowSet<IndexHeaderTableRow>> GetIndexesUsingParameter(const std::wstring& parameterName) = 0;
  // Sets every column but the object key.
  virtual bool UpdateByObjKey(
      std::int32_t objKey, std::int32_t indexKey, const std::wstring& indexName, const std::wstring& table,
      const std::wstring& schema, const std::wstring& description, const std::wstring& indexType,
      const std::wstring& partitionType, const std::wstring& keyType, const std::wstring& foreignFlag,
      const std::wstring& preDropFlag, const std::wstring& unique, const std::wstring& rebuildFreq,
      const std::wstring& active, const SQL_TIMESTAMP_STRUCT& rebuilt, const SQL_TIMESTAMP_STRUCT& created,
      const SQL_TIMESTAMP_STRUCT& updated, const std::wstring& tablespace, std::int32_t initialKb, std::int32_t nextKb,
      std::int32_t minExtents, std::int32_t maxExtents, std::int32_t pctIncrease, const std::wstring& status,
      std::int32_t columnCount, std::int32_t parallel, const std::wstring& doc1, const std::wstring& doc2,
      const std::wstring& doc3, const std::wstring& attributes, std::int32_t pctFree, const std::wstring& bufferPoolInd,
      const std::wstring& clusteredInd, const std::wstring& indexOptions, const std::wstring& indexPartition,
      const std::wstring& indexOrderBy, const std::wstring& where, std::int32_t pctFree2, std::int32_t minPctUsed) = 0;
  // The updates by index key, index name and key type take an object key and leave it unchanged.
  virtual bool UpdateByIndexKey(
      std::int32_t indexKey, std::int32_t objKey, const std::wstring& indexName, const std::wstring& table,
      const std::wstring& schema, const std::wstring& description, const std::wstring& indexType,
      const std::wstring& partitionType, const std::wstring& keyType, const std::wstring& foreignFlag,
      const std::wstring& preDropFlag, const std::wstring& unique, const std::wstring& rebuildFreq,
      const std::wstring& active, const SQL_TIMESTAMP_STRUCT& rebuilt, const SQL_TIMESTAMP_STRUCT& created,
      const SQL_TIMESTAMP_STRUCT& updated, const std::wstring& tablespace, std::int32_t initialKb, std::int32_t nextKb,
      std::int32_t minExtents, std::int32_t maxExtents, std::int32_t pctIncrease, const std::wstring& status,
      std::int32_t columnCount, std::int32_t parallel, const std::wstring& doc1, const std::wstring& doc2,
      const std::wstring& doc3, const std::wstring& attributes, std::int32_t pctFree, const std::wstring& bufferPoolInd,
      const std::wstring& clusteredInd, const std::wstring& indexOptions, const std::wstring& indexPartition,
      const std::wstring& indexOrderBy, const std::wstring& where, std::int32_t pctFree2, std::int32_t minPctUsed) = 0;
  // Changes what defines an index and leaves its bookkeeping alone: there are no parameters for
  // the table, the status, the timestamps, the documentation texts or the attributes. Choose it
  // over UpdateByIndexKey when those values are not at hand, because that method overwrites them.
  virtual bool UpdateDefinitionByIndexKey(
      std::int32_t indexKey, const std::wstring& indexName, const std::wstring& schema, const std::wstring& description,
      const std::wstring& indexType, const std::wstring& partitionType, const std::wstring& keyType,
      const std::wstring& foreignFlag, const std::wstring& preDropFlag, const std::wstring& unique,
      const std::wstring& rebuildFreq, const std::wstring& active, const std::wstring& tablespace,
      std::int32_t initialKb, std::int32_t nextKb, std::int32_t minExtents, std::int32_t maxExtents,
      std::int32_t pctIncrease, std::int32_t columnCount, std::int32_t parallel, std::int32_t pctFree,
      const std::wstring& bufferPoolInd, const std::wstring& clusteredInd, const std::wstring& indexOptions,
      const std::wstring& indexPartition, const std::wstring& indexOrderBy, const std::wstring& where,
      std::int32_t pctFree2, std::int32_t minPctUsed) = 0;
  // Besides finding the row by name, this takes an index key as a value to be stored. Pass the key
  // the row already has, or the index ends up under another one.
  virtual bool UpdateByIndexName(
      const std::wstring& indexName, std::int32_t objKey, std::int32_t indexKey, const std::wstring& table,
      const std::wstring& schema, const std::wstring& description, const std::wstring& indexType,
      const std::wstring& partitionType, const std::wstring& keyType, const std::wstring& foreignFlag,
      const std::wstring& preDropFlag, const std::wstring& unique, const std::wstring& rebuildFreq,
      const std::wstring& active, const SQL_TIMESTAMP_STRUCT& rebuilt, const SQL_TIMESTAMP_STRUCT& created,
      const SQL_TIMESTAMP_STRUCT& updated, const std::wstring& tablespace, std::int32_t initialKb, std::int32_t nextKb,
      std::int32_t minExtents, std::int32_t maxExtents, std::int32_t pctIncrease, const std::wstring& status,
      std::int32_t columnCount, std::int32_t parallel, const std::wstring& doc1, const std::wstring& doc2,
      const std::wstring& doc3, const std::wstring& attributes, std::int32_t pctFree, const std::wstring& bufferPoolInd,
      const std::wstring& clusteredInd, const std::wstring& indexOptions, const std::wstring& indexPartition,
      const std::wstring& indexOrderBy, const std::wstring& where, std::int32_t pctFree2, std::int32_t minPctUsed) = 0;
  // Meant for a whole group of rows: key type is shared by many indexes, and one set of values is
  // written to all that match. For a single index use one of the updates that take its index key.
  virtual bool UpdateByKeyType(
      const std::wstring& keyType, std::int32_t objKey, std::int32_t indexKey, const std::wstring& indexName,
      const std::wstring& table, const std::wstring& schema, const std::wstring& description,
      const std::wstring& indexType, const std::wstring& partitionType, const std::wstring& foreignFlag,
      const std::wstring& preDropFlag, const std::wstring& unique, const std::wstring& rebuildFreq,
      const std::wstring& active, const SQL_TIMESTAMP_STRUCT& rebuilt, const SQL_TIMESTAMP_STRUCT& created,
      const SQL_TIMESTAMP_STRUCT& updated, const std::wstring& tablespace, std::int32_t initialKb, std::int32_t nextKb,
      std::int32_t minExtents, std::int32_t maxExtents, std::int32_t pctIncrease, const std::wstring& status,
      std::int32_t columnCount, std::int32_t parallel, const std::wstring& doc1, const std::wstring& doc2,
      const std::wstring& doc3, const std::wstring& attributes, std::int32_t pctFree, const std::wstring& bufferPoolInd,
      const std::wstring& clusteredInd, const std::wstring& indexOptions, const std::wstring& indexPartition,
      const std::wstring& indexOrderBy, const std::wstring& where, std::int32_t pctFree2, std::int32_t minPctUsed) = 0;
  // Both keys select the row and neither is changed. The parameters put the column count last,
  // after the clustered flag and the options, and those two are always overwritten, with empty
  // text if that is what is passed.
  virtual bool UpdateNameFlagsAndOptionsByObjKeyAndIndexKey(std::int32_t objKey, std::int32_t indexKey,
                                                            const std::wstring& indexName, const std::wstring& unique,
                                                            const std::wstring& active,
                                                            const std::wstring& clusteredInd,
                                                            const std::wstring& indexOptions,
                                                            std::int32_t columnCount) = 0;
  // For callers that know only the name, the unique and active flags and the column count. The
  // clustered flag and the options keep their stored values.
  virtual bool UpdateNameAndFlagsByObjKeyAndIndexKey(std::int32_t objKey, std::int32_t indexKey,
                                                     const std::wstring& indexName, const std::wstring& unique,
                                                     const std::wstring& active, std::int32_t columnCount) = 0;
  // Every value between quotes, numbers too.
  virtual bool UpdateIndexProperties(
      const std::wstring& indexName, const std::wstring& schema, const std::wstring& description,
      const std::wstring& tablespace, std::int32_t initialKb, std::int32_t nextKb, std::int32_t minExtents,
      std::int32_t maxExtents, std::int32_t parallel, std::int32_t pctIncrease, std::int32_t pctFree,
      std::int32_t columnCount, const std::wstring& indexType, const std::wstring& partitionType,
      const std::wstring& keyType, const std::wstring& foreignFlag, const std::wstring& preDropFlag,
      const std::wstring& unique, const std::wstring& rebuildFreq, const std::wstring& active,
      const std::wstring& clusteredInd, const std::wstring& bufferPoolInd, const std::wstring& indexOptions,
      const std::wstring& indexPartition, const std::wstring& indexOrderBy, std::int32_t pctFree2,
      std::int32_t minPctUsed, const std::wstring& where, std::int32_t indexKey) = 0;
  // Takes only the key that all indexes of an object share. For an object without indexes the
  // result is false, which then means that there was nothing to remove.
  virtual bool DeleteByObjKey(std::int32_t objKey) = 0;
  // The counterpart of GetByIndexKey, with the same single key, so a row can be read first and
  // then removed by the value used to find it.
  virtual bool DeleteByIndexKey(std::int32_t indexKey) = 0;
  // As with GetByIndexName, no schema or object narrows the choice. Where names may repeat,
  // deleting by key is the more exact way.
  virtual bool DeleteByIndexName(const std::wstring& indexName) = 0;
  // Reaches across objects: with P as the key type it takes in the rows that InsertPrimaryIndex
  // wrote, whichever object they belong to.
  virtual bool DeleteByKeyType(const std::wstring& keyType) = 0;
  // The one delete that asks for owner and index together. If the two do not belong to the same
  // row, nothing is removed and the result is false.
  virtual bool DeleteByObjKeyAndIndexKey(std::int32_t objKey, std::int32_t indexKey) = 0;
};

// The statements of every repository type; a flavour gives its time expressions.
class IndexHeaderTable : public IndexHeaderStatements<IIndexHeaderTable, IndexHeaderTableRow> {
 public:
  // Shares its statement with InsertPrimaryIndex through the private InsertShort, so a change to
  // the column list there affects both.
  bool InsertTableIndex(std::int32_t objKey, std::int32_t indexKey, const std::wstring& indexName,
                        const std::wstring& table) override;
  // Uses neither InsertShort nor TimeTriple; all values, times included, come from the arguments.
  // The order of the parameters here is the order in which the implementation hands them on as
  // literals.
  bool Insert(std::int32_t objKey, std::int32_t indexKey, const std::wstring& indexName, const std::wstring& table,
              const std::wstring& schema, const std::wstring& description, const std::wstring& indexType,
              const std::wstring& partitionType, const std::wstring& keyType, const std::wstring& foreignFlag,
              const std::wstring& preDropFlag, const std::wstring& unique, const std::wstring& rebuildFreq,
              const std::wstring& active, const SQL_TIMESTAMP_STRUCT& rebuilt, const SQL_TIMESTAMP_STRUCT& created,
              const SQL_TIMESTAMP_STRUCT& updated, const std::wstring& tablespace, std::int32_t initialKb,
              std::int32_t nextKb, std::int32_t minExtents, std::int32_t maxExtents, std::int32_t pctIncrease,
              const std::wstring& status, std::int32_t columnCount, std::int32_t parallel, const std::wstring& doc1,
              const std::wstring& doc2, const std::wstring& doc3, const std::wstring& attributes, std::int32_t pctFree,
              const std::wstring& bufferPoolInd, const std::wstring& clusteredInd, const std::wstring& indexOptions,
              const std::wstring& indexPartition, const std::wstring& indexOrderBy, const std::wstring& where,
              std::int32_t pctFree2, std::int32_t minPctUsed) override;
  // Has the same parameter list as InsertTableIndex. The kind of index is expressed only by which
  // of the two methods is called.
  bool InsertPrimaryIndex(std::int32_t objKey, std::int32_t indexKey, const std::wstring& indexName,
                          const std::wstring& table) override;
  // Writes seven columns where the other short inserts write seventeen. The later updates by key
  // can fill in what is missing.
  bool InsertNameAndTable(std::int32_t objKey, std::int32_t indexKey, const std::wstring& indexName,
                          const std::wstring& table) override;
  // The row set is returned as a shared pointer, so it lives for as long as some caller keeps a
  // copy of that pointer.
  std::shared_ptr<IRowSet<IndexHeaderTableRow>> GetAll() override;
  // Pass std::nullopt for all indexes of the object, or a character such as L'P' for one type. The
  // parameter holds a single character, so a longer type code cannot be searched for here.
  std::shared_ptr<IRowSet<IndexHeaderTableRow>> GetByObjKey(std::int32_t objKey,
                                                            const std::optional<wchar_t>& indexType) override;
  // Pass the bare parameter name: the $P in front and the $ behind it are added when the patterns
  // are built. For Owner the token looked for is $POwner$.
  std::shared_ptr<IRowSet<IndexHeaderTableRow>> GetIndexesUsingParameter(const std::wstring& parameterName) override;
  // One of four full updates that differ in their filter and in the column named as left out. All
  // four take values for all 39 columns, so a caller changing one field has to read the row first
  // and pass the others back unchanged.
  bool UpdateByObjKey(std::int32_t objKey, std::int32_t indexKey, const std::wstring& indexName,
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
  // The filter key leads the parameter list, as in the other full updates, so the index key stands
  // before the object key. Insert and UpdateByObjKey have them the other way round.
  bool UpdateByIndexKey(std::int32_t indexKey, std::int32_t objKey, const std::wstring& indexName,
                        const std::wstring& table, const std::wstring& schema, const std::wstring& description,
                        const std::wstring& indexType, const std::wstring& partitionType, const std::wstring& keyType,
                        const std::wstring& foreignFlag, const std::wstring& preDropFlag, const std::wstring& unique,
                        const std::wstring& rebuildFreq, const std::wstring& active,
                        const SQL_TIMESTAMP_STRUCT& rebuilt, const SQL_TIMESTAMP_STRUCT& created,
                        const SQL_TIMESTAMP_STRUCT& updated, const std::wstring& tablespace, std::int32_t initialKb,
                        std::int32_t nextKb, std::int32_t minExtents, std::int32_t maxExtents, std::int32_t pctIncrease,
                        const std::wstring& status, std::int32_t columnCount, std::int32_t parallel,
                        const std::wstring& doc1, const std::wstring& doc2, const std::wstring& doc3,
                        const std::wstring& attributes, std::int32_t pctFree, const std::wstring& bufferPoolInd,
                        const std::wstring& clusteredInd, const std::wstring& indexOptions,
                        const std::wstring& indexPartition, const std::wstring& indexOrderBy, const std::wstring& where,
                        std::int32_t pctFree2, std::int32_t minPctUsed) override;
  // Takes no object key and no timestamps, and so depends on neither FractionDigits nor
  // TimeTriple; its statement is built the same way for all four flavours.
  bool UpdateDefinitionByIndexKey(std::int32_t indexKey, const std::wstring& indexName, const std::wstring& schema,
                                  const std::wstring& description, const std::wstring& indexType,
                                  const std::wstring& partitionType, const std::wstring& keyType,
                                  const std::wstring& foreignFlag, const std::wstring& preDropFlag,
                                  const std::wstring& unique, const std::wstring& rebuildFreq,
                                  const std::wstring& active, const std::wstring& tablespace, std::int32_t initialKb,
                                  std::int32_t nextKb, std::int32_t minExtents, std::int32_t maxExtents,
                                  std::int32_t pctIncrease, std::int32_t columnCount, std::int32_t parallel,
                                  std::int32_t pctFree, const std::wstring& bufferPoolInd,
                                  const std::wstring& clusteredInd, const std::wstring& indexOptions,
                                  const std::wstring& indexPartition, const std::wstring& indexOrderBy,
                                  const std::wstring& where, std::int32_t pctFree2, std::int32_t minPctUsed) override;
  // Because the name leads the list, the two keys follow it in the order object key, index key,
  // unlike in UpdateByIndexKey.
  bool UpdateByIndexName(const std::wstring& indexName, std::int32_t objKey, std::int32_t indexKey,
                         const std::wstring& table, const std::wstring& schema, const std::wstring& description,
                         const std::wstring& indexType, const std::wstring& partitionType, const std::wstring& keyType,
                         const std::wstring& foreignFlag, const std::wstring& preDropFlag, const std::wstring& unique,
                         const std::wstring& rebuildFreq, const std::wstring& active,
                         const SQL_TIMESTAMP_STRUCT& rebuilt, const SQL_TIMESTAMP_STRUCT& created,
                         const SQL_TIMESTAMP_STRUCT& updated, const std::wstring& tablespace, std::int32_t initialKb,
                         std::int32_t nextKb, std::int32_t minExtents, std::int32_t maxExtents,
                         std::int32_t pctIncrease, const std::wstring& status, std::int32_t columnCount,
                         std::int32_t parallel, const std::wstring& doc1, const std::wstring& doc2,
                         const std::wstring& doc3, const std::wstring& attributes, std::int32_t pctFree,
                         const std::wstring& bufferPoolInd, const std::wstring& clusteredInd,
                         const std::wstring& indexOptions, const std::wstring& indexPartition,
                         const std::wstring& indexOrderBy, const std::wstring& where, std::int32_t pctFree2,
                         std::int32_t minPctUsed) override;
  // The key type leads here and is missing from its usual place between partition type and foreign
  // flag. An argument list copied from another full update therefore has to be rearranged; with so
  // many neighbouring texts, a slip still compiles.
  bool UpdateByKeyType(const std::wstring& keyType, std::int32_t objKey, std::int32_t indexKey,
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
  // Goes through UpdateShort, which supplies the filter on both keys; the method itself only lists
  // the columns and their values.
  bool UpdateNameFlagsAndOptionsByObjKeyAndIndexKey(std::int32_t objKey, std::int32_t indexKey,
                                                    const std::wstring& indexName, const std::wstring& unique,
                                                    const std::wstring& active, const std::wstring& clusteredInd,
                                                    const std::wstring& indexOptions,
                                                    std::int32_t columnCount) override;
  // Also built on UpdateShort, with four columns in place of six.
  bool UpdateNameAndFlagsByObjKeyAndIndexKey(std::int32_t objKey, std::int32_t indexKey, const std::wstring& indexName,
                                             const std::wstring& unique, const std::wstring& active,
                                             std::int32_t columnCount) override;
  // The index key is the last parameter, after the filter text of the index, and not the first as
  // in UpdateDefinitionByIndexKey. Parallel also stands before the percent increase here, and the
  // column count after the percent free, so the numbers of the two methods do not line up.
  bool UpdateIndexProperties(const std::wstring& indexName, const std::wstring& schema, const std::wstring& description,
                             const std::wstring& tablespace, std::int32_t initialKb, std::int32_t nextKb,
                             std::int32_t minExtents, std::int32_t maxExtents, std::int32_t parallel,
                             std::int32_t pctIncrease, std::int32_t pctFree, std::int32_t columnCount,
                             const std::wstring& indexType, const std::wstring& partitionType,
                             const std::wstring& keyType, const std::wstring& foreignFlag,
                             const std::wstring& preDropFlag, const std::wstring& unique,
                             const std::wstring& rebuildFreq, const std::wstring& active,
                             const std::wstring& clusteredInd, const std::wstring& bufferPoolInd,
                             const std::wstring& indexOptions, const std::wstring& indexPartition,
                             const std::wstring& indexOrderBy, std::int32_t pctFree2, std::int32_t minPctUsed,
                             const std::wstring& where, std::int32_t indexKey) override;
  // Implemented here rather than in the statements template because its filter joins two keys; it
  // uses the same filter text as the short updates.
  bool DeleteByObjKeyAndIndexKey(std::int32_t objKey, std::int32_t indexKey) override;

 protected:
  using IndexHeaderStatements::IndexHeaderStatements;

  // Tells the shared statements which table to work on. The short inserts do not ask for it but
  // spell the name out in their own text, so a renamed table has to be changed in both places.
  const wchar_t* TableName() const override { return L"kv_index_header"; }
  // The last three values of a short insert, ih_rebuilt, ih_created (now) and ih_updated, and
  // the closing parenthesis.
  virtual const wchar_t* TimeTriple() const = 0;

 private:
  // Private, since fixedValues goes into the statement unquoted and must line up with the column
  // list. Only the two inserts with built-in constants call it.
  bool InsertShort(std::int32_t objKey, std::int32_t indexKey, const std::wstring& indexName, const std::wstring& table,
                   const wchar_t* fixedValues);
  // Sets the columns, without the layout blanks, on the row of the object and index keys.
  bool UpdateShort(const ColumnLiterals& columns, std::int32_t objKey, std::int32_t indexKey);
};

// One of the leaf classes that hold no state or statements of their own. The inherited
// constructors mean that it is created with the same arguments as the base.
class IndexHeaderTableDb2 final : public IndexHeaderTable {
 public:
  using IndexHeaderTable::IndexHeaderTable;

 protected:
  // The returned text is a string literal, so the pointer stays valid for the whole run and must
  // not be freed. The same holds for the other flavours.
  const wchar_t* TimeTriple() const override;
};

// Overrides only the time text. FractionDigits is left at the inherited value, so the timestamps
// of a full insert or update follow the base class's precision.
class IndexHeaderTableOracle final : public IndexHeaderTable {
 public:
  using IndexHeaderTable::IndexHeaderTable;

 protected:
  // Has to yield three values and the closing parenthesis; with one too few or too many, the short
  // inserts of this flavour would fail in the database.
  const wchar_t* TimeTriple() const override;
};

// Marked final like its siblings. A further database gets its own class derived from
// IndexHeaderTable rather than from one of these.
class IndexHeaderTableSqlServer final : public IndexHeaderTable {
 public:
  using IndexHeaderTable::IndexHeaderTable;

 protected:
  // The current time is an expression that the database evaluates when the insert runs, so
  // ih_created follows the server's clock and not that of the client.
  const wchar_t* TimeTriple() const override;
};

// TIMESTAMP(6) columns take at most six fraction digits.
class IndexHeaderTableTeradata final : public IndexHeaderTable {
 public:
  using IndexHeaderTable::IndexHeaderTable;

 protected:
  // Serves the short inserts only. The timestamps that callers pass to Insert and to the full
  // updates are shaped by FractionDigits instead.
  const wchar_t* TimeTriple() const override;
  // The fraction in SQL_TIMESTAMP_STRUCT counts billionths of a second and so can need nine
  // digits; six leave microseconds. The value goes into IndexHeaderLiterals as its first argument,
  // for the insert and the full updates alike.
  std::uint32_t FractionDigits() const override { return 6; }
};

// Links the interface to its four implementations at compile time, with the rest taken from
// DaoCreationDefaults. Template arguments are matched by position, so the order SQL Server, Db2,
// Teradata, Oracle must stay the one that FourFlavours expects; a swap would pair a database with
// another one's time expressions.
struct IndexHeaderTableCreation : DaoCreationDefaults {
  using Interface = IIndexHeaderTable;
  using Classes =
      FourFlavours<IndexHeaderTableSqlServer, IndexHeaderTableDb2, IndexHeaderTableTeradata, IndexHeaderTableOracle>;
};

}  // namespace Kelvarin::Dao
