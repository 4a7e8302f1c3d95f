#pragma once
// The load table the loader-script tests write their scripts for: SALES_IN (short name SALES) of
// the database dw, its work tables in dw_work, its data file /data/in/sales.dat.

#include "loads/FastLoadScript.h"

namespace Kelvarin {

inline FastLoadScriptInput SalesScriptInput() {
  FastLoadScriptInput input;
  input.workDatabase = L"dw_work";
  input.shortName = L"SALES";
  input.database = L"dw";
  input.tableName = L"SALES_IN";
  input.loadedFile = L"/data/in/sales.dat";
  return input;
}

}  // namespace Kelvarin
