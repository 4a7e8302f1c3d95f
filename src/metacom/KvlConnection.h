#pragma once
// A connection of the repository (a kv_dbc_connect row with its parsed attribute text, connect
// strings and credentials) and a target (a kv_dbc_target row with its connection).

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "metacom/MetadataSettings.h"
#include "metacom/TargetAttributes.h"

namespace Kelvarin {

// Values parsed from dc_attributes.
struct ConnectionAttributeValues {
  std::wstring attributes;
  bool isDataWarehouse = false;
  std::wstring notes;
  std::wstring defaultLoadType;
  std::wstring defaultLoadScriptConnection;
  std::wstring defaultUpdateScriptConnection;
  std::wstring defaultPreLoadAction;
  std::wstring displayDataSql;
  std::wstring rowCountSql;
  std::wstring rowCountSqlBulk;
  std::wstring dropTableSql;
  std::wstring dropViewSql;
  std::wstring truncateSql;
  std::wstring dbServer;
  std::wstring dbPort;
  std::wstring functionSet;
  std::wstring loadHosts;
  std::int32_t loadPortStart = 0;
  std::int32_t loadPortEnd = 0;
  std::wstring defaultSchema;
  std::wstring ssisStageDatabase;
  bool ssisUseColumnNames = false;
  std::wstring scriptShell;
  std::wstring tptHadoopHost;
  std::wstring tptOdbcSource;
  std::wstring msasClientVersion;
  bool createIndexes = true;
  bool createProceduresInTableTarget = false;
  DsnArchitecture odbcDsnArchitecture = DsnArchitecture::Bits32;
  DsnArchitecture tptLoadScriptArchitecture = DsnArchitecture::Bits32;
};

// Strings parsed from dc_connect_string.
struct ConnectStrings {
  std::wstring connectString;
  std::map<std::string, std::wstring> namedConnectStrings;  // for example "OLEDB"
  std::wstring ssasConnectString;
  std::wstring jdbcConnectString;
  std::wstring jdbcDriver;
};

// User names and passwords as stored (possibly scrambled) and in plain form.
struct ConnectionCredentials {
  std::wstring extractUserId;
  std::wstring extractPassword;
  std::wstring adminUserId;
  std::wstring adminPassword;
  std::wstring walletUser;
  std::wstring walletString;
  std::wstring jdbcUser;
  std::wstring jdbcPassword;
  std::wstring authentication;  // dc_authentication, the text the items below are parsed from
  std::int32_t defaultOdbcUser = 0;  // 2: log on with the wallet pair
  std::int32_t extractUserSecMode = 0;  // 1: stored scrambled
  std::int32_t extractPasswordSecMode = 0;
  std::int32_t adminUserSecMode = 0;
  std::int32_t adminPasswordSecMode = 0;
  std::int32_t walletUserSecMode = 0;
  std::int32_t walletStringSecMode = 0;
  std::int32_t jdbcUserSecMode = 0;
  std::int32_t jdbcPasswordSecMode = 0;
  std::wstring effectiveUser;
  std::wstring effectivePassword;
  std::wstring plainExtractUserId;
  std::wstring plainExtractPassword;
  std::wstring plainAdminUserId;
  std::wstring plainAdminPassword;
  std::wstring plainWalletUser;
  std::wstring plainWalletString;
  std::wstring walletPassword;  // "$tdwallet(" wallet string ")"
  std::wstring plainJdbcUser;
  std::wstring plainJdbcPassword;
};

struct structKvlConnection {
  std::int32_t connectionKey = 0;
  std::int32_t connectionType = 0;
  std::int32_t wizardSetKey = 0;
  std::int32_t databaseType = 0;
  std::int32_t workingDatabaseType = 0;
  std::set<std::int32_t> targetKeys;
  std::wstring name;
  std::wstring method;
  std::wstring hostId;
  std::wstring dblinkId;
  std::wstring databaseId;
  std::wstring odbcSource;
  std::wstring workDir;
  std::wstring databaseHome;
  std::wstring preLoginAction;
  std::wstring loginPrompt;
  std::wstring passwordPrompt;
  std::wstring postLoginAction;
  std::wstring commandPrompt;
  std::wstring server;
  std::wstring telnetAttributes;
  std::wstring telnetAttributesHead;
  std::wstring sshPath;
  ConnectionAttributeValues attributeValues;
  ConnectStrings connectStrings;
  ConnectionCredentials credentials;

  // Empties the key, the type codes, the target keys and the texts from the name to the server,
  // so that the record can be read again by another key; the later members stay as they are.
  void Reset();
};

struct structKvlTarget {
  std::int32_t targetKey = 0;
  std::wstring name;
  std::wstring database;
  std::wstring schema;
  std::wstring workUrl;
  std::wstring workDir;
  TargetAttributes attributes;
  structKvlConnection connection;
};

}  // namespace Kelvarin
