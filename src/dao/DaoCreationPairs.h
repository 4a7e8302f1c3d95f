#pragma once
// The one place where a data-access family joins the factory: include the family's header
// (which declares its interface, row, classes and creation recipe, DaoCreation.h) and add one
// line per class to the list below, in the factory interface's order; for example the line
//   PAIR(ScrLineTable, ScrLineTableCreation)
// gives the factory the pair CreateScrLineTable(statement) and CreateScrLineTable(lease).
// No family exists yet, so the list is empty.

#define KV_DAO_CREATION_PAIRS(PAIR)
