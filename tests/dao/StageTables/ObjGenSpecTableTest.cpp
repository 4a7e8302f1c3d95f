// Generation texts on the Teradata test data source, made by the factory: the split over
// three columns at its edges, the view end marker, and the dependent rows made only for an
// existing owner.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "dao/StageTables/ObjGenSpecTable.h"
#include "tests/dao/RepositoryDaoTest.h"
#include "tests/support/RecordingStatement.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::HasSubstr;
using Testing::TdLiteRepositoryTest;

// Writes generation texts through a table object, reads them back and looks at the stored columns
// in between. A text goes out as a main part and two extension parts, which reading joins again;
// where they lie depends on the owner's type and on kind '1' or '2'. Owners have to be seeded
// first, since a write for a missing owner leaves no rows. The fixture tests use a database, while
// the last test compares the SQL texts kept by a recording statement and feeds it scripted
// answers.
constexpr std::int32_t kStageTable = 7;
constexpr std::int32_t kView = 18;
constexpr std::int32_t kSourceMapping = 69;

// A text of `length` characters with single quotes in it, each position telling where it is.
std::wstring QuotedText(std::size_t length) {
  // Positions 0, 7, 14 and so on hold a quote, and the pattern repeats only after 182 characters,
  // so parts joined in the wrong order show up. Position 3990, the last that fits a marked main
  // part, is a quote too, which tests doubling right at the seam.
  std::wstring text;
  for (std::size_t i = 0; text.size() < length; ++i) text += i % 7 == 0 ? L'\'' : static_cast<wchar_t>(L'a' + i % 26);
  return text;
}

class ObjGenSpecTableTest : public TdLiteRepositoryTest {
 protected:
  std::shared_ptr<IObjGenSpecTable> Table() {
    if (table_ == nullptr) table_ = Factory().CreateObjGenSpecTable(nullptr);
    return table_;
  }
  // A stage table with its object and record rows.
  int AddStageTable(const std::string& name) {
    const int key = Seed().AddObject(name, kStageTable);
    // The main part of kind '1' is written with an UPDATE of this row, so without it that part
    // would be lost.
    Seed().Insert("kv_stage_tab", {{"st_obj_key", std::int64_t{key}}, {"st_table_name", name}});
    return key;
  }
  int AddView(const std::string& name, const std::string& genSpec) {
    const int key = Seed().AddObject(name, kView);
    Seed().Insert("kv_view_tab",
                  {{"vt_obj_key", std::int64_t{key}}, {"vt_table_name", name}, {"vt_gen_spec", genSpec}});
    return key;
  }
  std::int64_t Rows(const std::string& table) const { return Count("" + table); }

 private:
  std::shared_ptr<IObjGenSpecTable> table_;
};

TEST_F(ObjGenSpecTableTest, TextsRoundTripAcrossThePartEdgesForEveryKindAndOwner) {
  const int stage = AddStageTable("stage_a");
  const int mapping =
      static_cast<int>(Seed().Insert("kv_source_mapping_tab", {{"smt_table_name", std::string("map_a")}}));
  struct Owner {
    std::int32_t objectType;
    int key;
  };
  for (const Owner owner : {Owner{kStageTable, stage}, Owner{kSourceMapping, mapping}}) {
    for (const wchar_t kind : {L'1', L'2'}) {
      // Up to 4000 characters fit the main column unmarked. From 4001 on, the marker takes 9 of
      // them and leaves 3991, so 7991 fills the first extension, 7992 puts one character into the
      // second and 11991 fills that too. The 17 has to stay last, because the check after the
      // loops expects cleared extensions.
      for (const std::size_t length : {0, 4000, 4001, 7991, 7992, 11991, 17}) {
        const std::wstring text = QuotedText(length);
        Table()->SetGenSpec(owner.objectType, owner.key, kind, text);
        EXPECT_EQ(Table()->GetGenSpec(owner.objectType, owner.key, kind), text)
            << "type " << owner.objectType << ", kind " << static_cast<char>(kind) << ", " << length << " characters";
      }
    }
  }
  // The last write was short: its extension parts are empty again.
  EXPECT_EQ(Value("SELECT ta_text_6 || '|' || ta_text_7 FROM kv_table_attributes WHERE ta_type = 'P'"), "|");
  EXPECT_EQ(Rows("kv_table_attributes"), 2) << "one 'P' and one 'C' row";
  EXPECT_EQ(Rows("kv_source_mapping_att"), 1);
  EXPECT_EQ(Rows("kv_source_mapping_xat"), 1);
}

TEST_F(ObjGenSpecTableTest, ALongTextIsStoredAsMarkedMainPartAndTwoExtensions) {
  const int stage = AddStageTable("stage_a");
  const std::wstring text = QuotedText(7992);
  Table()->SetGenSpec(kStageTable, stage, L'1', text);
  EXPECT_EQ(Value("SELECT length(st_gen_spec) || ' ' || substr(st_gen_spec, 1, 9) FROM kv_stage_tab"),
            "4000 EXTENDED~");
  EXPECT_EQ(Value("SELECT length(ta_text_6) || ' ' || length(ta_text_7) FROM kv_table_attributes WHERE ta_type = 'P'"),
            "4000 1");

  // A text that itself begins with the marker reads back without it.
  Table()->SetGenSpec(kStageTable, stage, L'1', L"EXTENDED~short");
  EXPECT_EQ(Table()->GetGenSpec(kStageTable, stage, L'1'), L"short");
}

TEST_F(ObjGenSpecTableTest, ATextTooLongToReadBackIsRefusedBeforeAnythingIsWritten) {
  const int stage = AddStageTable("stage_a");
  Table()->SetGenSpec(kStageTable, stage, L'2', L"kept");
  try {
    Table()->SetGenSpec(kStageTable, stage, L'2', QuotedText(11992));
    ADD_FAILURE() << "a text of 11992 characters was taken";
  } catch (const std::runtime_error& error) {
    EXPECT_THAT(error.what(), HasSubstr("11992 characters cannot be stored: at most 11991"));
  }
  // The earlier text is still whole, so the length is checked before the first statement that
  // changes a row.
  EXPECT_EQ(Table()->GetGenSpec(kStageTable, stage, L'2'), L"kept");
}

TEST_F(ObjGenSpecTableTest, AViewReadsWhatPrecedesTheEndMarkerAndWithoutOneDependsOnTheFlavour) {
  const int marked = AddView("view_a", "SELECT a~ENDGEN~;REPLACE VIEW own text");
  const int unmarked = AddView("view_b", "SELECT b");
  const int markerInExtension = AddView("view_c", "");
  // The main part takes 3991 characters after its marker, so the other 509 and the end marker land
  // in the first extension. The end marker is looked for in the main part only, which is why the
  // text comes back whole, end marker included.
  Table()->SetGenSpec(kView, markerInExtension, L'1', QuotedText(4500) + L"~ENDGEN~;after");

  EXPECT_EQ(Table()->GetGenSpec(kView, marked, L'1'), L"SELECT a");
  EXPECT_EQ(Table()->GetGenSpec(kView, unmarked, L'1'), L"SELECT b");
  EXPECT_EQ(Table()->GetGenSpec(kView, markerInExtension, L'1'), QuotedText(4500) + L"~ENDGEN~;after");

  // The common class, which a repository of another type gets, reads no generation text there.
  auto common =
      Testing::FactoryOfRepositoryType(Testing::kSqlServer)->CreateObjGenSpecTable(Factory().NewActiveStatement());
  // Both classes read the same rows, because the statement comes from the fixture's own factory.
  // With no end marker in the main part this class gives an empty text, even for view_c, whose
  // extension does hold one.
  EXPECT_EQ(common->GetGenSpec(kView, marked, L'1'), L"SELECT a");
  EXPECT_EQ(common->GetGenSpec(kView, unmarked, L'1'), L"");
  EXPECT_EQ(common->GetGenSpec(kView, markerInExtension, L'1'), L"");
}

TEST_F(ObjGenSpecTableTest, DependentRowsAreMadeOnlyForAnOwnerThatExists) {
  // For a missing owner the UPDATE matches no row and the MERGE selects no source row, so the call
  // ends quietly with nothing stored.
  Table()->SetGenSpec(kStageTable, 404, L'1', QuotedText(5000));
  Table()->SetGenSpec(kStageTable, 404, L'2', L"custom");
  Table()->SetGenSpec(kSourceMapping, 405, L'1', QuotedText(5000));
  Table()->SetGenSpec(kSourceMapping, 405, L'2', L"custom");
  EXPECT_EQ(Rows("kv_table_attributes") + Rows("kv_source_mapping_att") + Rows("kv_source_mapping_xat"), 0);
  EXPECT_EQ(Table()->GetGenSpec(kStageTable, 404, L'1'), L"");

  // An object without its record row still gets its extension and custom rows.
  const int object = Seed().AddObject("no_record", kStageTable);
  Table()->SetGenSpec(kStageTable, object, L'1', QuotedText(5000));
  // For kind '2' the row hangs on the object key alone: written under the view type, it is read
  // back below under the stage table type.
  Table()->SetGenSpec(kView, object, L'2', L"custom of any type");
  EXPECT_EQ(Value("SELECT group_concat(ta_type, '') FROM (SELECT ta_type FROM kv_table_attributes ORDER BY 1)"), "CP");
  EXPECT_EQ(Table()->GetGenSpec(kStageTable, object, L'2'), L"custom of any type");
  // The extension row does hold the last 1009 characters (5000 - 3991), but extensions are not
  // given out without a marked main part.
  EXPECT_EQ(Table()->GetGenSpec(kStageTable, object, L'1'), L"") << "no record row holds the main part";
}

TEST_F(ObjGenSpecTableTest, RefusesAnUnknownKindAndAKind1TypeWithoutRecordTable) {
  for (const std::optional<wchar_t> kind : {std::optional<wchar_t>(), std::optional<wchar_t>(L'3')}) {
    EXPECT_THROW(Table()->GetGenSpec(kStageTable, 1, kind), std::runtime_error);
    EXPECT_THROW(Table()->SetGenSpec(kStageTable, 1, kind, L"x"), std::runtime_error);
  }
  EXPECT_THROW(Table()->GetGenSpec(3, 1, L'1'), std::logic_error);
  EXPECT_THROW(Table()->SetGenSpec(3, 1, L'1', L"x"), std::logic_error);
}

TEST(ObjGenSpecTableTextTest, TheWritesAndTheViewReadOfTheCommonClass) {
  auto statement = std::make_shared<Testing::RecordingStatement>();
  const auto table = Testing::FactoryOfRepositoryType(Testing::kOracle)->CreateObjGenSpecTable(statement);

  table->SetGenSpec(kStageTable, -3, L'1', L"it's");
  ASSERT_EQ(statement->Texts().size(), 2u);
  EXPECT_EQ(statement->Texts()[0], L"UPDATE kvrepo.kv_stage_tab SET st_gen_spec = 'it''s' WHERE st_obj_key = -3");
  // The LEFT JOIN yields a source row for an existing owner, with a NULL ta_obj_key when it has no
  // 'P' row yet; the ON test then fails and the INSERT branch runs. A missing owner yields no
  // source row and so no insert. The statement goes out for a short text too, to empty old
  // extensions.
  EXPECT_EQ(statement->Texts()[1],
            L"MERGE INTO kvrepo.kv_table_attributes tgt USING (SELECT oo_obj_key, ta_obj_key FROM kvrepo.kv_obj_object "
            L"LEFT JOIN kvrepo.kv_table_attributes ON ta_obj_key = oo_obj_key AND ta_type = 'P' WHERE oo_obj_key = -3) "
            L"src ON (src.ta_obj_key IS NOT NULL AND tgt.ta_obj_key = oo_obj_key AND tgt.ta_type = 'P') WHEN MATCHED "
            L"THEN UPDATE SET ta_text_6 = '', ta_text_7 = '' WHEN NOT MATCHED THEN INSERT (ta_obj_key, ta_type, "
            L"ta_text_6, ta_text_7) VALUES (oo_obj_key, 'P', '', '')");

  statement->Clear();
  table->SetGenSpec(kSourceMapping, 8, L'2', L"x");
  EXPECT_EQ(
      statement->Texts().back(),
      L"MERGE INTO kvrepo.kv_source_mapping_xat tgt USING (SELECT smt_source_mapping_key, smx_source_mapping_key "
      L"FROM kvrepo.kv_source_mapping_tab LEFT JOIN kvrepo.kv_source_mapping_xat ON smx_source_mapping_key = "
      L"smt_source_mapping_key WHERE smt_source_mapping_key = 8) src ON (src.smx_source_mapping_key IS NOT NULL "
      L"AND tgt.smx_source_mapping_key = smt_source_mapping_key) WHEN MATCHED THEN UPDATE SET smx_custom_gen_spec "
      L"= 'x', smx_custom_gen_spec_extend_1 = '', smx_custom_gen_spec_extend_2 = '' WHEN NOT MATCHED THEN INSERT "
      L"(smx_source_mapping_key, smx_custom_gen_spec, smx_custom_gen_spec_extend_1, smx_custom_gen_spec_extend_2) "
      L"VALUES (smt_source_mapping_key, 'x', '', '')");

  statement->Clear();
  statement->AnswerNext(std::vector<Testing::ScriptedRow>{{std::wstring(L"SELECT 1")}});
  EXPECT_EQ(table->GetGenSpec(kView, 9, L'1'), L"") << "no end marker: no generation text";
  EXPECT_EQ(statement->Texts().back(), L"SELECT vt_gen_spec FROM kvrepo.kv_view_tab WHERE vt_obj_key = 9");
  // Answers are used in the order they are queued: the marker in the first makes the table ask for
  // the extensions, which take the second. A NULL part counts as empty, so abc + def gives abcdef.
  statement->AnswerNext(std::vector<Testing::ScriptedRow>{{std::wstring(L"EXTENDED~abc")}});
  statement->AnswerNext(std::vector<Testing::ScriptedRow>{{std::wstring(L"def"), std::nullopt}});
  EXPECT_EQ(table->GetGenSpec(kSourceMapping, 9, L'2'), L"abcdef");
  EXPECT_EQ(
      statement->Texts().back(),
      L"SELECT smx_custom_gen_spec_extend_1, smx_custom_gen_spec_extend_2 FROM kvrepo.kv_source_mapping_xat WHERE "
      L"smx_source_mapping_key = 9");
}

}  // namespace
}  // namespace Kelvarin::Dao
