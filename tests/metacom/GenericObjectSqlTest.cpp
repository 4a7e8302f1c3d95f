/*
 * Checks two text rewrites that fit repository SQL to an object type or to the columns it can
 * read, without using a repository. ExpandObjectPlaceholders turns placeholder names into the
 * tables and column prefixes of an object type, and NullOutMissingColumns puts a typed null or a
 * zero in place of certain columns. Both tests walk a table of inputs and compare the whole
 * resulting text, so a change in spacing or in the untouched parts fails too.
 */
#include <gtest/gtest.h>

#include "metacom/GenericObjectSql.h"

namespace Kelvarin {
namespace {

// The kind decides which set of names applies: for type 7, kv_ZA becomes st in a TABLE text and sc
// in a COLUMN text.
struct ExpansionCase {
  std::int32_t objectType;
  std::wstring kind;
  std::wstring text;
  std::wstring expected;
};

TEST(GenericObjectSqlTest, PlaceholdersTakeTheTablesAndPrefixesOfTheObjectType) {
  const ExpansionCase cases[] = {
      {7, L"TABLE", L"SELECT kv_ZA_short_name FROM kv_ZAAA_tab WHERE kv_ZA_obj_key = 1",
       L"SELECT st_short_name FROM D.kv_stage_tab WHERE st_obj_key = 1"},
      {7, L"COLUMN", L"SELECT kv_ZA_col_name FROM kv_ZAAA_col WHERE kv_ZA_obj_key = 1",
       L"SELECT sc_col_name FROM D.kv_stage_col WHERE sc_obj_key = 1"},
      // A table placeholder in a column-kind text is not a table: only its prefix is replaced.
      {7, L"COLUMN", L"FROM kv_ZAAA_tab", L"FROM scAA_tab"},
      {69, L"COLUMN", L"kv_ZA_obj_key, kv_ZA_col_key FROM kv_ZAAA_col",
       L"smc_source_mapping_key, smc_parent_col_key FROM D.kv_source_mapping_col"},
      {69, L"TABLE", L"kv_ZA_obj_key FROM kv_ZAAA_tab", L"smt_source_mapping_key FROM D.kv_source_mapping_tab"},
      {23, L"TABLE", L"kv_ZA_name FROM kv_ZAAA_tab", L"om_name FROM D.kv_olap_mgp"},
      {23, L"COLUMN", L"kv_ZA_name", L"omm_name"},
      // No tables for a connection: the text comes back as it was.
      {11, L"TABLE", L"kv_ZA_name FROM kv_ZAAA_tab", L"kv_ZA_name FROM kv_ZAAA_tab"},
  };
  for (const ExpansionCase& c : cases) {
    EXPECT_EQ(ExpandObjectPlaceholders(1, L"D.", c.text, c.objectType, c.kind), c.expected) << c.objectType;
  }
  // With 2 as first argument the kv_ZB placeholders are the ones expanded, and kv_ZAAA_tab is left
  // for another pass. The empty prefix gives a bare kv_load_tab.
  EXPECT_EQ(ExpandObjectPlaceholders(2, L"", L"kv_ZB_x FROM kv_ZBBB_tab, kv_ZAAA_tab", 8, L"TABLE"),
            L"lt_x FROM kv_load_tab, kv_ZAAA_tab");
}

TEST(GenericObjectSqlTest, MissingColumnsBecomeTypedNullsOrZeros) {
  const std::wstring null = L"CAST(NULL AS CHAR)";
  // Names match whole and by kind: smt_tablespace2 is replaced while lt_tablespace2 stays, and
  // lt_display_name stays in a COLUMN text. A column is replaced before a comma or FROM, but
  // et_where at the very end of the text is left alone.
  struct Case {
    std::wstring kind;
    std::wstring text;
    std::wstring expected;
  } cases[] = {
      {L"TABLE", L"lt_display_name, lt_tablespace2, lt_procedure_key, lt_get_key",
       null + L", lt_tablespace2, lt_procedure_key, 0"},
      {L"TABLE", L"smt_tablespace2, smt_tablespace", null + L", " + null},
      {L"TABLE", L"SELECT et_where, x", L"SELECT " + null + L", x"},
      {L"TABLE", L"SELECT et_where FROM", L"SELECT " + null + L" FROM"},
      {L"TABLE", L"SELECT et_where", L"SELECT et_where"},
      {L"TABLE", L"at_part_function, smt_index_next_space", null + L", " + null},
      {L"COLUMN", L"lc_key_type, sc_col_name, smc_col_name", null + L", sc_col_name, " + null},
      {L"COLUMN", L"lt_display_name", L"lt_display_name"},
  };
  for (Case& c : cases) {
    // The function changes the string it is given as well as returning the result, so it works on
    // a copy and both are compared; c.text stays intact for the failure message.
    std::wstring text = c.text;
    EXPECT_EQ(NullOutMissingColumns(text, c.kind), c.expected) << c.text;
    EXPECT_EQ(text, c.expected);
  }
}

}  // namespace
}  // namespace Kelvarin
