#pragma once
// The one place where a data-access family joins the factory: include the family's header
// (which declares its interface, row, classes and creation recipe, DaoCreation.h) and add one
// line per class to the list below, in the factory interface's order; for example the line
//   PAIR(ScrLineTable, ScrLineTableCreation)
// gives the factory the pair CreateScrLineTable(statement) and CreateScrLineTable(lease).

#include "dao/ColumnRelationship/AllStageColumnRelationshipsJoin.h"
#include "dao/ColumnRelationship/ColumnRelationshipStageColJoin.h"
#include "dao/ColumnRelationship/ColumnRelationshipTable.h"
#include "dao/ColumnRelationship/DataVaultRelationshipJoin.h"
#include "dao/ColumnRelationship/StageColColumnRelationshipJoin.h"
#include "dao/Lineage/ArtificialKeyJoin.h"
#include "dao/Lineage/BasicColumnInfo.h"
#include "dao/Lineage/CollectAutoAddJoins.h"
#include "dao/Lineage/GetColumnsJoin.h"
#include "dao/Lineage/GetDerivedKeyAndColumn.h"
#include "dao/Lineage/GetExternalTableSources.h"
#include "dao/Lineage/GetSourceColumnJoin.h"
#include "dao/Lineage/GetSourceTableJoin.h"
#include "dao/Lineage/GetTableSources.h"
#include "dao/ObjectUsage/FindDeprecatedObjectUsageJoin.h"
#include "dao/ObjectUsage/GetConnectionDbTypeFromTargetKeyJoin.h"
#include "dao/ObjectUsage/GetExternalTargetsJoin.h"
#include "dao/ObjectUsage/GetScriptLineContainingObjectJoin.h"
#include "dao/ObjectUsage/ListJobsContainingObjectNameJoin.h"
#include "dao/ObjectUsage/ListLoadTablesLoadingFromDwJoin.h"
#include "dao/ObjectUsage/ListLoadTablesWithAConnectionJoin.h"
#include "dao/ObjectUsage/ListObjectsAndProjectsJoin.h"
#include "dao/ObjectUsage/ListOlapCubeMeasuresWithNameJoin.h"
#include "dao/ObjectUsage/ListOlapDimAttribSourcesWithNameJoin.h"
#include "dao/ObjectUsage/ListScriptsContainingObjectJoin.h"
#include "dao/ObjectUsage/ScriptWithScriptLanguageJoin.h"
#include "dao/ObjectUsage/ShortNameJoin.h"
#include "dao/ObjectUsage/TaskAndJobControlJoin.h"

#define KV_DAO_CREATION_PAIRS(PAIR)                                                                     \
  PAIR(BasicColumnInfo, ::Kelvarin::Dao::BasicColumnInfoCreation)                                       \
  PAIR(ColumnRelationshipTable, ::Kelvarin::Dao::ColumnRelationshipTableCreation)                       \
  PAIR(ListScriptsContainingObjectJoin, ::Kelvarin::Dao::ListScriptsContainingObjectJoinCreation)       \
  PAIR(GetScriptLineContainingObjectJoin, ::Kelvarin::Dao::GetScriptLineContainingObjectJoinCreation)   \
  PAIR(FindDeprecatedObjectUsageJoin, ::Kelvarin::Dao::FindDeprecatedObjectUsageJoinCreation)           \
  PAIR(AllStageColumnRelationshipsJoin, ::Kelvarin::Dao::AllStageColumnRelationshipsJoinCreation)       \
  PAIR(ColumnRelationshipStageColJoin, ::Kelvarin::Dao::ColumnRelationshipStageColJoinCreation)         \
  PAIR(DataVaultRelationshipJoin, ::Kelvarin::Dao::DataVaultRelationshipJoinCreation)                   \
  PAIR(StageColColumnRelationshipJoin, ::Kelvarin::Dao::StageColColumnRelationshipJoinCreation)         \
  PAIR(GetDerivedKeyAndColumn, ::Kelvarin::Dao::GetDerivedKeyAndColumnCreation)                         \
  PAIR(CollectAutoAddJoins, ::Kelvarin::Dao::CollectAutoAddJoinsCreation)                               \
  PAIR(ListLoadTablesLoadingFromDwJoin, ::Kelvarin::Dao::ListLoadTablesLoadingFromDwJoinCreation)       \
  PAIR(ArtificialKeyJoin, ::Kelvarin::Dao::ArtificialKeyJoinCreation)                                   \
  PAIR(ListOlapCubeMeasuresWithNameJoin, ::Kelvarin::Dao::ListOlapCubeMeasuresWithNameJoinCreation)     \
  PAIR(ListOlapDimAttribSourcesWithNameJoin, ::Kelvarin::Dao::ListOlapDimAttribSourcesWithNameJoinCreation) \
  PAIR(GetSourceColumnJoin, ::Kelvarin::Dao::GetSourceColumnJoinCreation)                               \
  PAIR(GetSourceTableJoin, ::Kelvarin::Dao::GetSourceTableJoinCreation)                                 \
  PAIR(GetColumnsJoin, ::Kelvarin::Dao::GetColumnsJoinCreation)                                         \
  PAIR(GetTableSources, ::Kelvarin::Dao::GetTableSourcesCreation)                                       \
  PAIR(GetExternalTableSources, ::Kelvarin::Dao::GetExternalTableSourcesCreation)                       \
  PAIR(ListObjectsAndProjectsJoin, ::Kelvarin::Dao::ListObjectsAndProjectsJoinCreation)                 \
  PAIR(ShortNameJoin, ::Kelvarin::Dao::ShortNameJoinCreation)                                           \
  PAIR(ListJobsContainingObjectNameJoin, ::Kelvarin::Dao::ListJobsContainingObjectNameJoinCreation)     \
  PAIR(TaskAndJobControlJoin, ::Kelvarin::Dao::TaskAndJobControlJoinCreation)                           \
  PAIR(ListLoadTablesWithAConnectionJoin, ::Kelvarin::Dao::ListLoadTablesWithAConnectionJoinCreation)   \
  PAIR(GetExternalTargetsJoin, ::Kelvarin::Dao::GetExternalTargetsJoinCreation)                         \
  PAIR(GetConnectionDbTypeFromTargetKeyJoin, ::Kelvarin::Dao::GetConnectionDbTypeFromTargetKeyJoinCreation) \
  PAIR(ScriptWithScriptLanguageJoin, ::Kelvarin::Dao::ScriptWithScriptLanguageJoinCreation)
