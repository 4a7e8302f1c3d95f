/*
 * Builds the column lists and row filters for writing and reading versioned index header rows, and
 * leaves the statements themselves to helpers of the base class. A write first turns its arguments
 * into literals with IndexHeaderLiterals, then VersionedColumns adds the version number, and the
 * result goes to InsertColumns or UpdateAllBut. The updates share that list and differ in the
 * column they name and the filter they pass. In the other direction, a row type supplies the
 * bindings that tie result columns to its fields. No method here keeps anything between calls.
 */
#include "dao/Indexes/IndexHeaderVTable.h"

namespace Kelvarin::Dao {

ColumnBindings IndexHeaderVTableRow::GetColumnBindings() {
  // The list is given the address of this object's own field, so the bindings are of use only
  // while this row stays alive and in place. Bindings taken from one row never fill a copy of it;
  // each row object has to be asked for its own.
  ColumnBindings bindings = {{L"ih_version_no", &ih_version_no, 1, 0}};
  // The version entry is already in the list when the remaining columns are appended, which keeps
  // it at the front. Appending first would put it last, out of step with the column order the row
  // type promises.
  AppendColumnBindings(bindings);
  return bindings;
}

// The parameters follow the column order, and long runs of them share one type, such as table,
// schema and description, or the five integers from initialKb to pctIncrease. The compiler accepts
// two swapped neighbours without a word, so check a call by position when a parameter is added or
// moved.
bool IndexHeaderVTable::Insert(
    std::int32_t versionNo, std::int32_t objKey, std::int32_t indexKey, const std::wstring& indexName,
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
    const std::wstring& where, std::int32_t pctFree2, std::int32_t minPctUsed) {
  // The version number travels apart from the literals because IndexHeaderLiterals takes only the
  // columns that follow it. FractionDigits() is virtual, so the flavour the object was created as
  // decides how many fraction digits the three timestamps get, and this one body serves all
  // flavours.
  return InsertColumns(VersionedColumns(
      L"ih_version_no", versionNo,
      IndexHeaderLiterals(FractionDigits(), objKey, indexKey, indexName, table, schema, description, indexType,
                          partitionType, keyType, foreignFlag, preDropFlag, unique, rebuildFreq, active, rebuilt,
                          created, updated, tablespace, initialKb, nextKb, minExtents, maxExtents, pctIncrease, status,
                          columnCount, parallel, doc1, doc2, doc3, attributes, pctFree, bufferPoolInd, clusteredInd,
                          indexOptions, indexPartition, indexOrderBy, where, pctFree2, minPctUsed)));
}

std::shared_ptr<IRowSet<IndexHeaderVTableRow>> IndexHeaderVTable::GetByObjKey(std::int32_t objKey) {
  // The filter is built from the object key alone. If object 42 is stored as versions 1, 2 and 3,
  // asking for 42 selects all three rows, and the caller tells them apart by ih_version_no.
  return Select(ObjKeyFilter(objKey));
}

// The version number is a value to write here and takes no part in choosing rows, although it
// stands right behind the selecting key.
bool IndexHeaderVTable::UpdateByObjKey(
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
    const std::wstring& where, std::int32_t pctFree2, std::int32_t minPctUsed) {
  // The column named first is the one the filter at the end selects on, so the two have to be
  // changed together. With versions 1, 2 and 3 of object 42 stored, a call with objKey 42 and
  // versionNo 5 matches all three rows and gives each of them version 5 along with the same
  // remaining values.
  return UpdateAllBut(
      L"ih_obj_key",
      VersionedColumns(
          L"ih_version_no", versionNo,
          IndexHeaderLiterals(FractionDigits(), objKey, indexKey, indexName, table, schema, description, indexType,
                              partitionType, keyType, foreignFlag, preDropFlag, unique, rebuildFreq, active, rebuilt,
                              created, updated, tablespace, initialKb, nextKb, minExtents, maxExtents, pctIncrease,
                              status, columnCount, parallel, doc1, doc2, doc3, attributes, pctFree, bufferPoolInd,
                              clusteredInd, indexOptions, indexPartition, indexOrderBy, where, pctFree2, minPctUsed)),
      ObjKeyFilter(objKey));
}

// Both keys are plain integers and their order is reversed from Insert: a call starting 7, 3, 42
// means index key 7, version 3 and object key 42.
bool IndexHeaderVTable::UpdateByIndexKey(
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
    const std::wstring& where, std::int32_t pctFree2, std::int32_t minPctUsed) {
  // IndexHeaderLiterals expects its arguments in column order, so objKey goes before indexKey
  // again here, whatever order the method took them in. The index key is used twice, once in the
  // list and once in the filter.
  return UpdateAllBut(
      L"ih_index_key",
      VersionedColumns(
          L"ih_version_no", versionNo,
          IndexHeaderLiterals(FractionDigits(), objKey, indexKey, indexName, table, schema, description, indexType,
                              partitionType, keyType, foreignFlag, preDropFlag, unique, rebuildFreq, active, rebuilt,
                              created, updated, tablespace, initialKb, nextKb, minExtents, maxExtents, pctIncrease,
                              status, columnCount, parallel, doc1, doc2, doc3, attributes, pctFree, bufferPoolInd,
                              clusteredInd, indexOptions, indexPartition, indexOrderBy, where, pctFree2, minPctUsed)),
      IndexKeyFilter(indexKey));
}

bool IndexHeaderVTable::UpdateByIndexName(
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
    const std::wstring& where, std::int32_t pctFree2, std::int32_t minPctUsed) {
  // The name that selects the rows also fills its usual place in the literal list, after the two
  // keys. Leaving it out would shift every later string by one position.
  return UpdateAllBut(
      L"ih_index_name",
      VersionedColumns(
          L"ih_version_no", versionNo,
          IndexHeaderLiterals(FractionDigits(), objKey, indexKey, indexName, table, schema, description, indexType,
                              partitionType, keyType, foreignFlag, preDropFlag, unique, rebuildFreq, active, rebuilt,
                              created, updated, tablespace, initialKb, nextKb, minExtents, maxExtents, pctIncrease,
                              status, columnCount, parallel, doc1, doc2, doc3, attributes, pctFree, bufferPoolInd,
                              clusteredInd, indexOptions, indexPartition, indexOrderBy, where, pctFree2, minPctUsed)),
      IndexNameFilter(indexName));
}

bool IndexHeaderVTable::UpdateByKeyType(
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
    const std::wstring& where, std::int32_t pctFree2, std::int32_t minPctUsed) {
  // The key type comes first in the signature but returns to its place between partitionType and
  // foreignFlag in the list. Nothing in the filter narrows the match to one index, so a single
  // call can give the rows of several indexes the same name, table and other values.
  return UpdateAllBut(
      L"ih_key_type",
      VersionedColumns(
          L"ih_version_no", versionNo,
          IndexHeaderLiterals(FractionDigits(), objKey, indexKey, indexName, table, schema, description, indexType,
                              partitionType, keyType, foreignFlag, preDropFlag, unique, rebuildFreq, active, rebuilt,
                              created, updated, tablespace, initialKb, nextKb, minExtents, maxExtents, pctIncrease,
                              status, columnCount, parallel, doc1, doc2, doc3, attributes, pctFree, bufferPoolInd,
                              clusteredInd, indexOptions, indexPartition, indexOrderBy, where, pctFree2, minPctUsed)),
      KeyTypeFilter(keyType));
}

}  // namespace Kelvarin::Dao
