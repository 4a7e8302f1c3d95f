// The template links of table objects and source mappings through the factory against the
// Teradata test data source.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "dao/Templates/ObjTemLinkTable.h"
#include "dao/Templates/TemplateLinkStatements.h"
#include "tests/dao/Templates/TemplatesRepositoryTest.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::HasSubstr;
using Testing::TemplatesRepositoryTest;

using ObjTemLinkTableTest = TemplatesRepositoryTest;

// Sets, reads and clears the template links of table objects and source mappings. A table object
// has twelve numbered slots, each with a kind code and a template key; setting a kind first frees
// the slots that hold it and then takes the lowest free one. A source mapping has an attribute row
// with one column for the update template and one for the custom template. LinkSlots shows the
// slots in order as kind:key, or - when free, so one text gives the whole state.
TEST_F(ObjTemLinkTableTest, ATableObjectsLinksTakeTheLowestFreeSlotAndReplaceTheirKind) {
  auto links = Factory().CreateObjTableTemLinkTable(nullptr);
  const int table = Seed().AddObject("t", 5);
  EXPECT_FALSE(links->GetUpdateTemplateKey(table).has_value());

  links->SetUpdateTemplateKey(table, 7);  // no 'L' row yet: made with slot 1
  EXPECT_EQ(LinkSlots(table), "1:7,-,-,-,-,-,-,-,-,-,-,-");
  links->SetCustomTemplateKey(table, -3);
  links->SetUpdateTemplateKey(table, 8);  // the old update link goes, its slot is the first free
  EXPECT_EQ(LinkSlots(table), "1:8,2:-3,-,-,-,-,-,-,-,-,-,-");
  EXPECT_EQ(links->GetUpdateTemplateKey(table), 8);
  EXPECT_EQ(links->GetCustomTemplateKey(table), -3);
  // Goes into slot 3 under kind 4: the slot number and the kind code are independent of each
  // other.
  links->SetLoadScriptTemplateKey(table, 9);
  EXPECT_EQ(links->GetLoadScriptTemplateKey(table), 9);
  // No value means clear. Slot 1 becomes free and the later links stay where they are instead of
  // moving up.
  links->SetUpdateTemplateKey(table, std::nullopt);
  EXPECT_EQ(LinkSlots(table), "-,2:-3,4:9,-,-,-,-,-,-,-,-,-");
  EXPECT_FALSE(links->GetUpdateTemplateKey(table).has_value());

  links->SetUpdateTemplateKey(404, 1);  // no such object: nothing
  EXPECT_EQ(Value("SELECT COUNT(*) FROM kv_table_attributes WHERE ta_obj_key = 404"), "0");
}

TEST_F(ObjTemLinkTableTest, AKindInSeveralSlotsAnswersWithTheLowestAndIsClearedFromAll) {
  auto links = Factory().CreateObjTableTemLinkTable(nullptr);
  const int table = Seed().AddObject("t", 5);
  // Kind 2 sits in slots 3 and 7, and slot 5 has an empty kind with key 0. That slot shows as :0
  // and is left alone when kind 2 is cleared.
  AddLinks(table, {{3, "2", 30}, {5, "", 0}, {7, "2", 70}});
  EXPECT_EQ(links->GetCustomTemplateKey(table), 30);
  links->SetCustomTemplateKey(table, 11);  // slot 1 is the first free one
  EXPECT_EQ(LinkSlots(table), "2:11,-,-,-,:0,-,-,-,-,-,-,-");
  // The helper functions need the TemplateLinkTable side of the object, which the interface does
  // not show. A cast to a reference throws if the object is not one.
  ClearTableTemplateLink(dynamic_cast<const TemplateLinkTable&>(*links), table, L'2');
  EXPECT_EQ(LinkSlots(table), "-,-,-,-,:0,-,-,-,-,-,-,-");
  // An object that does not exist is passed over without an exception.
  ClearTableTemplateLink(dynamic_cast<const TemplateLinkTable&>(*links), 404, L'2');
}

TEST_F(ObjTemLinkTableTest, ALinkThatFindsEveryOtherSlotTakenIsRefusedAndNothingElseChanges) {
  auto links = Factory().CreateObjTableTemLinkTable(nullptr);
  const int table = Seed().AddObject("t", 5);
  std::vector<std::tuple<int, std::string, int>> full;
  // Fills all twelve slots: slot 6 with kind 2 and the other eleven with kind 9, each with its own
  // number as the key.
  for (int slot = 1; slot <= 12; ++slot) full.emplace_back(slot, slot == 6 ? "2" : "9", slot);
  AddLinks(table, full);
  const std::string before = LinkSlots(table);
  // There is no kind 1 link to free and no empty slot, so the call throws and the slots stay as
  // they were.
  EXPECT_THROW(links->SetUpdateTemplateKey(table, 5), std::runtime_error);
  EXPECT_EQ(LinkSlots(table), before);
  links->SetCustomTemplateKey(table, 60);  // its own old slot is freed first and taken again
  EXPECT_EQ(links->GetCustomTemplateKey(table), 60);
  EXPECT_THAT(LinkSlots(table), HasSubstr(",2:60,"));
}

TEST_F(ObjTemLinkTableTest, AKindCodeHoldingAQuoteStaysALiteral) {
  auto links = Factory().CreateObjTableTemLinkTable(nullptr);
  const auto& table = dynamic_cast<const TemplateLinkTable&>(*links);
  const int object = Seed().AddObject("t", 5);
  // The kind code becomes part of an SQL literal, where a bare quote would end the text too early.
  // Setting, reading and clearing all have to treat it as a value.
  SetTableTemplateLink(table, object, L'\'', 4);
  EXPECT_EQ(GetTableTemplateKey(table, object, L'\''), 4);
  ClearTableTemplateLink(table, object, L'\'');
  EXPECT_EQ(LinkSlots(object), "-,-,-,-,-,-,-,-,-,-,-,-");
}

TEST_F(ObjTemLinkTableTest, ASourceMappingKeepsItsUpdateAndCustomTemplates) {
  auto links = Factory().CreateObjSourceMappingTemLinkTable(nullptr);
  const int bare = AddSourceMapping();
  EXPECT_FALSE(links->GetCustomTemplateKey(bare).has_value());
  links->SetCustomTemplateKey(bare, 12);  // the attribute row is made
  // The new attribute row has a NULL update key, since just the custom one was given.
  EXPECT_EQ(Rows("SELECT sma_update_template_key, sma_custom_template_key FROM kv_source_mapping_att "
                 "WHERE sma_source_mapping_key = " + std::to_string(bare)),
            std::vector<std::string>{"NULL|12"});
  links->SetUpdateTemplateKey(bare, 13);
  // Clears the custom column and leaves the update template at 13, as the two are stored apart.
  links->SetCustomTemplateKey(bare, std::nullopt);
  EXPECT_EQ(links->GetUpdateTemplateKey(bare), 13);
  EXPECT_FALSE(links->GetCustomTemplateKey(bare).has_value());
  const int other = AddSourceMapping();
  // There is nothing to clear, yet the attribute row is still made, which raises the count from 1
  // to 2.
  links->SetUpdateTemplateKey(other, std::nullopt);  // a row holding NULL
  EXPECT_EQ(Count("kv_source_mapping_att"), 2);
  links->SetUpdateTemplateKey(999, 1);  // no such mapping: nothing
  EXPECT_EQ(Count("kv_source_mapping_att"), 2);

  // Source mappings have no load-script link, so reading one throws instead of reporting that none
  // is set.
  EXPECT_THROW(links->GetLoadScriptTemplateKey(bare), std::runtime_error);
  try {
    links->SetLoadScriptTemplateKey(bare, 1);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Load-script template links are not present in source mappings.");
  }
  const auto& table = dynamic_cast<const TemplateLinkTable&>(*links);
  // The name picks one of the known links, so a text with more SQL behind it is refused, and so is
  // the plain word "load".
  EXPECT_THROW(GetSourceMappingTemplateKey(table, bare, L"update_template_key FROM x; --"), std::invalid_argument);
  EXPECT_THROW(SetSourceMappingTemplateKey(table, bare, L"load", 1), std::invalid_argument);
}

}  // namespace
}  // namespace Kelvarin::Dao
