/*
 * Looks up the key of the wizard set that belongs to one connection, with a single query over
 * kv_dbc_connect and kv_meta_wizard_set. The result -1 stands for "no key", so a caller cannot
 * tell an unknown connection from one without a set.
 */
#include "dao/Connections/DataTypeMappingByConnectionJoin.h"

namespace Kelvarin::Dao {

ColumnBindings DataTypeMappingByConnectionJoinRow::GetColumnBindings() {
  return {{L"dc_obj_key", &objKey, 1, 0},
          {L"dc_name", &name, 64, 0},
          {L"dc_type", &type, 1, 0},
          {L"dc_method", &method, 64, 0},
          {L"dc_database_id", &databaseId, 1024, 0},
          {L"dc_attributes", &attributes, 4000, 0},
          {L"dc_db_type_ind", &dbTypeInd, 1, 0},
          {L"mws_wizard_set_key", &wizardSetKey, 1, 0},
          {L"mws_name", &wizardSetName, 64, 0},
          {L"mws_description", &wizardSetDescription, 4000, 0}};
}

std::int32_t DataTypeMappingByConnectionJoin::GetWizardSetKey(std::int32_t connectionKey) {
  // The outer join keeps a connection whose dc_wizard_set_key matches no set. The key is read from
  // the set's side of the join, so it is then NULL and the result -1.
  auto rows = Query<DataTypeMappingByConnectionJoinRow>(
      L"SELECT " + SelectList<DataTypeMappingByConnectionJoinRow>() + L"\nFROM " + TableQualifier() +
      L"kv_dbc_connect\nLEFT OUTER JOIN " + TableQualifier() +
      L"kv_meta_wizard_set ON dc_wizard_set_key = mws_wizard_set_key\nWHERE dc_obj_key = " +
      std::to_wstring(connectionKey) + StatementTerminator());
  // Without a row the holders stay NULL, as for a connection without a rule set.
  const Rdbms::IntegerDataType& key = rows->Current().wizardSetKey;
  return key.IsNull() ? -1 : key.Value();
}

}  // namespace Kelvarin::Dao
