// Repository reads whose statement runs and whose fetch then fails, as a connection lost while an
// answer is read does (the test data source's scripted "fetchfails"): each read answers failed with
// the driver's reason, never absent, a default or the rows it read before the failure, whatever
// native error the driver gives; the same read without the failure is its control.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <set>

#include "metacom/ColumnDefinitionList.h"
#include "metacom/EnumerationTexts.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/KvlMetaComPooledStatement.h"
#include "metacom/ObjectTypes.h"
#include "metacom/RowReader.h"
#include "platform/Text.h"
#include "tests/metacom/MetaComRepositoryTest.h"

namespace Kelvarin::Testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Written into the scripted answer and then looked for in the reported failure, which shows that
// the driver's own text came through.
constexpr char kLinkLost[] = "Link lost while reading.";

// What a read gave: "failed: " and its reason, else what it read.
std::string Failed(const std::wstring& reason) { return "failed: " + Platform::ToUtf8(reason); }
// Turns the three outcomes of a lookup into distinct strings, so one comparison tells them apart.
// Failure is tested before absence, and show runs only on a value that was found.
template <typename T, typename Show>
std::string Of(const Platform::Lookup<T>& read, Show show) {
  if (read.IsFailed()) return Failed(read.Failure());
  return read.IsAbsent() ? "absent" : show(read.Value());
}

// Both helpers below rewrite the scripted answers first and then replace metaCom_. Objects and
// statements taken from the earlier metaCom_ must not be used after either call.
class MetaComFetchFailureTest : public MetaComRepositoryTest {
 protected:
  // A fresh metadata access object whose connections fetch the rows of the requests that hold
  // `match` up to `rows` of them, each further fetch failing with native error `native`.
  void FailFetchesOf(const std::string& match, int rows, int native) {
    // Opening the file truncates it, so one rule is in force at a time, and the temporary stream
    // closes at the end of the statement, before the new access object is made. For the first case
    // below, the rule reads "match contains SELECT dw_parameter_value FROM", "engine", "fetchfails
    // 0 08S01 0 Link lost while reading." and "end", each on its own line.
    std::ofstream(ScriptedAnswersFile(folder_.Path()))
        << "match contains " << match << "\nengine\nfetchfails " << rows << " 08S01 " << native << " " << kLinkLost
        << "\nend\n";
    metaCom_ = MakeMetaCom();
  }
  // Opening the file for writing empties it, which removes the rule of the case before.
  void FailNothing() {
    std::ofstream(ScriptedAnswersFile(folder_.Path())).flush();
    metaCom_ = MakeMetaCom();
  }
  // Gives the reads that return a bool or an enumeration the same "failed: " form that Of gives a
  // lookup. It reads the last error of metaCom_, so it has to be called straight after the failed
  // read.
  std::string Reason() { return Failed(metaCom_->LastErrorWithDiagnostic()); }
};

// Each read that fails after one row has two rows seeded for it, so a read that kept what it had
// and reported success would show a shorter answer than its control.
TEST_P(MetaComFetchFailureTest, AReadWhoseFetchFailsAfterItsRowsFailsWithTheReason) {
  Seed().SetParameter("REGION", "EU");
  Seed().SetParameter("REGION_2", "US");
  const int source = Seed().AddConnection({.name = "Source", .odbcSource = "src"});
  Seed().AddTarget({.name = "first", .connectionKey = source});
  Seed().AddTarget({.name = "second", .connectionKey = source});
  const int table = Seed().AddStageTable("orders", 0);
  Seed().AddTableAttributes(table, "D", {{"ta_text_1", Text("CREATE TABLE $OBJECT$ (k INTEGER)")}});
  Seed().AddTableAttributes(table, "S", {{"ta_text_5", Text("COLLECT STATISTICS ON $OBJECT$ COLUMN (k)")}});
  int order = 0;
  // The counter gives the columns order 1 and 2, and the same number goes as text into the primary
  // index indicator. Neither is '0', so both columns belong to the index, in the order id, region.
  for (const char* column : {"id", "region"}) {
    Seed().Insert("kv_stage_col", {{"sc_obj_key", Number(table)}, {"sc_col_name", Text(column)},
                                   {"sc_order", Number(++order)}, {"sc_primary_index_ind", Text(std::to_string(order))}});
  }
  for (const char* index : {"ix_id", "ix_region"}) Seed().AddIndex(table, {.name = index});
  const int loadTable = Seed().AddLoadTable({.name = "load_orders"});
  const int script = Seed().AddScript({.name = "copy", .lines = {"cp a b", "cp c d"}});
  const int exportKey = Seed().AddObject("extract", ObjectType::Export);
  // The order starts again at 1 for the export's columns, which are a separate list.
  order = 0;
  for (const char* sourceTable : {"a", "b"}) {
    Seed().Insert("kv_export_col", {{"ec_obj_key", Number(exportKey)}, {"ec_order", Number(++order)},
                                    {"ec_src_table", Text(sourceTable)}});
  }
  // One row for each of the two names that the system columns case counts.
  for (const char* kind : {"dw_load_date", "dw_create_time"}) {
    Seed().Insert("kv_meta_names", {{"mn_object", Text(kind)}, {"mn_name", Text("named")}});
  }
  // The only Hive connection in the repository. It hangs on its own target, so the count of
  // targets for the connection "Source" stays at 2.
  Seed().AddTarget({.name = "lake", .connectionKey = Seed().AddConnection({.name = "hive", .databaseType = DatabaseType::Hive})});

  const auto object = [](int key) {
    structKvlObject record;
    record.objectKey = key;
    return record;
  };
  // The match text has to occur in the statement meant to fail, and not in an earlier statement of
  // the same run, or the failure would strike elsewhere. The control is what run gives when
  // nothing fails.
  struct Case {
    const char* read;
    std::string match;  // a text of its statement
    int rows;           // fetched before the failure
    int native;         // the failure's native error: 100 is "no rows" only of a call that did not fail
    std::function<std::string()> run;
    std::string control;
  } cases[] = {
      {"a parameter", "SELECT dw_parameter_value FROM", 0, 0,
       [&] { return Of(metaCom_->GetParameterValue(L"REGION"), Platform::ToUtf8); }, "EU"},
      {"parameters named like", "SELECT dw_parameter_name, dw_parameter_value FROM", 1, 0,
       [&] {
         // The names and values are joined, so a read that took its first row for the whole answer
         // would show up as "REGION=EU;" alone.
         return Of(metaCom_->GetParametersLike(L"REGION%"), [](const auto& found) {
           std::string names;
           for (const auto& [name, value] : found) names += Platform::ToUtf8(name + L"=" + value + L";");
           return names;
         });
       },
       "REGION=EU;REGION_2=US;"},
      {"an attribute text", "AND ta_type = 'D'", 0, 100,
       [&] { return Of(metaCom_->GetTableAttributeText(table, 12), Platform::ToUtf8); },
       "CREATE TABLE $OBJECT$ (k INTEGER)"},
      {"a connection", "dc_authentication FROM", 0, 0,
       [&] {
         structKvlConnection connection;
         connection.connectionKey = source;
         return metaCom_->GetConnectionInfo(connection, true) ? Platform::ToUtf8(connection.name) : Reason();
       },
       "Source"},
      {"a connection's targets", "SELECT dt_target_key FROM", 1, 0,
       [&] {
         // The same call as in the case before, now failing in its second query: the connection's
         // own row has been read by then, and the call must still answer false.
         structKvlConnection connection;
         connection.connectionKey = source;
         return metaCom_->GetConnectionInfo(connection, true) ? std::to_string(connection.targetKeys.size()) : Reason();
       },
       "2"},
      {"an object", "kv_obj_object LEFT JOIN", 0, 0,
       [&] {
         // Anything but Found goes to Reason(), so an object wrongly reported as missing would not
         // pass unnoticed: its text would lack the driver's reason.
         structKvlObject record = object(table);
         return metaCom_->LookupObject(record, true, false) == KvlObjectLookupResult::Found ? Platform::ToUtf8(record.name)
                                                                                          : Reason();
       },
       "orders"},
      {"a load table", "kv_load_tab LEFT OUTER JOIN", 0, 0,
       [&] {
         structKvlLoadTable record;
         record.loadTableKey = loadTable;
         return Of(metaCom_->GetLoadTableInfo(record), [](auto) { return std::string("read"); });
       },
       "read"},
      {"a script's lines", "SELECT sl_line FROM", 1, 0,
       [&] { return Of(metaCom_->GetScriptLines(script), Platform::ToUtf8); }, "cp a b{KV_EOL}cp c d{KV_EOL}"},
      {"an export's source tables", "SELECT ec_src_table FROM", 1, 0,
       [&] {
         std::set<std::wstring> tables;
         return metaCom_->GetExportSourceTable(exportKey, tables, true) ? std::to_string(tables.size()) : Reason();
       },
       "2"},
      {"a table's indexes", "SELECT ih_index_name, ih_index_key", 1, 0,
       [&] {
         IndexList list;
         list.key = table;
         return metaCom_->GetIndexHeaders(false, list, false, false, false) ? std::to_string(list.count) : Reason();
       },
       "2"},
      {"a table's columns", "_compress_value, ", 1, 0,
       [&] {
         std::unique_ptr<ColumnDefinitionList> columns = MakeColumnDefinitionList();
         columns->objectKey = table;
         columns->objectType = ObjectType::StageTable;
         return metaCom_->GetColumnInfo(object(table), *columns) ? std::to_string(columns->columnCount) : Reason();
       },
       "2"},
      {"a primary index's columns", "_primary_index_ind,'N') <> '0'", 1, 0,
       [&] {
         // The storage record names its object and database type itself, because the read takes
         // them from there. The control "id,region" needs both index columns, so it also shows
         // that the single row read before the failure is not passed off as the index.
         TableStorageInfo storage;
         storage.objectKey = table;
         storage.objectType = ObjectType::StageTable;
         storage.databaseType = DatabaseType::Teradata;
         return metaCom_->GetTableStorage(storage, 1) ? Platform::ToUtf8(storage.indexColumns) : Reason();
       },
       "id,region"},
      {"a stored statistics statement", "AND ta_type = 'S'", 0, 0,
       [&] {
         // The statistics read works on a record that LookupObject has filled, so the lookup comes
         // first. The control shows $OBJECT$ in the stored text replaced by the qualified name
         // kvrepo.orders.
         structKvlObject record = object(table);
         std::wstring statement;
         if (metaCom_->LookupObject(record, true, false) != KvlObjectLookupResult::Found) return Reason();
         return metaCom_->GetObjectStatistics(record, 11, statement) ? Platform::ToUtf8(statement) : Reason();
       },
       "COLLECT STATISTICS ON kvrepo.orders COLUMN (k)"},
      {"the system columns' names", "kv_meta_names", 1, 100,
       [&] {
         // Adding the two has_value() results counts the names found: 2 with both rows, 1 if the
         // read stopped after the first and passed as complete.
         DefaultColumnNames names;
         return metaCom_->LoadDefaultColumnNames(names) ? std::to_string(names.loadDate.has_value() +
                                                                         names.createTime.has_value())
                                                        : Reason();
       },
       "2"},
      {"whether a Hive target is there", "WHERE dc_db_type_ind =", 0, 100,
       [&] { return Of(metaCom_->IsThereAnyHiveTargetConnection(), [](auto) { return std::string("there"); }); },
       "there"},
  };
  // The control runs first: without it, a read that failed for some other reason, or never reached
  // its rows, could look like a pass. The lambdas reach metaCom_ through the fixture, so the same
  // run uses the new access object each time it is replaced.
  for (const Case& c : cases) {
    FailNothing();
    EXPECT_EQ(c.run(), c.control) << c.read;
    FailFetchesOf(c.match, c.rows, c.native);
    // Kept in a variable so that both expectations look at the result of one run.
    const std::string failed = c.run();
    EXPECT_THAT(failed, StartsWith("failed: ")) << c.read;
    EXPECT_THAT(failed, HasSubstr(kLinkLost)) << c.read;
  }
}

// The reads whose callers pass their failure text on as it is (a job class's message, its audit
// row) carry the driver's reason in it, after the read's own message.
TEST_P(MetaComFetchFailureTest, AReadWhoseCallersPassItsFailureOnCarriesTheReasonInIt) {
  // Each read in the table below needs a row of its own to succeed in its control run: a
  // connection with a target, a stage table in that target, a script, and a properties text for
  // the connection.
  const int connection = Seed().AddConnection({.name = "Source", .odbcSource = "src"});
  const int target = Seed().AddTarget({.name = "sales", .connectionKey = connection});
  const int table = Seed().AddStageTable("orders", target);
  const int script = Seed().AddScript({.name = "copy", .lines = {"cp a b"}});
  Seed().Insert("kv_object_attributes", {{"oat_obj_key", Number(connection)},
                                         {"oat_att_type", Text("ConnectionProperties")},
                                         {"oat_att_values_json", Text("{}")}});
  // Shared by two cases, because one lookup runs two statements: failing the first gives the
  // "object info" message and failing the second the "additional info" one.
  const auto lookup = [&] {
    structKvlObject object;
    object.objectKey = table;
    return metaCom_->LookupObject(object, true, false) == KvlObjectLookupResult::Found;
  };
  // Also shared by two cases: the connection's own row and its targets are read by separate
  // statements with separate messages.
  const auto readConnection = [&] {
    structKvlConnection record;
    record.connectionKey = connection;
    return metaCom_->GetConnectionInfo(record, true);
  };
  // The match picks the statement that fails, and the message is the read's own text that must
  // then come first in LastError.
  struct Case {
    std::string match;  // a text of the read's statement
    std::function<bool()> run;
    std::string message;
  } cases[] = {
      {"kv_obj_object LEFT JOIN", lookup, "Attempt to read object info has failed!\n"},
      {"kv_stage_tab WHERE st_obj_key", lookup, "Attempt to read object additional info has failed!\n"},
      {"dc_authentication FROM", readConnection, "Attempt to read connection info has failed!\n"},
      {"SELECT dt_target_key FROM", readConnection, "Attempt to read connection targets has failed!\n"},
      {"dt_tgt_attributes FROM",
       [&] {
         structKvlTarget record;
         record.targetKey = target;
         return metaCom_->GetTargetInfo(record);
       },
       "Attempt to read target info has failed!\n"},
      {"kv_scr_header JOIN",
       [&] {
         structKvlScript record;
         record.scriptKey = script;
         return metaCom_->GetScriptInfo(record);
       },
       "Attempt to read Script info has failed!\n"},
      {"'ConnectionProperties'",
       [&] {
         std::wstring json;
         return metaCom_->GetConnectionProperties(connection, json);
       },
       "Attempt to read UI config fields has failed!\n"},
  };
  for (const Case& c : cases) {
    FailNothing();
    EXPECT_TRUE(c.run()) << c.message << Platform::ToUtf8(metaCom_->LastError);
    // With 0 rows the very first fetch fails, and native error 0 gives the read no error number to
    // go by.
    FailFetchesOf(c.match, 0, 0);
    EXPECT_FALSE(c.run()) << c.message;
    // The order matters as well as the content: "Attempt to read target info has failed!", a line
    // break, a space and then the driver's text, which begins with [tdlite].
    EXPECT_THAT(Platform::ToUtf8(metaCom_->LastError), StartsWith(c.message + " [tdlite]")) << c.message;
    EXPECT_THAT(Platform::ToUtf8(metaCom_->LastError), HasSubstr(kLinkLost)) << c.message;
  }
}

// A row that was fetched has every column: a column that reads no data fails its row, never ends
// the rows, which a reader would take for all there are.
TEST_P(MetaComFetchFailureTest, AColumnThatReadsNoDataFailsItsRow) {
  // Answers SQL_NO_DATA, the code that a fetch gives at the end of the rows, for a column of a row
  // that is there.
  class NoData final : public ResultColumn {
   public:
    SQLRETURN Read(KvOdbcHandle, SQLUSMALLINT) override { return SQL_NO_DATA; }
    bool IsNull() const override { return true; }
  };
  Seed().SetParameter("REGION", "EU");
  CKvlMetaCom::PooledStatement statement(*metaCom_);
  // The statement has a handle only once Acquire has succeeded, so the test stops here if it
  // fails.
  ASSERT_TRUE(statement.Acquire());
  ASSERT_EQ(statement.Execute(L"SELECT dw_parameter_name, dw_parameter_value FROM kvrepo.dw_parameter"), SQL_SUCCESS);
  TextColumn name(64);
  NoData value;
  // The columns are given in the order of the select list: name reads column 1 and value column 2.
  RowReader reader(statement.Handle(), {&name, &value});
  // SQL_NO_DATA here would look to a loop over Fetch like the normal end of the rows.
  EXPECT_EQ(reader.Fetch(), SQL_ERROR);
  // The first column was read before the second failed, which shows that the row itself had been
  // fetched.
  EXPECT_EQ(name.Value(), L"REGION");
}

// Runs on the tdlite repository alone, since the tests depend on the scripted answers of that data
// source.
INSTANTIATE_TEST_SUITE_P(Repositories, MetaComFetchFailureTest, ::testing::Values(TdLiteRepository()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace Kelvarin::Testing
