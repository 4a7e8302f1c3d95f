/*
 * Keeps two process-wide maps, empty until SetHadoopConnectorNames has run; the getters return
 * references to the maps themselves, so holders see a later refill.
 */
#include "metacom/HadoopConnectorNames.h"

#include "metacom/EnumerationTexts.h"

namespace Kelvarin {
namespace {

std::map<std::wstring, std::wstring>& Names() {
  static std::map<std::wstring, std::wstring> names;
  return names;
}

std::map<std::wstring, std::wstring>& Keys() {
  static std::map<std::wstring, std::wstring> keys;
  return keys;
}

}  // namespace

void SetHadoopConnectorNames() {
  Names()[std::wstring(kNoHadoopConnector)] = L"No Connector (Native SSH)";
  Names()[std::wstring(kOracleSqlConnectorForHdfs)] = L"Oracle SQL Connector for HDFS";
  Names()[std::wstring(kOracleLoaderForHadoop)] = L"Oracle Loader for Hadoop";
  // The reverse table is derived from the first, so display names must stay distinct: of two keys
  // sharing one, only the later would remain.
  for (const auto& [key, name] : Names()) Keys()[name] = key;
}

const std::map<std::wstring, std::wstring>& HadoopConnectorNames() { return Names(); }

const std::map<std::wstring, std::wstring>& HadoopConnectorKeys() { return Keys(); }

}  // namespace Kelvarin
