#pragma once
// The one place where a data-access family joins the factory: include the family's header
// (which declares its interface, row, classes and creation recipe, DaoCreation.h) and add one
// line per class to the list below, in the factory interface's order; for example the line
//   PAIR(ScrLineTable, ScrLineTableCreation)
// gives the factory the pair CreateScrLineTable(statement) and CreateScrLineTable(lease).

#include "dao/StageTables/DisabledLoadTypeMappingsTable.h"
#include "dao/StageTables/ObjGenSpecTable.h"
#include "dao/StageTables/ScriptProcRunnerTable.h"
#include "dao/StageTables/StageColNames.h"
#include "dao/StageTables/StageColSourceTables.h"
#include "dao/StageTables/StageColTable.h"
#include "dao/StageTables/StageTabKeys.h"
#include "dao/StageTables/StageTabTable.h"
#include "dao/StageTables/TableAttributesTable.h"
#include "dao/StageTables/TableAttributesVTable.h"
#include "dao/StageTables/TableSpaceTable.h"
#include "dao/StageTables/ViewReplTable.h"
#include "dao/StageTables/ViewTabTable.h"

#define KV_DAO_CREATION_PAIRS(PAIR)                                              \
  PAIR(ScriptProcRunnerTable, ::Kelvarin::Dao::ScriptProcRunnerTableCreation)                 \
  PAIR(DisabledLoadTypeMappingsTable, ::Kelvarin::Dao::DisabledLoadTypeMappingsTableCreation) \
  PAIR(ObjGenSpecTable, ::Kelvarin::Dao::ObjGenSpecTableCreation)                             \
  PAIR(StageColTable, ::Kelvarin::Dao::StageColTableCreation)                                 \
  PAIR(StageTabTable, ::Kelvarin::Dao::StageTabTableCreation)                                 \
  PAIR(TableAttributesTable, ::Kelvarin::Dao::TableAttributesTableCreation)                   \
  PAIR(TableAttributesVTable, ::Kelvarin::Dao::TableAttributesVTableCreation)                 \
  PAIR(StageTabKeys, ::Kelvarin::Dao::StageTabKeysCreation)                                   \
  PAIR(StageColSourceTables, ::Kelvarin::Dao::StageColSourceTablesCreation)                   \
  PAIR(StageColNames, ::Kelvarin::Dao::StageColNamesCreation)                                 \
  PAIR(TableSpaceTable, ::Kelvarin::Dao::TableSpaceTableCreation)                             \
  PAIR(ViewReplTable, ::Kelvarin::Dao::ViewReplTableCreation)                                 \
  PAIR(ViewTabTable, ::Kelvarin::Dao::ViewTabTableCreation)
