// The whole statements of the lineage classes whose text differs by repository type, for each type,
// recorded by a statement that runs nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/Lineage/GetDerivedKeyAndColumn.h"
#include "dao/Lineage/GetExternalTableSources.h"
#include "dao/Lineage/GetSourceColumnJoin.h"
#include "dao/Lineage/GetTableSources.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

// Runs `run` on an object made for a repository type over a recording statement and checks the
// statements it sent, for each type with the statements `expected` gives for it.
template <typename Create, typename Run, typename Expected>
void Check(Create create, Run run, Expected expected) {
  // Every type gets a new factory and a new recording, so the texts of one dialect never mix with
  // those of the next.
  for (std::int32_t type : {Testing::kSqlServer, Testing::kDb2, Testing::kTeradata, Testing::kOracle}) {
    auto factory = Testing::FactoryOfRepositoryType(type);
    auto statement = std::make_shared<Testing::RecordingStatement>();
    // The created object is a temporary that lives until run returns. The recording is shared with
    // it and held here as well, so the texts can still be read once the object is gone.
    run(*create(*factory, statement));
    EXPECT_EQ(statement->Texts(), expected(type)) << type;
  }
}

TEST(LineageFlavoursTest, NamedSourcesCompareTheSourceColumnInEachDialect) {
  // Builds the expected text for one OLAP table from its column prefix. The dialects differ only
  // in how the source column is wrapped before the comparison and in the statement's end.
  const auto statement = [](std::int32_t type, const std::wstring& prefix, const std::wstring& table) {
    const std::wstring column = prefix + L"_source_table";
    // For prefix om, SQL Server compares CONVERT(VARCHAR(64), om_source_table), Db2 compares
    // TRIM(CHAR(om_source_table)), and Teradata and Oracle compare the bare om_source_table.
    const std::wstring compared = type == Testing::kSqlServer ? L"CONVERT(VARCHAR(64), " + column + L")"
                                  : type == Testing::kDb2     ? L"TRIM(CHAR(" + column + L"))"
                                                              : column;
    return L"SELECT DISTINCT oo_obj_key obj_key, oo_type_key obj_type, oo_name table_name, 'OLAP Process' "
           L"update_name, " +
           prefix + L"_obj_key derived_obj_key\nFROM kvrepo.kv_obj_object obj_objects\nJOIN kvrepo." + table +
           L" ON LOWER(" + compared + L") = LOWER(oo_name)\n" + Testing::StatementEnd(type);
  };
  Check([](auto& factory, auto recording) { return factory.CreateGetTableSources(recording); },
        [](IGetTableSources& sources) {
          // Type 23 must read kv_olap_mgp and type 24 kv_olap_dim. The recording keeps the order
          // of the calls, so the expected list below has to follow it.
          sources.GetSources(23, 0, 0, 0, 1, true);
          sources.GetSources(24, 0, 0, 0, 1, true);
        },
        [&](std::int32_t type) {
          return std::vector<std::wstring>{statement(type, L"om", L"kv_olap_mgp"),
                                           statement(type, L"od", L"kv_olap_dim")};
        });
}

TEST(LineageFlavoursTest, ExternalSourcesTestForEmptyTextsExceptOnOracle) {
  Check([](auto& factory, auto recording) { return factory.CreateGetExternalTableSources(recording); },
        [](IGetExternalTableSources& sources) {
          // Type 8 reads the load tables and type 21 the retro tables. The 7 comes back in both
          // statements as the connection to leave out, next to the connections that belong to a
          // target.
          sources.GetExternalSources(0, 8, 7);
          sources.GetExternalSources(0, 21, 7);
        },
        [](std::int32_t type) {
          // Oracle treats an empty string as NULL, so a comparison with '' is never true there and
          // would drop every row. IS NOT NULL already leaves out empty names on Oracle, while the
          // other dialects need both tests.
          const std::wstring notEmpty = type == Testing::kOracle ? L"" : L" <> ''";
          // Both statements return the same thirteen columns in the same order, so one row reader
          // can serve either. The retro tables have no load type, file or script here, so the
          // second statement fills those places with typed nulls and a script key of 0.
          return std::vector<std::wstring>{
              L"SELECT DISTINCT lc_src_table ext_name, lt_type load_type, lt_file_path file_path, lt_file_name "
              L"file_name, lt_source_schema source_schema, lt_script_key script_key, oo_name script_name, dc_type "
              L"con_type, dc_database_id db_id, dc_odbc_source odbc_source, dc_name con_name, dc_dblink_id dblink_id, "
              L"lc_obj_key derived_obj_key\nFROM kvrepo.kv_load_tab\nJOIN kvrepo.kv_load_col ON lc_obj_key = "
              L"lt_obj_key\nLEFT JOIN kvrepo.kv_dbc_connect ON dc_obj_key = lt_connect_key\nLEFT JOIN "
              L"kvrepo.kv_obj_object ON lt_script_key = oo_obj_key\nWHERE lc_src_table IS NOT NULL" +
                  (notEmpty.empty() ? L"" : L" AND lc_src_table" + notEmpty) +
                  L"\nAND lt_connect_key <>7\nAND lt_connect_key NOT IN (SELECT DISTINCT dt_connect_key FROM "
                  L"kvrepo.kv_dbc_target)" +
                  Testing::StatementEnd(type),
              L"SELECT DISTINCT rc_src_table ext_name, CAST(NULL AS CHAR) load_type, CAST(NULL AS CHAR) file_path, "
              L"CAST(NULL AS CHAR) file_name, rt_source_schema source_schema, 0 script_key, CAST(NULL AS CHAR) "
              L"script_name, dc_type con_type, dc_database_id db_id, dc_odbc_source odbc_source, dc_name con_name, "
              L"dc_dblink_id dblink_id, rc_obj_key derived_obj_key\nFROM kvrepo.kv_retro_tab\nJOIN "
              L"kvrepo.kv_retro_col ON rc_obj_key = rt_obj_key\nLEFT JOIN kvrepo.kv_dbc_connect ON dc_obj_key = "
              L"rt_source_connect_key\nWHERE rc_src_table IS NOT NULL" +
                  (notEmpty.empty() ? L"" : L" AND rc_src_table" + notEmpty) +
                  L"\nAND rt_source_connect_key <>7\nAND rt_source_connect_key NOT IN (SELECT DISTINCT "
                  L"dt_connect_key FROM kvrepo.kv_dbc_target)" +
                  Testing::StatementEnd(type)};
        });
}

// The columns derived from source table O'Table, column C'ol, with DW connection 7 and no group or
// project: the load columns (with the dialect's null function), the columns of merge stage tables
// (with the dialect's two-row table of generation kinds and its text match), ten column tables, six
// kinds of source mappings, OLAP measures and dimension attributes.
std::wstring DerivedColumnsStatement(std::int32_t type) {
  // The branches of a UNION ALL must agree in the number and types of their columns. Fragments
  // without a source mapping therefore fill the mapping key and name with nulls cast to the types
  // those columns need.
  const std::wstring source = L"CAST(NULL AS INTEGER) source_key, CAST(NULL AS VARCHAR(64)) source_name, ";
  // This piece ends inside an open UPPER( and the next one starts with the closing bracket, so a
  // fragment puts its source column name between them. With dc_src_column the result is
  // UPPER(dc_src_column) = UPPER('C''ol'). The quotes in O'Table and C'ol are doubled, as an SQL
  // literal requires.
  const std::wstring matches = L" = UPPER('O''Table')\nAND UPPER(";
  const std::wstring column = L") = UPPER('C''ol')";
  // The load fragment also checks the connection. The source object's target supplies
  // dt_connect_key, and where the left joins find no object or target the null function falls back
  // to 7, so the load table must then use the DW connection. The NOT IN leaves out load tables
  // that share the source table's name.
  std::vector<std::wstring> fragments{
      L"SELECT lc_obj_key obj_key, lc_col_name col_name, " + source +
      L"lc_src_table src_table, lc_src_column src_column FROM kvrepo.kv_load_col\nJOIN kvrepo.kv_load_tab ON "
      L"lc_obj_key = lt_obj_key\nLEFT JOIN kvrepo.kv_obj_object ON UPPER(oo_name) = UPPER(lc_src_table)\nLEFT JOIN "
      L"kvrepo.kv_dbc_target ON dt_target_key = oo_target_key\nWHERE UPPER(lc_src_table)" +
      matches + L"lc_src_column" + column +
      L"\nAND lc_obj_key NOT IN (SELECT oo_obj_key FROM kvrepo.kv_obj_object WHERE UPPER(oo_name) = "
      L"UPPER(lc_src_table))\nAND " +
      (type == Testing::kOracle ? L"NVL" : L"COALESCE") + L"(dt_connect_key, 7) = lt_connect_key"};
  // One entry per dialect, in the order SQL Server, Db2, Teradata, Oracle, because the array is
  // indexed by the type's distance from kSqlServer. Each joins a two-row table of kinds, so
  // 'merge' gives the pattern %sbtype=merge%, matched against the lowered specification. SQL
  // Server joins text with + where the others use ||. Teradata builds its rows with a full join on
  // a false condition, which leaves one null per row for COALESCE to skip, and its second kind is
  // 2 instead of 5.
  const std::wstring generationKinds[] = {
      L"INNER JOIN (SELECT 'merge' value_option UNION ALL SELECT '5' value_option) filter\nON "
      L"LOWER(CAST(st_gen_spec AS VARCHAR(4000))) LIKE ('%sbtype=' + filter.value_option + '%')",
      L"INNER JOIN (SELECT 'merge' value_option FROM sysibm.sysdummy1 UNION ALL SELECT '5' value_option FROM "
      L"sysibm.sysdummy1) filter\nON LOWER(st_gen_spec) LIKE ('%sbtype=' || filter.value_option || '%')",
      L"INNER JOIN (SELECT COALESCE(value1, value2) value_option FROM (SELECT 'merge' value1) filter1 FULL JOIN "
      L"(SELECT '2' value2) filter2 ON 1=0) filter\nON LOWER(CAST(st_gen_spec AS VARCHAR(4000))) LIKE ('%sbtype=' "
      L"|| filter.value_option || '%')",
      L"INNER JOIN (SELECT 'merge' value_option FROM dual UNION ALL SELECT '5' value_option FROM dual) filter\nON "
      L"LOWER(st_gen_spec) LIKE ('%sbtype=' || filter.value_option || '%')"};
  // A merge stage column is matched by its own name, so sc_col_name is also returned as
  // src_column. The table test sits only in the inner select: once any column of a stage table
  // reads from O'Table, every column of that stage table named C'ol qualifies. That is why only
  // the second half of the shared condition is used.
  fragments.push_back(L"SELECT sc_obj_key obj_key, sc_col_name col_name, " + source +
                      L"sc_src_table src_table, sc_col_name src_column FROM kvrepo.kv_stage_col\nWHERE sc_obj_key IN "
                      L"(\nSELECT st_obj_key FROM kvrepo.kv_stage_col\nJOIN kvrepo.kv_stage_tab ON sc_obj_key = "
                      L"st_obj_key\n" +
                      generationKinds[type - Testing::kSqlServer] +
                      L"\nWHERE UPPER(sc_src_table) = UPPER('O''Table')\n)\nAND UPPER(sc_col_name" + column);
  // These ten tables differ only in name and column prefix. The whole statement is compared as
  // text, so the order of the pairs must be the order in which the class emits its fragments.
  for (const auto& [prefix, table] : std::vector<std::pair<std::wstring, std::wstring>>{
           {L"dc", L"kv_dim_col"}, {L"sc", L"kv_stage_col"}, {L"fc", L"kv_fact_col"}, {L"ac", L"kv_agg_col"},
           {L"vc", L"kv_view_col"}, {L"oc", L"kv_ods_col"}, {L"nc", L"kv_normal_col"}, {L"rc", L"kv_retro_col"},
           {L"jc", L"kv_join_col"}, {L"ec", L"kv_export_col"}}) {
    fragments.push_back(L"SELECT " + prefix + L"_obj_key obj_key, " + prefix + L"_col_name col_name, " + source +
                        prefix + L"_src_table src_table, " + prefix + L"_src_column src_column FROM kvrepo." + table +
                        L"\nWHERE UPPER(" + prefix + L"_src_table)" + matches + prefix + L"_src_column" + column);
  }
  // These fragments carry a real mapping key and name in place of the nulls. The source table and
  // column are taken from the mapping's columns, and the link through smc_parent_col_key keeps a
  // mapped source with the one parent column it feeds. For prefix dc the condition starts with
  // dc_col_key = smc_parent_col_key.
  for (const auto& [prefix, table] : std::vector<std::pair<std::wstring, std::wstring>>{
           {L"dc", L"kv_dim_col"}, {L"sc", L"kv_stage_col"}, {L"fc", L"kv_fact_col"}, {L"ac", L"kv_agg_col"},
           {L"oc", L"kv_ods_col"}, {L"nc", L"kv_normal_col"}}) {
    fragments.push_back(L"SELECT " + prefix + L"_obj_key obj_key, " + prefix +
                        L"_col_name col_name, smt_source_mapping_key source_key, smt_table_name source_name, "
                        L"smc_src_table src_table, smc_src_column src_column FROM kvrepo." +
                        table + L"\nJOIN kvrepo.kv_source_mapping_tab ON " + prefix +
                        L"_obj_key = smt_parent_obj_key\nJOIN kvrepo.kv_source_mapping_col ON smt_source_mapping_key "
                        L"= smc_source_mapping_key\nWHERE " +
                        prefix + L"_col_key = smc_parent_col_key\nAND UPPER(smc_src_table)" + matches +
                        L"smc_src_column" + column);
  }
  // The measure name is cast to VARCHAR(64) in every dialect. The source table is held on one
  // table and the source column on the other, so the two halves of the condition name different
  // tables.
  fragments.push_back(L"SELECT omm_obj_key obj_key, CAST(omm_name AS VARCHAR(64)) col_name, " + source +
                      L"om_source_table src_table, omm_source_column src_column FROM kvrepo.kv_olap_mgp, "
                      L"kvrepo.kv_olap_mgp_mea\nWHERE om_obj_key = omm_obj_key\nAND UPPER(om_source_table)" +
                      matches + L"omm_source_column" + column);
  // The attribute is tied to its source row by key, odas_src_key = oda_name_column_key, not by the
  // object.
  fragments.push_back(L"SELECT odas_obj_key obj_key, oda_att_name col_name, " + source +
                      L"odas_table src_table, odas_column src_column FROM kvrepo.kv_olap_dim_att_src, "
                      L"kvrepo.kv_olap_dim_att\nWHERE odas_src_key = oda_name_column_key\nAND UPPER(odas_table)" +
                      matches + L"odas_column" + column);
  // The separator goes in front of each fragment but the first, which is recognised by the text
  // still being empty. The twenty fragments thus get nineteen UNION ALLs.
  std::wstring all;
  for (const std::wstring& fragment : fragments) all += (all.empty() ? L"" : L"\n\nUNION ALL\n") + fragment;
  // Left joins keep objects that belong to no project. An object in several projects would come
  // back once for each, but no project column is selected, so DISTINCT folds those rows together.
  // With group and project 0, the 0 = 0 halves make both filters true for every row. An object
  // named like its source table is dropped.
  return L"SELECT DISTINCT oo_obj_key obj_key, oo_type_key obj_type, oo_name table_name, col_name, source_key, "
         L"source_name, src_table, src_column FROM kvrepo.kv_obj_object\nJOIN\n(\n" +
         all +
         L"\n) all_columns ON oo_obj_key = obj_key\nLEFT JOIN kvrepo.kv_obj_pro_map ON oo_obj_key = opm_obj_key\nLEFT "
         L"JOIN kvrepo.kv_pro_gro_map ON opm_project_key = pgm_project_key\nWHERE UPPER(oo_name) <> "
         L"UPPER(src_table)\nAND (pgm_group_key = 0 OR 0 = 0)\nAND (opm_project_key = 0 OR 0 = 0)" +
         Testing::StatementEnd(type);
}

TEST(LineageFlavoursTest, MergeStageTablesAndLoadColumnsInEachDialect) {
  // One call must send exactly one statement. Its arguments are the ones written into
  // DerivedColumnsStatement: table O'Table, column C'ol, connection 7, group 0 and project 0, so a
  // change to either side needs the same change to the other.
  Check([](auto& factory, auto recording) { return factory.CreateGetDerivedKeyAndColumn(recording); },
        [](IGetDerivedKeyAndColumn& derived) { derived.GetDerivedColumns(L"O'Table", L"C'ol", 7, 0, 0); },
        [](std::int32_t type) { return std::vector<std::wstring>{DerivedColumnsStatement(type)}; });
}

TEST(LineageFlavoursTest, OlapSourceColumnsCompareTheirLongNamesInEachDialect) {
  // Only the compared name is wrapped, not the selected columns. For omm_name, SQL Server gets
  // CAST(omm_name AS VARCHAR(4000)), Db2 gets CHAR(omm_name), and Teradata and Oracle use the
  // column as it is.
  const auto name = [](std::int32_t type, const std::wstring& column) {
    return type == Testing::kSqlServer ? L"CAST(" + column + L" AS VARCHAR(4000))"
           : type == Testing::kDb2     ? L"CHAR(" + column + L")"
                                       : column;
  };
  Check([](auto& factory, auto recording) { return factory.CreateGetSourceColumnJoin(recording); },
        [](IGetSourceColumnJoin& lookup) {
          // Type 23 looks the name up among cube measures and type 24 among dimension attributes.
          // All the names contain a quote, so both the object and the column literal are checked
          // for doubling, as in 'Cu''be' and 'M''s'.
          lookup.GetSourceColumn(23, L"Cu'be", L"M's");
          lookup.GetSourceColumn(24, L"Di'm", L"M's");
        },
        [&](std::int32_t type) {
          // Both statements return seven columns, of which only the source table and column are
          // read from the repository. The rest are constants that keep the row shape equal. Each
          // is ordered by its own order column, omm_order or odas_order.
          return std::vector<std::wstring>{
              L"SELECT om_source_table, omm_source_column, '', -1, '', -1, NULL\nFROM kvrepo.kv_olap_mgp\nJOIN "
              L"kvrepo.kv_olap_mgp_mea\n  ON om_obj_key = omm_obj_key\nJOIN kvrepo.kv_obj_object\n  ON om_obj_key = "
              L"oo_obj_key\nWHERE UPPER(oo_name) = UPPER('Cu''be')\n  AND UPPER(" +
                  name(type, L"omm_name") + L") = UPPER('M''s')\nORDER BY omm_order" + Testing::StatementEnd(type),
              L"SELECT odas_table, odas_column, '', -1, '', -1, NULL\nFROM kvrepo.kv_olap_dim_att_src\nJOIN "
              L"kvrepo.kv_olap_dim_att\n  ON odas_src_key = oda_name_column_key\nJOIN kvrepo.kv_obj_object\n  ON "
              L"odas_obj_key = oo_obj_key\nWHERE UPPER(oo_name) = UPPER('Di''m')\n  AND UPPER(" +
                  name(type, L"oda_att_name") + L") = UPPER('M''s')\nORDER BY odas_order" + Testing::StatementEnd(type)};
        });
}

}  // namespace
}  // namespace Kelvarin::Dao
