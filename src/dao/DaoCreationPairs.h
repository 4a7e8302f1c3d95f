/*
 * Holds the factory's list of data-access classes as a macro that takes another macro, PAIR, and
 * applies it to a class name and its creation recipe, entry by entry. The list makes no code until
 * it is expanded, so one list can drive declarations and definitions alike and keep them in step.
 * The includes bring in the recipes, whose Interface and Classes CreateDao reads at compile time
 * to fix the return type and to choose the class by repository type. A header may serve several
 * entries: WrkErrorLogTable, for one, has no header of its own name here.
 */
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
#include "dao/Connections/DataTypeMappingByConnectionJoin.h"
#include "dao/Connections/DatabaseTypeAttributesTable.h"
#include "dao/Connections/DbcConnectTable.h"
#include "dao/Connections/DbcTargetTable.h"
#include "dao/Connections/EngineEditionTableSqlServer.h"
#include "dao/Connections/LandingTableConnectionInfoJoin.h"
#include "dao/ExtendedProperties/AllExtendedPropertyScopesJoin.h"
#include "dao/ExtendedProperties/ExtPropDefScopeJoin.h"
#include "dao/ExtendedProperties/ExtPropDefScopeTable.h"
#include "dao/ExtendedProperties/ExtPropDefTable.h"
#include "dao/ExtendedProperties/ExtPropScopeTable.h"
#include "dao/ExtendedProperties/ExtPropValueJoin.h"
#include "dao/ExtendedProperties/ExtPropValueTable.h"
#include "dao/ExtendedProperties/ListDefinedExtendedPropertiesJoin.h"
#include "dao/ExtendedProperties/OrphanExtPropDefScopesJoin.h"
#include "dao/Hierarchies/HieHeaderTable.h"
#include "dao/Hierarchies/HieLinkTable.h"
#include "dao/Indexes/IndexColTable.h"
#include "dao/Indexes/IndexColVTable.h"
#include "dao/Indexes/IndexHeaderTable.h"
#include "dao/Indexes/IndexHeaderVTable.h"
#include "dao/Joins/JoinColTable.h"
#include "dao/Joins/JoinTabTable.h"
#include "dao/Joins/TableJoinsTable.h"
#include "dao/Lineage/ArtificialKeyJoin.h"
#include "dao/Lineage/BasicColumnInfo.h"
#include "dao/Lineage/CollectAutoAddJoins.h"
#include "dao/Lineage/GetColumnsJoin.h"
#include "dao/Lineage/GetDerivedKeyAndColumn.h"
#include "dao/Lineage/GetExternalTableSources.h"
#include "dao/Lineage/GetSourceColumnJoin.h"
#include "dao/Lineage/GetSourceTableJoin.h"
#include "dao/Lineage/GetTableSources.h"
#include "dao/MetaTables/LoadTabTable.h"
#include "dao/MetaTables/MetaAdminTable.h"
#include "dao/MetaTables/MetaDbFunctionsTable.h"
#include "dao/MetaTables/MetaNamesTable.h"
#include "dao/MetaTables/MetaTabCols.h"
#include "dao/MetaTables/MetaTable.h"
#include "dao/MetaTables/MetaTablesTable.h"
#include "dao/MetaTables/SysColumnsTable.h"
#include "dao/MetaTables/VersionSequenceTable.h"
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
#include "dao/Objects/ApplicationObjectTable.h"
#include "dao/Objects/ColumnAttributesTable.h"
#include "dao/Objects/ObjCheckoutTable.h"
#include "dao/Objects/ObjColumnsTable.h"
#include "dao/Objects/ObjGroupTable.h"
#include "dao/Objects/ObjIndexColTable.h"
#include "dao/Objects/ObjObjectTable.h"
#include "dao/Objects/ObjProMapTable.h"
#include "dao/Objects/ObjProjectTable.h"
#include "dao/Objects/ObjTableTable.h"
#include "dao/Objects/ObjTypeTable.h"
#include "dao/Objects/ObjVersionsTable.h"
#include "dao/Objects/ObjectAttributesTable.h"
#include "dao/Objects/ProGroMapTable.h"
#include "dao/Olap/CubeDimTable.h"
#include "dao/Olap/CubeHieTable.h"
#include "dao/Olap/CubeTabTable.h"
#include "dao/Olap/OlapCubeActTable.h"
#include "dao/Olap/OlapCubeDimTable.h"
#include "dao/Olap/OlapDbTable.h"
#include "dao/Olap/OlapDimAttTable.h"
#include "dao/Olap/OlapDimHieTable.h"
#include "dao/Olap/OlapMgpMeaTable.h"
#include "dao/Olap/OlapMgpTable.h"
#include "dao/Procedures/ProHeaderTable.h"
#include "dao/Procedures/ProLineTable.h"
#include "dao/Scripts/ScrHeaderTable.h"
#include "dao/Scripts/ScrLineTable.h"
#include "dao/Scripts/ScriptLanguageTable.h"
#include "dao/Settings/AppTable.h"
#include "dao/Settings/DwParameterTable.h"
#include "dao/Settings/MetaDocTable.h"
#include "dao/Settings/OrvCliAuditLogTable.h"
#include "dao/Settings/UIConfigurationsTable.h"
#include "dao/Settings/UserAdmTable.h"
#include "dao/Settings/UserLoginTable.h"
#include "dao/SourceMapping/InsertImportedSourceMappingsJoin.h"
#include "dao/SourceMapping/SourceMappingAttTable.h"
#include "dao/SourceMapping/SourceMappingColTable.h"
#include "dao/SourceMapping/SourceMappingEntityJoin.h"
#include "dao/SourceMapping/SourceMappingListJoin.h"
#include "dao/SourceMapping/SourceMappingParentColTable.h"
#include "dao/SourceMapping/SourceMappingParentJoin.h"
#include "dao/SourceMapping/SourceMappingParentTabTable.h"
#include "dao/SourceMapping/SourceMappingProceduresJoin.h"
#include "dao/SourceMapping/SourceMappingSourceCol.h"
#include "dao/SourceMapping/SourceMappingTabTable.h"
#include "dao/SourceMapping/SourceMappingTabVTable.h"
#include "dao/SourceMapping/SourceMappingWithParentColJoin.h"
#include "dao/SourceMapping/SourceMappingXatTable.h"
#include "dao/SourceMapping/TasksForObjectAndSourceMappingsJoin.h"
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
#include "dao/Templates/DbcDefaultTemplateTable.h"
#include "dao/Templates/IsTemplateLockedForEditJoin.h"
#include "dao/Templates/ObjTemLinkTable.h"
#include "dao/Templates/TemHeaderTable.h"
#include "dao/Templates/TemLineTable.h"
#include "dao/TypeMapping/MetaWizardNameTable.h"
#include "dao/TypeMapping/MetaWizardSetTable.h"
#include "dao/TypeMapping/MetaWizardTypeTable.h"
#include "dao/WorkTables/WrkAuditLogTable.h"
#include "dao/WorkTables/WrkDependencyTable.h"
#include "dao/WorkTables/WrkJobCtrlTable.h"
#include "dao/WorkTables/WrkJobDependencyTable.h"
#include "dao/WorkTables/WrkJobRunTable.h"
#include "dao/WorkTables/WrkJobThreadTable.h"
#include "dao/WorkTables/WrkMonJobTable.h"
#include "dao/WorkTables/WrkTaskCtrlTable.h"

// Entries stand side by side without separators, so PAIR must supply its own semicolons or braces.
// Every line but the last ends in a backslash; a // comment inside the list would swallow the
// entries after it, because lines are joined before comments are removed. A misspelt recipe fails
// only where the list is expanded, and a name listed twice would declare the same functions twice.
// For example, DbcTargetTable brings DbcTargetTableCreation, whose FourFlavours gives
// DbcTargetTableDb2 for repository type 3 and refuses type 6, while EngineEditionTableSqlServer is
// refused for every type but 2.
#define KV_DAO_CREATION_PAIRS(PAIR)                                                        \
  PAIR(BasicColumnInfo, BasicColumnInfoCreation)                                           \
  PAIR(ScriptProcRunnerTable, ScriptProcRunnerTableCreation)                               \
  PAIR(ApplicationObjectTable, ApplicationObjectTableCreation)                             \
  PAIR(DisabledLoadTypeMappingsTable, DisabledLoadTypeMappingsTableCreation)               \
  PAIR(ColumnRelationshipTable, ColumnRelationshipTableCreation)                           \
  PAIR(DbcConnectTable, DbcConnectTableCreation)                                           \
  PAIR(DbcDefaultTemplateTable, DbcDefaultTemplateTableCreation) \
  PAIR(DatabaseTypeAttributesTable, DatabaseTypeAttributesTableCreation)                   \
  PAIR(MetaWizardNameTable, MetaWizardNameTableCreation)                                   \
  PAIR(MetaWizardSetTable, MetaWizardSetTableCreation)                                     \
  PAIR(MetaWizardTypeTable, MetaWizardTypeTableCreation)                                   \
  PAIR(ExtPropDefTable, ExtPropDefTableCreation)                                           \
  PAIR(ExtPropDefScopeJoin, ExtPropDefScopeJoinCreation)                                   \
  PAIR(ExtPropDefScopeTable, ExtPropDefScopeTableCreation)                                 \
  PAIR(ExtPropScopeTable, ExtPropScopeTableCreation)                                       \
  PAIR(ExtPropValueJoin, ExtPropValueJoinCreation)                                         \
  PAIR(ListScriptsContainingObjectJoin, ListScriptsContainingObjectJoinCreation)           \
  PAIR(GetScriptLineContainingObjectJoin, GetScriptLineContainingObjectJoinCreation)       \
  PAIR(FindDeprecatedObjectUsageJoin, FindDeprecatedObjectUsageJoinCreation)               \
  PAIR(ExtPropValueTable, ExtPropValueTableCreation)                                       \
  PAIR(IndexColTable, IndexColTableCreation)                                               \
  PAIR(IndexColVTable, IndexColVTableCreation)                                             \
  PAIR(IndexHeaderTable, IndexHeaderTableCreation)                                         \
  PAIR(MetaAdminTable, MetaAdminTableCreation)                                             \
  PAIR(MetaNamesTable, MetaNamesTableCreation)                                             \
  PAIR(MetaTablesTable, MetaTablesTableCreation)                                           \
  PAIR(MetaTable, MetaTableCreation)                                                       \
  PAIR(MetaDbFunctionsTable, MetaDbFunctionsTableCreation)                                 \
  PAIR(IndexHeaderVTable, IndexHeaderVTableCreation)                                       \
  PAIR(AllExtendedPropertyScopesJoin, AllExtendedPropertyScopesJoinCreation)               \
  PAIR(ListDefinedExtendedPropertiesJoin, ListDefinedExtendedPropertiesJoinCreation)       \
  PAIR(AllStageColumnRelationshipsJoin, AllStageColumnRelationshipsJoinCreation)           \
  PAIR(ColumnRelationshipStageColJoin, ColumnRelationshipStageColJoinCreation)             \
  PAIR(DataTypeMappingByConnectionJoin, DataTypeMappingByConnectionJoinCreation)           \
  PAIR(DataVaultRelationshipJoin, DataVaultRelationshipJoinCreation)                       \
  PAIR(StageColColumnRelationshipJoin, StageColColumnRelationshipJoinCreation)             \
  PAIR(OrphanExtPropDefScopesJoin, OrphanExtPropDefScopesJoinCreation)                     \
  PAIR(LoadTabTable, LoadTabTableCreation)                                                 \
  PAIR(ObjObjectTable, ObjObjectTableCreation)                                             \
  PAIR(ObjTypeTable, ObjTypeTableCreation)                                                 \
  PAIR(ObjProMapTable, ObjProMapTableCreation)                                             \
  PAIR(ObjColumnsTable, ObjColumnsTableCreation)                                           \
  PAIR(ObjTableTable, ObjTableTableCreation)                                               \
  PAIR(ObjTableTemLinkTable, ObjTableTemLinkTableCreation) \
  PAIR(ObjSourceMappingTemLinkTable, ObjSourceMappingTemLinkTableCreation) \
  PAIR(ObjGenSpecTable, ObjGenSpecTableCreation)                                           \
  PAIR(ObjCheckoutTable, ObjCheckoutTableCreation)                                         \
  PAIR(ObjVersionsTable, ObjVersionsTableCreation)                                         \
  PAIR(WrkAuditLogTable, WrkAuditLogTableCreation)                                         \
  PAIR(WrkDependencyTable, WrkDependencyTableCreation)                                     \
  PAIR(WrkJobDependencyTable, WrkJobDependencyTableCreation)                               \
  PAIR(WrkErrorLogTable, WrkErrorLogTableCreation)                                         \
  PAIR(WrkJobCtrlTable, WrkJobCtrlTableCreation)                                           \
  PAIR(WrkTaskCtrlTable, WrkTaskCtrlTableCreation)                                         \
  PAIR(WrkMonJobTable, WrkMonJobTableCreation)                                             \
  PAIR(StageColTable, StageColTableCreation)                                               \
  PAIR(StageTabTable, StageTabTableCreation)                                               \
  PAIR(TableAttributesTable, TableAttributesTableCreation)                                 \
  PAIR(TableAttributesVTable, TableAttributesVTableCreation)                               \
  PAIR(ObjectAttributesTable, ObjectAttributesTableCreation)                               \
  PAIR(ColumnAttributesTable, ColumnAttributesTableCreation)                               \
  PAIR(ObjectAttributesVTable, ObjectAttributesVTableCreation)                             \
  PAIR(LandingTableConnectionInfoJoin, LandingTableConnectionInfoJoinCreation)             \
  PAIR(TemHeaderTable, TemHeaderTableCreation) \
  PAIR(TemLineTable, TemLineTableCreation) \
  PAIR(IsTemplateLockedForEditJoin, IsTemplateLockedForEditJoinCreation) \
  PAIR(JoinColTable, JoinColTableCreation)                                                 \
  PAIR(JoinTabTable, JoinTabTableCreation)                                                 \
  PAIR(ProHeaderTable, ProHeaderTableCreation)                                             \
  PAIR(GetDerivedKeyAndColumn, GetDerivedKeyAndColumnCreation)                             \
  PAIR(CollectAutoAddJoins, CollectAutoAddJoinsCreation)                                   \
  PAIR(MetaTabCols, MetaTabColsCreation)                                                   \
  PAIR(ProLineTable, ProLineTableCreation)                                                 \
  PAIR(ScrHeaderTable, ScrHeaderTableCreation)                                             \
  PAIR(ScrLineTable, ScrLineTableCreation)                                                 \
  PAIR(WrkJobThreadTable, WrkJobThreadTableCreation)                                       \
  PAIR(WrkJobRunTable, WrkJobRunTableCreation)                                             \
  PAIR(DbcTargetTable, DbcTargetTableCreation)                                             \
  PAIR(ListLoadTablesLoadingFromDwJoin, ListLoadTablesLoadingFromDwJoinCreation)           \
  PAIR(ArtificialKeyJoin, ArtificialKeyJoinCreation)                                       \
  PAIR(ListOlapCubeMeasuresWithNameJoin, ListOlapCubeMeasuresWithNameJoinCreation)         \
  PAIR(ListOlapDimAttribSourcesWithNameJoin, ListOlapDimAttribSourcesWithNameJoinCreation) \
  PAIR(GetSourceColumnJoin, GetSourceColumnJoinCreation)                                   \
  PAIR(GetSourceTableJoin, GetSourceTableJoinCreation)                                     \
  PAIR(StageTabKeys, StageTabKeysCreation)                                                 \
  PAIR(GetColumnsJoin, GetColumnsJoinCreation)                                             \
  PAIR(StageColSourceTables, StageColSourceTablesCreation)                                 \
  PAIR(StageColNames, StageColNamesCreation)                                               \
  PAIR(ObjGroupTable, ObjGroupTableCreation)                                               \
  PAIR(OlapDimAttTable, OlapDimAttTableCreation)                                           \
  PAIR(OlapMgpMeaTable, OlapMgpMeaTableCreation)                                           \
  PAIR(OlapDbTable, OlapDbTableCreation)                                                   \
  PAIR(CubeDbTable, CubeDbTableCreation)                                                   \
  PAIR(CubeHieTable, CubeHieTableCreation)                                                 \
  PAIR(CubeDimTable, CubeDimTableCreation)                                                 \
  PAIR(CubeTabTable, CubeTabTableCreation)                                                 \
  PAIR(OlapDimHieTable, OlapDimHieTableCreation)                                           \
  PAIR(OlapMgpTable, OlapMgpTableCreation)                                                 \
  PAIR(OlapCubeActTable, OlapCubeActTableCreation)                                         \
  PAIR(OlapCubeDimTable, OlapCubeDimTableCreation)                                         \
  PAIR(GetTableSources, GetTableSourcesCreation)                                           \
  PAIR(GetExternalTableSources, GetExternalTableSourcesCreation)                           \
  PAIR(OrvCliAuditLogTable, OrvCliAuditLogTableCreation)                                   \
  PAIR(ObjProjectTable, ObjProjectTableCreation)                                           \
  PAIR(ProGroMapTable, ProGroMapTableCreation)                                             \
  PAIR(ListObjectsAndProjectsJoin, ListObjectsAndProjectsJoinCreation)                     \
  PAIR(DwParameterTable, DwParameterTableCreation)                                         \
  PAIR(ShortNameJoin, ShortNameJoinCreation)                                               \
  PAIR(ListJobsContainingObjectNameJoin, ListJobsContainingObjectNameJoinCreation)         \
  PAIR(UserAdmTable, UserAdmTableCreation)                                                 \
  PAIR(UserLoginTable, UserLoginTableCreation)                                             \
  PAIR(AppTable, AppTableCreation)                                                         \
  PAIR(TaskAndJobControlJoin, TaskAndJobControlJoinCreation)                               \
  PAIR(ObjIndexColTable, ObjIndexColTableCreation)                                         \
  PAIR(HieHeaderTable, HieHeaderTableCreation)                                             \
  PAIR(HieLinkTable, HieLinkTableCreation)                                                 \
  PAIR(TableJoinsTable, TableJoinsTableCreation)                                           \
  PAIR(ListLoadTablesWithAConnectionJoin, ListLoadTablesWithAConnectionJoinCreation)       \
  PAIR(VersionSequenceTable, VersionSequenceTableCreation)                                 \
  PAIR(SysColumnsTable, SysColumnsTableCreation)                                           \
  PAIR(EngineEditionTableSqlServer, EngineEditionTableSqlServerCreation)                   \
  PAIR(TableSpaceTable, TableSpaceTableCreation)                                           \
  PAIR(GetExternalTargetsJoin, GetExternalTargetsJoinCreation)                             \
  PAIR(ViewReplTable, ViewReplTableCreation)                                               \
  PAIR(ViewTabTable, ViewTabTableCreation)                                                 \
  PAIR(MetaDocTable, MetaDocTableCreation)                                                 \
  PAIR(GetConnectionDbTypeFromTargetKeyJoin, GetConnectionDbTypeFromTargetKeyJoinCreation) \
  PAIR(ScriptLanguageTable, ScriptLanguageTableCreation)                                   \
  PAIR(ScriptLanguageUsageJoin, ScriptLanguageUsageJoinCreation)                           \
  PAIR(WrkTaskScrLineTable, WrkTaskScrLineTableCreation)                                   \
  PAIR(ScriptWithScriptLanguageJoin, ScriptWithScriptLanguageJoinCreation)                 \
  PAIR(UIConfigurationsTable, UIConfigurationsTableCreation)                               \
  PAIR(SourceMappingTabTable, SourceMappingTabTableCreation)                               \
  PAIR(SourceMappingColTable, SourceMappingColTableCreation)                               \
  PAIR(SourceMappingAttTable, SourceMappingAttTableCreation)                               \
  PAIR(SourceMappingXatTable, SourceMappingXatTableCreation)                               \
  PAIR(SourceMappingColVTable, SourceMappingColVTableCreation)                             \
  PAIR(SourceMappingTabVTable, SourceMappingTabVTableCreation)                             \
  PAIR(SourceMappingAttVTable, SourceMappingAttVTableCreation)                             \
  PAIR(SourceMappingXatVTable, SourceMappingXatVTableCreation)                             \
  PAIR(SourceMappingParentColTable, SourceMappingParentColTableCreation)                   \
  PAIR(SourceMappingParentTabTable, SourceMappingParentTabTableCreation)                   \
  PAIR(SourceMappingWithParentColJoin, SourceMappingWithParentColJoinCreation)             \
  PAIR(SourceMappingSourceCol, SourceMappingSourceColCreation)                             \
  PAIR(SourceMappingParentJoin, SourceMappingParentJoinCreation)                           \
  PAIR(SourceMappingListJoin, SourceMappingListJoinCreation)                               \
  PAIR(SourceMappingProceduresJoin, SourceMappingProceduresJoinCreation)                   \
  PAIR(TasksForObjectAndSourceMappingsJoin, TasksForObjectAndSourceMappingsJoinCreation)   \
  PAIR(SourceMappingEntityJoin, SourceMappingEntityJoinCreation)                           \
  PAIR(InsertImportedSourceMappingsJoin, InsertImportedSourceMappingsJoinCreation)
