#pragma once
// The one place where a data-access family joins the factory: include the family's header
// (which declares its interface, row, classes and creation recipe, DaoCreation.h) and add one
// line per class to the list below, in the factory interface's order; for example the line
//   PAIR(ScrLineTable, ScrLineTableCreation)
// gives the factory the pair CreateScrLineTable(statement) and CreateScrLineTable(lease).

#include "dao/Procedures/ProHeaderTable.h"
#include "dao/Procedures/ProLineTable.h"
#include "dao/Scripts/ScrHeaderTable.h"
#include "dao/Scripts/ScrLineTable.h"
#include "dao/Scripts/ScriptLanguageTable.h"
#include "dao/WorkTables/WrkAuditLogTable.h"
#include "dao/WorkTables/WrkDependencyTable.h"
#include "dao/WorkTables/WrkJobCtrlTable.h"
#include "dao/WorkTables/WrkJobDependencyTable.h"
#include "dao/WorkTables/WrkJobRunTable.h"
#include "dao/WorkTables/WrkJobThreadTable.h"
#include "dao/WorkTables/WrkMonJobTable.h"
#include "dao/WorkTables/WrkTaskCtrlTable.h"

#define KV_DAO_CREATION_PAIRS(PAIR)                              \
  PAIR(WrkAuditLogTable, WrkAuditLogTableCreation)               \
  PAIR(WrkDependencyTable, WrkDependencyTableCreation)           \
  PAIR(WrkJobDependencyTable, WrkJobDependencyTableCreation)     \
  PAIR(WrkErrorLogTable, WrkErrorLogTableCreation)               \
  PAIR(WrkJobCtrlTable, WrkJobCtrlTableCreation)                 \
  PAIR(WrkTaskCtrlTable, WrkTaskCtrlTableCreation)               \
  PAIR(WrkMonJobTable, WrkMonJobTableCreation)                   \
  PAIR(ProHeaderTable, ProHeaderTableCreation)                   \
  PAIR(ProLineTable, ProLineTableCreation)                       \
  PAIR(ScrHeaderTable, ScrHeaderTableCreation)                   \
  PAIR(ScrLineTable, ScrLineTableCreation)                       \
  PAIR(WrkJobThreadTable, WrkJobThreadTableCreation)             \
  PAIR(WrkJobRunTable, WrkJobRunTableCreation)                   \
  PAIR(ScriptLanguageTable, ScriptLanguageTableCreation)         \
  PAIR(ScriptLanguageUsageJoin, ScriptLanguageUsageJoinCreation) \
  PAIR(WrkTaskScrLineTable, WrkTaskScrLineTableCreation)
