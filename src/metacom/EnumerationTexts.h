#pragma once
// Conversions between the repository's stored enumeration codes (letters, small numbers) and
// the program's numbers and display texts. Unknown codes give a neutral text or 0, never a failure.

#include <cstdint>
#include <string>
#include <string_view>

namespace Kelvarin {

namespace DatabaseType {
inline constexpr std::int32_t Local = 0;
inline constexpr std::int32_t Other = 1;
inline constexpr std::int32_t SqlServer = 2;
inline constexpr std::int32_t Db2 = 3;
inline constexpr std::int32_t Teradata = 4;
inline constexpr std::int32_t Oracle = 5;
inline constexpr std::int32_t Netezza = 6;
inline constexpr std::int32_t Greenplum = 7;
inline constexpr std::int32_t Hive = 8;
inline constexpr std::int32_t Multidimensional = 9;
inline constexpr std::int32_t ParAccel = 10;
inline constexpr std::int32_t Pdw = 11;
inline constexpr std::int32_t Tabular = 12;
inline constexpr std::int32_t Custom = 13;
}  // namespace DatabaseType

namespace ConnectionType {
inline constexpr std::int32_t None = 0;
inline constexpr std::int32_t Database = 1;
inline constexpr std::int32_t Odbc = 2;
inline constexpr std::int32_t UnixLinux = 3;
inline constexpr std::int32_t Windows = 4;
inline constexpr std::int32_t AnalysisServer2005 = 5;
inline constexpr std::int32_t AnalysisServer2000 = 6;
inline constexpr std::int32_t Hadoop = 7;
inline constexpr std::int32_t ConfiguredSource = 8;
}  // namespace ConnectionType

// Shared constant texts.
inline constexpr std::wstring_view kConfiguredSourceConnectionName = L"Configured Source Connection";
inline constexpr std::wstring_view kCustomDatabaseTypeName = L"Custom";
inline constexpr std::wstring_view kEndOfMetaText = L"<EOS>";
inline constexpr std::wstring_view kScriptLineEnd = L"{KV_EOL}";
inline constexpr std::wstring_view kCreateProceduresInTableTargetKey = L"CreateProcsInTableTgt";
inline constexpr std::wstring_view kDoNotCreateIndexesKey = L"DoNotCreateIndexes";
inline constexpr std::wstring_view kNoHadoopConnector = L"NoConnector";
inline constexpr std::wstring_view kOracleLoaderForHadoop = L"Oracle_OLH";
inline constexpr std::wstring_view kOracleSqlConnectorForHdfs = L"Oracle_OSCH";
inline constexpr std::wstring_view kAdapterHostProperty = L"CP_VYN_Host";
inline constexpr std::wstring_view kAdapterPortProperty = L"CP_VYN_Port";
inline constexpr std::wstring_view kAdapterContextProperty = L"CP_VYN_Context";
inline constexpr std::wstring_view kAdapterSqoopBaseTargetDirProperty = L"CP_VYN_SqoopBaseTargetDir";

// Action indicator of a task: exactly "A" 1, exactly "B" 2, anything else 0 (0 gives "").
std::int32_t GetActionIndicatorCode(std::wstring_view text);
std::wstring GetActionIndicatorText(std::int32_t code);

// Connection types by the first letter of dc_type: D O U W M A H Z are 1 to 8, else 0.
std::int32_t GetConnectionTypeCode(std::wstring text);
// The letter of codes 1 to 8; 0 and every other code give an empty text.
std::wstring GetConnectionTypeLetter(std::int32_t code);
std::wstring GetConnectionTypeName(std::int32_t code);

std::wstring GetDatabaseTypeName(std::int32_t code);
std::wstring GetFrequencyName(std::int32_t code);
std::wstring GetStatisticsKindName(std::int32_t code);
// The server version number of a product year: 2012 11, 2014 12, 2016 13, 2017 14, 2019 15,
// any other text 0.
std::int32_t LookupSqlServerVersionByYear(const std::wstring& year);

// By the first letter of a stored task or job status. "C" gives 10 instead of 7 when the
// completion flag is 1 or more; an unknown letter gives 0 and the stored text as name.
void GetTaskStatusName(std::wstring_view status, std::int32_t& number, std::wstring& name,
                       std::int32_t completionFlag);

// Display name of a stored distribution letter of a table.
std::wstring GetDistributionName(std::int32_t databaseType, std::int32_t objectType, std::wstring_view distribution);

// A column type without identity, generated or serial clauses, as a target writes it.
std::wstring NormaliseIdentityDataType(std::wstring_view dataType);

// The edition number of an Integration Services edition name: "SSIS 2005" 9 up to "SSIS 2019"
// 15, any other text 0.
std::int32_t LookupSsisVersionByName(const std::wstring& name);

}  // namespace Kelvarin
