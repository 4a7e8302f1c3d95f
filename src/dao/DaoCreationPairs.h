#pragma once
// The one place where a data-access family joins the factory: include the family's header
// (which declares its interface, row, classes and creation recipe, DaoCreation.h) and add one
// line per class to the list below, in the factory interface's order; for example the line
//   PAIR(ScrLineTable, ScrLineTableCreation)
// gives the factory the pair CreateScrLineTable(statement) and CreateScrLineTable(lease).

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

#define KV_DAO_CREATION_PAIRS(PAIR)                                                   \
  PAIR(ExtPropDefTable, ExtPropDefTableCreation)                                      \
  PAIR(ExtPropDefScopeJoin, ExtPropDefScopeJoinCreation)                              \
  PAIR(ExtPropDefScopeTable, ExtPropDefScopeTableCreation)                            \
  PAIR(ExtPropScopeTable, ExtPropScopeTableCreation)                                  \
  PAIR(ExtPropValueJoin, ExtPropValueJoinCreation)                                    \
  PAIR(ExtPropValueTable, ExtPropValueTableCreation)                                  \
  PAIR(IndexColTable, IndexColTableCreation)                                          \
  PAIR(IndexColVTable, IndexColVTableCreation)                                        \
  PAIR(IndexHeaderTable, IndexHeaderTableCreation)                                    \
  PAIR(IndexHeaderVTable, IndexHeaderVTableCreation)                                  \
  PAIR(AllExtendedPropertyScopesJoin, AllExtendedPropertyScopesJoinCreation)          \
  PAIR(ListDefinedExtendedPropertiesJoin, ListDefinedExtendedPropertiesJoinCreation)  \
  PAIR(OrphanExtPropDefScopesJoin, OrphanExtPropDefScopesJoinCreation)                \
  PAIR(JoinColTable, JoinColTableCreation)                                            \
  PAIR(JoinTabTable, JoinTabTableCreation)                                            \
  PAIR(HieHeaderTable, HieHeaderTableCreation)                                        \
  PAIR(HieLinkTable, HieLinkTableCreation)                                            \
  PAIR(TableJoinsTable, TableJoinsTableCreation)
