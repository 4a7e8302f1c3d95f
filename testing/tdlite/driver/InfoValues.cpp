/*
 * Answers an application's questions about the driver with one switch from an information type to
 * a text, a 16-bit or a 32-bit number. Many answers are fixed constants; others follow the data
 * source's settings, the connection's user name or the open session, so they can differ between
 * connections. Several answers describe one ability from different sides (schemas, cursors, name
 * case), and a change to one usually needs the same change in its partners. The lookup keeps no
 * state and reports a type without a case as no answer.
 */
#include "testing/tdlite/driver/InfoValues.h"

#include "testing/tdlite/driver/Handles.h"

namespace Kelvarin::Testing::TdLite::Driver {

// The type written in each return picks the variant's alternative, and with it the width of the
// answer. A new case must therefore use the width ODBC defines for that information type, even
// when the value is zero.
std::optional<InfoValue> LookupInfo(SQLUSMALLINT type, const DriverConnection& connection) {
  const DataSourceSettings& s = connection.settings;
  // Before a session exists the configured default stands in, so the question can be answered on
  // an unopened connection as well. With a session, the session's own default database wins.
  std::string database = connection.session ? connection.session->DefaultDatabase() : s.defaultDatabase;
  switch (type) {
    case SQL_DRIVER_NAME: return std::string("libtdliteodbc.so");
    case SQL_DRIVER_VER: return std::string("01.00.0000");
    case SQL_DRIVER_ODBC_VER: return std::string("03.52");
    case SQL_DBMS_NAME: return s.dbmsName;
    case SQL_DBMS_VER: return s.dbmsVersion;
    case SQL_DATA_SOURCE_NAME: return s.name;
    case SQL_SERVER_NAME: return std::string("tdlite");
    // The session's default database, which unqualified names read, as a Teradata driver tells it.
    case SQL_DATABASE_NAME: return s.untoldDatabase ? std::string() : database;
    case SQL_USER_NAME: return connection.userName;
    case SQL_DATA_SOURCE_READ_ONLY: return std::string("N");
    case SQL_IDENTIFIER_QUOTE_CHAR: return std::string("\"");
    case SQL_CATALOG_NAME_SEPARATOR: return std::string(".");
    case SQL_CATALOG_TERM: return std::string("");
    // Goes together with the zero SQL_CATALOG_LOCATION and SQL_CATALOG_USAGE below: names have a
    // schema part at most, and no catalog part.
    case SQL_CATALOG_NAME: return std::string("N");
    // The noSchemas setting also clears SQL_SCHEMA_USAGE further down; both must follow the same
    // setting, or an application would see a schema term with no use for it.
    case SQL_SCHEMA_TERM: return std::string(s.noSchemas ? "" : "database");
    case SQL_TABLE_TERM: return std::string("table");
    case SQL_PROCEDURE_TERM: return std::string("procedure");
    case SQL_PROCEDURES: return std::string("Y");
    case SQL_ACCESSIBLE_TABLES: return std::string("Y");
    case SQL_ACCESSIBLE_PROCEDURES: return std::string("Y");
    case SQL_MULT_RESULT_SETS: return std::string("Y");
    case SQL_MULTIPLE_ACTIVE_TXN: return std::string("Y");
    case SQL_NEED_LONG_DATA_LEN: return std::string("N");
    case SQL_EXPRESSIONS_IN_ORDERBY: return std::string("Y");
    case SQL_COLUMN_ALIAS: return std::string("Y");
    case SQL_ORDER_BY_COLUMNS_IN_SELECT: return std::string("N");
    case SQL_OUTER_JOINS: return std::string("Y");
    case SQL_LIKE_ESCAPE_CLAUSE: return std::string("Y");
    case SQL_DESCRIBE_PARAMETER: return std::string("N");
    case SQL_INTEGRITY: return std::string("N");
    case SQL_ROW_UPDATES: return std::string("N");
    case SQL_MAX_ROW_SIZE_INCLUDES_LONG: return std::string("N");
    // The escaped literal is a single backslash, the character that makes a following _ or %
    // literal in catalog search patterns.
    case SQL_SEARCH_PATTERN_ESCAPE: return std::string(s.noSearchPatternEscape ? "" : "\\");
    case SQL_SPECIAL_CHARACTERS: return std::string("#$");
    case SQL_KEYWORDS: return std::string("BT,ET,SEL,INS,UPD,DEL,LOCKING,TOP,SAMPLE,QUALIFY,HASHAMP");
    case SQL_COLLATION_SEQ: return std::string("ASCII");
    case SQL_ACTIVE_CONNECTIONS:
    // In ODBC a zero here means no stated limit, not that no connection or statement is allowed.
    case SQL_ACTIVE_STATEMENTS: return SQLUSMALLINT{0};
    case SQL_MAX_COLUMN_NAME_LEN:
    case SQL_MAX_TABLE_NAME_LEN:
    case SQL_MAX_SCHEMA_NAME_LEN:
    case SQL_MAX_CURSOR_NAME_LEN:
    case SQL_MAX_PROCEDURE_NAME_LEN:
    case SQL_MAX_USER_NAME_LEN:
    // One limit is shared by all these name lengths, counted in characters and held in 16 bits.
    case SQL_MAX_IDENTIFIER_LEN: return SQLUSMALLINT{128};
    case SQL_MAX_CATALOG_NAME_LEN:
    case SQL_MAX_COLUMNS_IN_GROUP_BY:
    case SQL_MAX_COLUMNS_IN_ORDER_BY:
    case SQL_MAX_COLUMNS_IN_SELECT:
    case SQL_MAX_COLUMNS_IN_TABLE:
    case SQL_MAX_COLUMNS_IN_INDEX:
    // Zero again means no limit or an unknown one. These are 16-bit answers, while the statement
    // and row sizes after them are 32-bit, which is why the two groups of zeros stay apart.
    case SQL_MAX_TABLES_IN_SELECT: return SQLUSMALLINT{0};
    case SQL_MAX_STATEMENT_LEN:
    case SQL_MAX_ROW_SIZE:
    case SQL_MAX_CHAR_LITERAL_LEN:
    case SQL_MAX_BINARY_LITERAL_LEN:
    case SQL_MAX_INDEX_SIZE: return SQLUINTEGER{0};
    case SQL_CURSOR_COMMIT_BEHAVIOR:
    // Tells applications that a commit or rollback leaves open cursors in place, so they may go on
    // fetching after the transaction ends.
    case SQL_CURSOR_ROLLBACK_BEHAVIOR: return SQLUSMALLINT{SQL_CB_PRESERVE};
    case SQL_TXN_CAPABLE: return SQLUSMALLINT{SQL_TC_ALL};
    case SQL_DEFAULT_TXN_ISOLATION: return SQLUINTEGER{SQL_TXN_SERIALIZABLE};
    // This one is a bit mask of the levels on offer, and the default level reported above has to
    // be one of its bits.
    case SQL_TXN_ISOLATION_OPTION: return SQLUINTEGER{SQL_TXN_SERIALIZABLE};
    case SQL_GETDATA_EXTENSIONS:
      // SQL_GD_ANY_ORDER is left out when ascendingGetData is set, which tells applications to
      // read columns in rising order only. Reading unbound columns before the last bound one, and
      // reading bound columns, is offered either way.
      return static_cast<SQLUINTEGER>(SQL_GD_ANY_COLUMN | SQL_GD_BOUND | (s.ascendingGetData ? 0 : SQL_GD_ANY_ORDER));
    // This and the next four answers describe a single kind of cursor: forward-only, read-only and
    // moved by fetching the next row.
    case SQL_SCROLL_OPTIONS: return SQLUINTEGER{SQL_SO_FORWARD_ONLY};
    case SQL_SCROLL_CONCURRENCY: return SQLUINTEGER{SQL_SCCO_READ_ONLY};
    case SQL_FETCH_DIRECTION: return SQLUINTEGER{SQL_FD_FETCH_NEXT};
    case SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1: return SQLUINTEGER{SQL_CA1_NEXT};
    case SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2: return SQLUINTEGER{SQL_CA2_READ_ONLY_CONCURRENCY};
    case SQL_STATIC_CURSOR_ATTRIBUTES1:
    case SQL_STATIC_CURSOR_ATTRIBUTES2:
    case SQL_KEYSET_CURSOR_ATTRIBUTES1:
    case SQL_KEYSET_CURSOR_ATTRIBUTES2:
    case SQL_DYNAMIC_CURSOR_ATTRIBUTES1:
    // No attributes for static, keyset or dynamic cursors, in line with the forward-only scroll
    // option above.
    case SQL_DYNAMIC_CURSOR_ATTRIBUTES2: return SQLUINTEGER{0};
    case SQL_ASYNC_MODE: return SQLUINTEGER{SQL_AM_NONE};
    case SQL_MAX_ASYNC_CONCURRENT_STATEMENTS: return SQLUINTEGER{0};
    case SQL_BATCH_SUPPORT: return SQLUINTEGER{SQL_BS_SELECT_EXPLICIT | SQL_BS_ROW_COUNT_EXPLICIT};
    case SQL_BATCH_ROW_COUNT: return SQLUINTEGER{SQL_BRC_EXPLICIT};
    case SQL_PARAM_ARRAY_ROW_COUNTS: return SQLUINTEGER{SQL_PARC_NO_BATCH};
    case SQL_PARAM_ARRAY_SELECTS: return SQLUINTEGER{SQL_PAS_NO_SELECT};
    // Joining NULL to a text gives NULL; the next answer says that NULLs sort at the low end.
    case SQL_CONCAT_NULL_BEHAVIOR: return SQLUSMALLINT{SQL_CB_NULL};
    case SQL_NULL_COLLATION: return SQLUSMALLINT{SQL_NC_LOW};
    case SQL_IDENTIFIER_CASE:
      // Each branch returns, the default included, so control cannot run on into the quoted-name
      // case that follows.
      switch (s.identifierCase) {
        case DataSourceSettings::IdentifierCase::Upper: return SQLUSMALLINT{SQL_IC_UPPER};
        case DataSourceSettings::IdentifierCase::Lower: return SQLUSMALLINT{SQL_IC_LOWER};
        case DataSourceSettings::IdentifierCase::Sensitive: return SQLUSMALLINT{SQL_IC_SENSITIVE};
        default: return SQLUSMALLINT{SQL_IC_MIXED};
      }
    // A quoted name is stored as written; it is compared by case where plain names are folded.
    case SQL_QUOTED_IDENTIFIER_CASE:
      // With Upper, plain names report SQL_IC_UPPER and quoted ones SQL_IC_SENSITIVE; with Mixed,
      // both report SQL_IC_MIXED. The cast is needed because the conditional yields a run-time
      // int, which braces would refuse to narrow.
      return static_cast<SQLUSMALLINT>(
          s.identifierCase == DataSourceSettings::IdentifierCase::Mixed ? SQL_IC_MIXED : SQL_IC_SENSITIVE);
    case SQL_CORRELATION_NAME: return SQLUSMALLINT{SQL_CN_ANY};
    case SQL_NON_NULLABLE_COLUMNS: return SQLUSMALLINT{SQL_NNC_NON_NULL};
    case SQL_FILE_USAGE: return SQLUSMALLINT{SQL_FILE_NOT_SUPPORTED};
    // GROUP BY has to name the non-aggregated columns of the select list and may name further
    // ones.
    case SQL_GROUP_BY: return SQLUSMALLINT{SQL_GB_GROUP_BY_CONTAINS_SELECT};
    case SQL_CATALOG_LOCATION: return SQLUSMALLINT{0};
    case SQL_CATALOG_USAGE: return SQLUINTEGER{0};
    case SQL_SCHEMA_USAGE:
      return s.noSchemas ? SQLUINTEGER{0}
                         : SQLUINTEGER{SQL_SU_DML_STATEMENTS | SQL_SU_PROCEDURE_INVOCATION | SQL_SU_TABLE_DEFINITION};
    case SQL_ODBC_INTERFACE_CONFORMANCE: return SQLUINTEGER{SQL_OIC_CORE};
    case SQL_SQL_CONFORMANCE: return SQLUINTEGER{SQL_SC_SQL92_ENTRY};
    case SQL_ODBC_SQL_CONFORMANCE: return SQLUSMALLINT{SQL_OSC_CORE};
    case SQL_ODBC_API_CONFORMANCE: return SQLUSMALLINT{SQL_OAC_LEVEL1};
    // Right and full outer joins have no bit here, so an application that builds its SQL from this
    // mask keeps to left and inner joins.
    case SQL_OJ_CAPABILITIES: return SQLUINTEGER{SQL_OJ_LEFT | SQL_OJ_NESTED | SQL_OJ_NOT_ORDERED | SQL_OJ_INNER};
    case SQL_STRING_FUNCTIONS:
      // Applications use these masks to decide which scalar functions to send to the server, so a
      // bit promises that the function can be run.
      return SQLUINTEGER{SQL_FN_STR_CONCAT | SQL_FN_STR_LCASE | SQL_FN_STR_UCASE | SQL_FN_STR_SUBSTRING |
                         SQL_FN_STR_LENGTH | SQL_FN_STR_LTRIM | SQL_FN_STR_RTRIM};
    case SQL_NUMERIC_FUNCTIONS: return SQLUINTEGER{SQL_FN_NUM_ABS | SQL_FN_NUM_ROUND};
    case SQL_TIMEDATE_FUNCTIONS: return SQLUINTEGER{0};
    case SQL_SYSTEM_FUNCTIONS: return SQLUINTEGER{SQL_FN_SYS_USERNAME | SQL_FN_SYS_DBNAME | SQL_FN_SYS_IFNULL};
    case SQL_CONVERT_FUNCTIONS: return SQLUINTEGER{SQL_FN_CVT_CAST};
    case SQL_AGGREGATE_FUNCTIONS:
      return SQLUINTEGER{SQL_AF_ALL | SQL_AF_AVG | SQL_AF_COUNT | SQL_AF_DISTINCT | SQL_AF_MAX | SQL_AF_MIN | SQL_AF_SUM};
    case SQL_SUBQUERIES:
      return SQLUINTEGER{SQL_SQ_CORRELATED_SUBQUERIES | SQL_SQ_COMPARISON | SQL_SQ_EXISTS | SQL_SQ_IN | SQL_SQ_QUANTIFIED};
    case SQL_UNION: return SQLUINTEGER{SQL_U_UNION | SQL_U_UNION_ALL};
    case SQL_POS_OPERATIONS:
    case SQL_POSITIONED_STATEMENTS:
    case SQL_LOCK_TYPES:
    case SQL_BOOKMARK_PERSISTENCE:
    case SQL_STATIC_SENSITIVITY:
    case SQL_TIMEDATE_ADD_INTERVALS:
    case SQL_TIMEDATE_DIFF_INTERVALS:
    case SQL_DATETIME_LITERALS:
    case SQL_CONVERT_VARCHAR:
    case SQL_CONVERT_CHAR:
    // For the conversion types a zero mask means no target type is offered through the CONVERT
    // function; SQL_CONVERT_FUNCTIONS above points to CAST instead.
    case SQL_CONVERT_INTEGER: return SQLUINTEGER{0};
    case SQL_ALTER_TABLE: return SQLUINTEGER{SQL_AT_ADD_COLUMN};
    case SQL_INFO_SCHEMA_VIEWS: return SQLUINTEGER{0};
    // An empty optional keeps an unanswered type apart from a real answer of zero or an empty
    // text.
    default: return std::nullopt;
  }
}

}  // namespace Kelvarin::Testing::TdLite::Driver
