// The template metadata object and the template readers and writers of the metadata access
// object, against the Teradata test repository through the driver manager.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "dao/Templates/TemHeaderTable.h"
#include "dao/Templates/TemLineTable.h"
#include "dao/TwoConnectionMetadataDaoFactory.h"
#include "metacom/ObjectTypes.h"
#include "platform/Text.h"
#include "services/KvlTemplateCom.h"
#include "tests/dao/CallerHandles.h"
#include "tests/metacom/MetaComRepositoryTest.h"

namespace Kelvarin::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using TemplateEngine::OperationType;

// Seeds templates, links and mappings straight into the tables, then lets the tests go through the
// metadata objects and compare the rows left behind.
class TemplateMetadataTest : public MetaComRepositoryTest {
 protected:
  // An object of type 4 with its header and, for a script template, its 'F' row.
  int AddTemplate(const std::string& name, const Repository::ColumnValues& header = {{"th_type", Text("3")}},
                  std::optional<Repository::ColumnValues> attributes = Repository::ColumnValues{
                      {"ta_ind_1", Text("W")}, {"ta_val_1", Number(4)}}) {
    // The object row comes first, as its key ties the header and the attribute row to it.
    const int key = Seed().AddObject(name, ObjectType::Template);
    Repository::ColumnValues row{{"th_obj_key", Number(key)}, {"th_name", Text(name)}, {"th_author", Text("ann")},
                                 {"th_created", Text("2024-01-02 03:04:05")}};
    // The caller's columns are appended to the four fixed ones, so they must not name any of those
    // again.
    row.insert(row.end(), header.begin(), header.end());
    Seed().Insert("kv_tem_header", row);
    // Passing nullopt leaves the row out entirely, which differs from a row whose columns are
    // null.
    if (attributes) Seed().AddTableAttributes(key, "F", *attributes);
    return key;
  }
  // Writes one 'L' row in which each slot number selects a pair of columns: slot 2 with '3' and
  // key 9 sets ta_ind_2 to '3' and ta_val_2 to 9. Slots not named are not set.
  void AddLinks(int objectKey, const std::vector<std::pair<int, std::pair<std::string, int>>>& slots) {
    Repository::ColumnValues values;
    for (const auto& [slot, link] : slots) {
      values.push_back({"ta_ind_" + std::to_string(slot), Text(link.first)});
      values.push_back({"ta_val_" + std::to_string(slot), Number(link.second)});
    }
    Seed().AddTableAttributes(objectKey, "L", values);
  }
  // A mapping keeps its templates in two key columns of its own attribute table and not in link
  // slots. Nullopt stores NULL, while 0 is stored as 0, so tests can tell the two apart.
  int AddSourceMapping(std::optional<int> update, std::optional<int> custom) {
    const int key = static_cast<int>(Seed().Insert("kv_source_mapping_tab", {{"smt_table_name", Text("map")}}));
    Seed().Insert("kv_source_mapping_att", {{"sma_source_mapping_key", Number(key)},
                                            {"sma_update_template_key", update ? Number(*update) : nullptr},
                                            {"sma_custom_template_key", custom ? Number(*custom) : nullptr}});
    return key;
  }
  // The template of the key, none unless it could be opened.
  std::unique_ptr<IKvlTemplateCom> Open(int key) {
    // The result is moved out of the lookup, so the caller becomes the owner. An absent template
    // and a failed read both give null here.
    auto opened = CKvlTemplateCom::OpenTemplate(*metaCom_, key);
    return opened.IsFound() ? std::move(opened).Value() : nullptr;
  }
  // The template the object links for `operation`: its key, 0 when there is none; a failure throws.
  int FoundKey(int objectKey, std::int32_t objectType, OperationType operation) {
    auto found = CKvlTemplateCom::FindTemplateForObject(*metaCom_, objectKey, objectType, operation);
    // A failure is thrown so that a test expecting 0 cannot pass on a broken read.
    if (found.IsFailed()) throw std::runtime_error(Platform::ToUtf8(found.Failure()));
    return found.IsFound() ? found.Value()->GetKey() : 0;
  }
  // Returns each row as one string with its columns joined by a bar and null shown as NULL, so
  // that a whole row compares in one step.
  std::vector<std::string> Rows(const std::string& sql, int columns) const {
    std::vector<std::string> rows;
    Repository::SqliteStatement statement(Db(), sql);
    while (statement.Step()) {
      std::string row;
      for (int column = 0; column < columns; ++column) {
        row += (column > 0 ? "|" : "") + statement.OptionalText(column).value_or("NULL");
      }
      rows.push_back(row);
    }
    return rows;
  }
};

TEST_P(TemplateMetadataTest, HeadersReadAsScriptKindOrTypeLetterWithTheirDatabaseType) {
  // A registered language is needed for the case whose header points to a script language by key.
  const int language = Seed().AddScriptLanguage({.name = "Py"});
  struct Case {
    Repository::ColumnValues header;
    std::optional<Repository::ColumnValues> attributes;
    bool opens;
    char16_t code;
    char16_t letter;
    std::int32_t databaseType;
  };
  // The 'F' row's type counts for script templates: 13 with an indicator is read, 14 without one
  // cannot be opened, and no row at all gives -1. The letter U reads as code '0' with its letter
  // and ignores the 99. A missing or unknown type cannot be opened.
  const Case cases[] = {
      {{{"th_type", Text("3")}}, Repository::ColumnValues{{"ta_ind_1", Text("R")}, {"ta_val_1", Number(13)}}, true,
       u'3', 0, 13},
      {{{"th_type", Text("3")}}, Repository::ColumnValues{{"ta_val_1", Number(14)}}, false, 0, 0, 0},
      {{{"th_type", Text("3")}}, std::nullopt, true, u'3', 0, -1},
      {{{"th_type", Text("U")}}, Repository::ColumnValues{{"ta_val_1", Number(99)}}, true, u'0', u'U', -1},
      {{{"th_type", Text("x")}}, Repository::ColumnValues{{"ta_val_1", Number(2)}}, true, u'x', 0, 2},
      {{{"th_type", Text("x")}, {"th_script_language_key", Number(language)}}, std::nullopt, true, u'x', 0, -1},
      {{}, std::nullopt, false, 0, 0, 0},
      {{{"th_type", Text("z")}}, std::nullopt, false, 0, 0, 0},
  };
  int index = 0;
  for (const Case& c : cases) {
    // The cases have no names, so the index is what identifies a failing one; it is advanced only
    // after the trace has taken it.
    SCOPED_TRACE(index);
    const int key = AddTemplate("t" + std::to_string(index++), c.header, c.attributes);
    const Platform::Lookup<TemplateInfo> read = metaCom_->ReadTemplateInfo(key);
    // A header that is there but cannot be opened is no missing template.
    ASSERT_EQ(read.IsFound(), c.opens);
    if (!c.opens) {
      EXPECT_TRUE(read.IsFailed());
      EXPECT_THAT(Platform::ToUtf8(read.Failure()), HasSubstr("cannot be opened"));
      continue;
    }
    const TemplateInfo& info = read.Value();
    EXPECT_EQ(info.scriptType.Code(), c.code);
    EXPECT_EQ(info.typeLetter, c.letter);
    EXPECT_EQ(info.databaseType, c.databaseType);
    EXPECT_EQ(info.author, L"ann");
    // A header without a user key reads as -1, which keeps it apart from the real key 0 checked
    // further down.
    EXPECT_EQ(info.userKey, -1);
  }
  // Key 0 and an unknown key are absent, not failed, in contrast to the headers above that exist
  // but cannot be opened.
  EXPECT_TRUE(metaCom_->ReadTemplateInfo(0).IsAbsent());
  EXPECT_TRUE(metaCom_->ReadTemplateInfo(9999).IsAbsent());
  const int readOnly = AddTemplate("ro", {{"th_type", Text("x")}, {"th_script_language_key", Number(language)},
                                          {"th_user_key", Number(0)}});
  // An attribute row of type 'Z' does not make the template read-only, as the last expectation
  // shows.
  Seed().Insert("kv_table_attributes", {{"ta_obj_key", Number(readOnly)}, {"ta_type", Text("Z")}});
  const Platform::Lookup<TemplateInfo> read = metaCom_->ReadTemplateInfo(readOnly);
  ASSERT_TRUE(read.IsFound());
  const TemplateInfo& info = read.Value();
  // For a template with a script language the type's number is the language key and its name comes
  // from the language row.
  EXPECT_EQ(info.scriptType.Number(), language);
  EXPECT_EQ(info.scriptType.Name(), L"Py");
  EXPECT_EQ(info.userKey, 0);
  EXPECT_FALSE(info.readOnly);
}

TEST_P(TemplateMetadataTest, TheTemplateAnObjectLinksForAPurposeIsFoundAndOpened) {
  const int ddl = AddTemplate("ddl");
  const int other = AddTemplate("other");
  const int table = Seed().AddObject("fact", ObjectType::FactTable);
  // Slot 2 is the one that must win for '3', since slot 3 repeats the purpose with another
  // template. Slot 4 has a purpose but key 0.
  AddLinks(table, {{1, {"6", other}}, {2, {"3", ddl}}, {3, {"3", other}}, {4, {"1", 0}}});
  const auto found = CKvlTemplateCom::FindTemplateForObject(*metaCom_, table, ObjectType::FactTable,
                                                            OperationType::CreateDdl);
  ASSERT_TRUE(found.IsFound());
  EXPECT_EQ(found.Value()->GetKey(), ddl);
  EXPECT_EQ(found.Value()->GetName(), L"ddl");
  EXPECT_EQ(FoundKey(table, ObjectType::FactTable, OperationType::UpdateProcedure), 0);  // key 0
  EXPECT_EQ(FoundKey(table, ObjectType::FactTable, OperationType::IndexCreateDdl), 0);
  EXPECT_EQ(FoundKey(table, ObjectType::FactTable, OperationType::None), 0);

  TemplateLinks links;
  // The link with key 0 is kept in the map, which is why two entries remain: '3' and '1'. Only the
  // search for a template treats it as none.
  ASSERT_TRUE(CKvlTemplateCom::ReadTemplateLinks(*metaCom_, table, ObjectType::FactTable, links));
  EXPECT_EQ(links.size(), 2u);  // '6' is no purpose of a table, the second '3' loses to the first
  const int gone = Seed().AddObject("gone", ObjectType::FactTable);
  // A link to a key without a template counts as no template. Were it a failure, the helper would
  // throw.
  AddLinks(gone, {{1, {"3", 4242}}});
  EXPECT_EQ(FoundKey(gone, ObjectType::FactTable, OperationType::CreateDdl), 0);

  const int mapping = AddSourceMapping(0, ddl);
  // For a mapping the purpose selects the column: the custom key finds the template, and the
  // update key of 0 finds none.
  EXPECT_EQ(FoundKey(mapping, ObjectType::SourceMapping, OperationType::CustomProcedure), ddl);
  EXPECT_EQ(FoundKey(mapping, ObjectType::SourceMapping, OperationType::UpdateProcedure), 0);
}

TEST_P(TemplateMetadataTest, SettersGuardTheirValuesAndASaveWritesBackOnlyWhatChanged) {
  // The apostrophe here and those in the later values would break a statement that put text into
  // SQL without quoting it properly.
  const int key = AddTemplate("O'Neil", {{"th_type", Text("3")}, {"th_purpose", Text("p")}});
  auto edited = Open(key);
  ASSERT_NE(edited, nullptr);
  // A save with no pending change succeeds, so callers need not ask first whether anything
  // changed.
  EXPECT_TRUE(edited->Save());  // nothing to write
  // Each refused setter must leave the template as it was; the row compared after the save shows
  // only the accepted values.
  EXPECT_FALSE(edited->SetName(L""));
  EXPECT_FALSE(edited->SetDatabaseType(14));
  EXPECT_FALSE(edited->SetType(u'X'));  // a script template takes no letter
  EXPECT_FALSE(edited->SetScriptType(TemplateScriptType::FromCode(u'z', std::nullopt, L"")));
  EXPECT_TRUE(edited->SetScriptType(TemplateScriptType::BuiltIn(u'3')));  // the same: nothing changes
  // Changing to a language script has to write two columns, the type code and the language key 5.
  EXPECT_TRUE(edited->SetScriptType(TemplateScriptType::FromCode(u'x', 5, L"Py")));
  EXPECT_TRUE(edited->SetPurpose(L"it's the purpose"));
  EXPECT_TRUE(edited->SetName(L"O'Neil's"));
  edited->SetStatus(L"draft's");
  ASSERT_TRUE(edited->Save());
  // The name is stored in both the object row and the header, and a rename has to reach both.
  EXPECT_EQ(Rows("SELECT oo_name FROM kv_obj_object WHERE oo_obj_key = " + std::to_string(key), 1),
            std::vector<std::string>{"O'Neil's"});
  // The update time varies from run to run, so only its presence is checked.
  EXPECT_EQ(Rows("SELECT th_name, th_purpose, th_type, th_status, th_user_key, th_script_language_key, "
                 "th_updated IS NOT NULL FROM kv_tem_header WHERE th_obj_key = " + std::to_string(key),
                 7),
            std::vector<std::string>{"O'Neil's|it's the purpose|x|draft's|NULL|5|1"});

  // A header read with no editor is saved with none, not with a made-up user -1.
  auto reread = Open(key);
  EXPECT_EQ(reread->GetUserKey(), -1);
  // An empty status is stored as NULL and not as an empty string.
  reread->SetStatus(L"");
  ASSERT_TRUE(reread->Save());
  EXPECT_EQ(Rows("SELECT th_user_key, th_status FROM kv_tem_header WHERE th_obj_key = " + std::to_string(key), 2),
            std::vector<std::string>{"NULL|NULL"});
  // The user key is set before the template becomes read-only, so a change is pending when the
  // save is refused.
  reread->SetUserKey(8);
  reread->SetReadOnly(true);
  EXPECT_FALSE(reread->Save());  // read-only: nothing written, the changes stay pending
  EXPECT_FALSE(reread->SetPurpose(L"x"));
  EXPECT_EQ(Rows("SELECT th_user_key FROM kv_tem_header WHERE th_obj_key = " + std::to_string(key), 1),
            std::vector<std::string>{"NULL"});
}

TEST_P(TemplateMetadataTest, ATextRoundTripReplacesTheOldLines) {
  const int key = AddTemplate("ddl");
  for (int line = 1; line <= 3; ++line) {
    // The stored lines end in blanks, to show what reading does with them.
    Seed().Insert("kv_tem_line",
                  {{"tl_obj_key", Number(key)}, {"tl_line_no", Number(line)}, {"tl_line", Text("old   ")}});
  }
  {
    auto saved = Open(key);
    bool loaded = false;
    // Reading drops the trailing blanks and ends each line with a newline, so three stored lines
    // give three lines of text.
    EXPECT_EQ(saved->GetCode(&loaded), L"old\nold\nold\n");
    EXPECT_TRUE(loaded);
    // Nothing calls Save here: the end of the block destroys the object, and that writes the new
    // text.
    EXPECT_TRUE(saved->SetCode(L"CREATE TABLE 'a' (\n  x INT -- it's\n  )  "));
  }  // destroyed: saved
  auto reopened = Open(key);
  bool loaded = false;
  // The indentation of the second line survives, while the last line loses the blanks on both
  // sides and gains a newline.
  EXPECT_EQ(reopened->GetCode(&loaded), L"CREATE TABLE 'a' (\n  x INT -- it's\n)\n");
  EXPECT_TRUE(loaded);

  // The rows are read a second time through the data access classes, which shows how the text is
  // split in the table and not just that it reads back.
  CallerHandles handles({repository_.dataSource, repository_.user, repository_.password});
  // One connection serves as both of the factory's connections.
  TwoConnectionMetadataDaoFactory factory(handles.environment, handles.connection, handles.connection);
  std::vector<std::string> lines;
  for (auto rows = factory.CreateTemLineTable(nullptr)->GetByKey(key); !rows->IsEnd(); rows->MoveNext()) {
    lines.push_back(std::to_string(rows->Current().lineNo.Value()) + "=" +
                    Platform::ToUtf8(Rdbms::ToWString(rows->Current().line)));
  }
  // The stored lines keep their newline except the last, and numbering starts again at 1. None of
  // the old lines remains.
  EXPECT_THAT(lines, ElementsAre("1=CREATE TABLE 'a' (\n", "2=  x INT -- it's\n", "3=)"));

  const int empty = AddTemplate("empty");
  auto noLines = Open(empty);
  // A template without lines is a successful read of an empty text, not a failed one.
  EXPECT_EQ(noLines->GetCode(&loaded), L"");
  EXPECT_TRUE(loaded);
  // The row is added after the first read, so an empty result must have been remembered as loaded
  // for the text to stay empty.
  Seed().Insert("kv_tem_line", {{"tl_obj_key", Number(empty)}, {"tl_line_no", Number(1)}, {"tl_line", Text("x")}});
  EXPECT_EQ(noLines->GetCode(nullptr), L"");  // loaded once, not asked again
}

TEST_P(TemplateMetadataTest, UsersOfATemplateAgreeWithTheDataAccessClassAndDeleteRemovesLinksThenRows) {
  const int used = AddTemplate("used");
  const int other = AddTemplate("other");
  const int table = Seed().AddObject("fact", ObjectType::FactTable);
  // The table uses the template in slots 3 and 7 and another one in slot 2, so deleting must tell
  // the slots of one row apart.
  AddLinks(table, {{2, {"2", other}}, {3, {"1", used}}, {7, {"4", used}}});
  // Both keys of the mapping name the same template, so it has to be listed twice, once for each
  // purpose.
  const int mapping = AddSourceMapping(used, used);
  Seed().Insert("kv_tem_line", {{"tl_obj_key", Number(used)}, {"tl_line_no", Number(1)}, {"tl_line", Text("x")}});
  const int dw = Seed().AddConnection({.name = "dw"});
  // A default template of a connection also refers to the key. It is not among the listed users,
  // yet its row must go with the template.
  Seed().Insert("kv_dbc_default_template", {{"ddt_connect_key", Number(dw)}, {"ddt_table_type_key", Number(5)},
                                            {"ddt_template_key", Number(used)}, {"ddt_operation_type", Text("C")}});

  auto opened = Open(used);
  UserSet users;
  ASSERT_TRUE(opened->ListUsers(users));
  EXPECT_FALSE(opened->ListUsers(users));  // the set must be empty
  std::vector<std::string> listed;
  // Object, type and purpose are joined into one text so that the two sources, which return
  // different types, can be compared.
  for (const TemplateUser& user : users) {
    listed.push_back(std::to_string(user.objectKey) + "/" + std::to_string(user.objectType) + ":" +
                     static_cast<char>(user.operation.Code()));
  }
  CallerHandles handles({repository_.dataSource, repository_.user, repository_.password});
  TwoConnectionMetadataDaoFactory factory(handles.environment, handles.connection, handles.connection);
  std::vector<std::string> fromTable;
  for (const auto& user : factory.CreateTemHeaderTable(nullptr)->GetObjectsUsingTemplate(used)) {
    fromTable.push_back(std::to_string(user.objectKey) + "/" + std::to_string(user.objectType) + ":" +
                        static_cast<char>(user.operationType.Code()));
  }
  // The texts contain the type numbers, 5 for the fact table and 69 for the source mapping.
  const std::string t = std::to_string(table) + "/5:";
  const std::string m = std::to_string(mapping) + "/69:";
  EXPECT_THAT(listed, ::testing::UnorderedElementsAre(t + "1", t + "4", m + "1", m + "2"));
  // Both lists are sorted because the sources need not return their users in the same order.
  std::sort(listed.begin(), listed.end());
  std::sort(fromTable.begin(), fromTable.end());
  EXPECT_EQ(fromTable, listed);

  // Without the flag a template in use is refused with 1, and both headers are still there
  // afterwards.
  EXPECT_EQ(opened->Delete(false), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM kv_tem_header"), 2);
  EXPECT_EQ(opened->Delete(true), 0);
  // The remaining link moves from slot 2 to slot 1, so the links left in a row are packed from the
  // front and the freed slots become null.
  EXPECT_EQ(Rows("SELECT ta_ind_1, ta_val_1, ta_ind_2, ta_val_2, ta_ind_3 FROM kv_table_attributes WHERE ta_type = "
                 "'L' AND ta_obj_key = " + std::to_string(table),
                 5),
            std::vector<std::string>{"2|" + std::to_string(other) + "|NULL|NULL|NULL"});
  // The mapping's own row stays; just its two references are cleared.
  EXPECT_EQ(Rows("SELECT sma_update_template_key, sma_custom_template_key FROM kv_source_mapping_att", 2),
            std::vector<std::string>{"NULL|NULL"});
  const std::string k = std::to_string(used);
  // Counts cannot be negative, so a sum of 0 proves that each of the five tables is rid of the
  // key.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM kv_obj_object WHERE oo_obj_key = " + k) +
                Count("SELECT COUNT(*) FROM kv_tem_header WHERE th_obj_key = " + k) +
                Count("SELECT COUNT(*) FROM kv_table_attributes WHERE ta_obj_key = " + k) +
                Count("SELECT COUNT(*) FROM kv_tem_line WHERE tl_obj_key = " + k) +
                Count("SELECT COUNT(*) FROM kv_dbc_default_template WHERE ddt_template_key = " + k),
            0);
  // The other template's header survives.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM kv_tem_header"), 1);
}

TEST_P(TemplateMetadataTest, WritingLinksReplacesAnObjectsRowOrSetsAMappingsTwoKeys) {
  const int table = Seed().AddObject("fact", ObjectType::FactTable);
  // Slot 5 is filled beforehand to show whether a write replaces the row or merely adds to it.
  AddLinks(table, {{5, {"9", 1}}});
  // The apostrophe as a purpose code checks that codes, too, are quoted when written.
  const TemplateLinks links{{OperationType(u'\'', 1), 3}, {OperationType::CreateDdl, 4}};
  ASSERT_TRUE(metaCom_->WriteTemplateLinks(table, ObjectType::FactTable, links));
  // The links fill slots 1 and 2 as '|3 and 3|4. The null in slot 5 shows that nothing of the
  // former row was kept.
  EXPECT_EQ(Rows("SELECT ta_ind_1, ta_val_1, ta_ind_2, ta_val_2, ta_ind_5 FROM kv_table_attributes WHERE ta_obj_key = " +
                     std::to_string(table),
                 5),
            std::vector<std::string>{"'|3|3|4|NULL"});
  // Writing no links removes the row instead of leaving an empty one.
  ASSERT_TRUE(metaCom_->WriteTemplateLinks(table, ObjectType::FactTable, {}));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM kv_table_attributes"), 0);
  // Key 0 is refused even when there is nothing to write.
  EXPECT_FALSE(metaCom_->WriteTemplateLinks(0, ObjectType::FactTable, {}));

  // This mapping starts without an attribute row, so the first write has to create it and the
  // second has to update that same row.
  const int bare = static_cast<int>(Seed().Insert("kv_source_mapping_tab", {{"smt_table_name", Text("m")}}));
  ASSERT_TRUE(metaCom_->WriteTemplateLinks(bare, ObjectType::SourceMapping, {{OperationType::CustomProcedure, 6}}));
  ASSERT_TRUE(metaCom_->WriteTemplateLinks(bare, ObjectType::SourceMapping,
                                           {{OperationType::UpdateProcedure, 7}, {OperationType::CustomProcedure, 8}}));
  // A single row with 7 and 8 shows that the second write replaced the 6 and did not insert
  // another row.
  EXPECT_EQ(Rows("SELECT sma_update_template_key, sma_custom_template_key FROM kv_source_mapping_att", 2),
            std::vector<std::string>{"7|8"});
  // A mapping has columns for two purposes only, so a link with any other purpose is refused.
  EXPECT_FALSE(metaCom_->WriteTemplateLinks(bare, ObjectType::SourceMapping, {{OperationType::LoadScript, 1}}));
  ASSERT_TRUE(metaCom_->WriteTemplateLinks(404, ObjectType::SourceMapping, {}));  // no such mapping: nothing
  // The unknown mapping reported success, yet it must not have gained a row.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM kv_source_mapping_att"), 1);
}

// The repository's name becomes part of the test name, so it may hold only characters that
// GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Repositories, TemplateMetadataTest, ::testing::Values(TdLiteRepository()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace Kelvarin::Testing
