// Administration settings rows on the Teradata test data source, through the factory: rows of a
// type are found, rewritten and deleted whatever the case of the type.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "dao/MetaTables/MetaAdminTable.h"
#include "tests/dao/RepositoryDaoTest.h"

namespace Kelvarin::Dao {
namespace {

// Gives each slot its own text and value, so that swapped or skipped slots show up. With "new "
// and -7, slot 1 holds "new 1" and -7, slot 12 "new 12" and -18. The indicator is the same in all
// slots.
MetaAdminValues Slots(const std::wstring& text, const std::wstring& indicator, std::int32_t value) {
  MetaAdminValues values;
  for (std::size_t n = 0; n < kMetaAdminSlots; ++n) {
    values.ma_text[n] = text + std::to_wstring(n + 1);
    values.ma_ind[n] = indicator;
    values.ma_val[n] = value - static_cast<std::int32_t>(n);
  }
  return values;
}

using MetaAdminTableTest = Testing::TdLiteRepositoryTest;

TEST_F(MetaAdminTableTest, RowsOfATypeAreFoundRewrittenAndDeletedInAnyCase) {
  auto admin = Factory().CreateMetaAdminTable(nullptr);
  admin->Insert(L"A", Slots(L"O'Neil ", L"'", 0));
  admin->Insert(L"a", Slots(L"second ", L"N", 5));
  // Default values leave the texts and indicators empty, which the second query below tells apart
  // from NULL.
  admin->Insert(L"B", MetaAdminValues{});
  // The condition on ma_val_1 picks the first of the two rows; its twelfth value is 0 - 11 = -11.
  EXPECT_EQ(Value("SELECT ma_text_1 || ma_ind_12 || ma_val_12 FROM kv_meta_admin WHERE ma_type = 'A' AND ma_val_1 = 0"),
            "O'Neil 1'-11");
  EXPECT_EQ(Value("SELECT COALESCE(ma_text_7, 'NULL') || COALESCE(ma_ind_3, 'NULL') FROM kv_meta_admin "
                  "WHERE ma_type = 'B'"),
            "")
      << "empty texts are empty literals, not NULL";

  {
    std::wstring types;
    for (auto rows = admin->GetByType(L"a"); !rows->IsEnd(); rows->MoveNext()) {
      types += Rdbms::ToWString(rows->Current().ma_type);
    }
    // The order of the two rows is not promised, so the types are sorted before comparing.
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, L"Aa");
  }
  EXPECT_TRUE(admin->GetByType(L"z")->IsEmpty());

  admin->UpdateByType(L"a", Slots(L"new ", L"Y", -7));
  EXPECT_EQ(Count("kv_meta_admin WHERE ma_type = 'A' AND ma_text_12 = 'new 12' AND ma_ind_1 = 'Y' AND "
                  "ma_val_1 = -7 AND ma_val_12 = -18"),
            2);
  // Updating or deleting a type without rows raises no error and leaves the others alone.
  admin->UpdateByType(L"z", Slots(L"none ", L"N", 0));
  admin->DeleteByType(L"z");
  admin->DeleteByType(L"A");
  // Deleting "A" removes the row inserted as "a" too; only the row of type B stays.
  EXPECT_EQ(Count("kv_meta_admin"), 1);
}

}  // namespace
}  // namespace Kelvarin::Dao
