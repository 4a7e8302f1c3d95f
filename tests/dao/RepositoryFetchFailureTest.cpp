// Reads of the repository whose answer breaks off after the execute succeeded: the data source
// fails every fetch after the first N rows of a matched request, as a connection lost while an
// answer is read does. A row-set read, a single-row read and the integer reads fail with the
// driver's reason at whichever fetch fails, the first or one after it; none takes the rows so far
// for the whole answer, nor a lost answer for "no row". Each read beside its control, the same
// read of the same kind of rows on a request the data source answers whole.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "dao/Objects/ObjObjectTable.h"
#include "dao/RowSet.h"
#include "dao/Scripts/ScrLineTable.h"
#include "dao/Scripts/ScriptLanguageTable.h"
#include "dao/TwoConnectionMetadataDaoFactory.h"
#include "dao/WorkTables/WrkJobRunTable.h"
#include "platform/Text.h"
#include "rdbms/CompoundDataType.h"
#include "testing/repository/RepositorySeed.h"
#include "tests/dao/RepositoryDaoTest.h"

namespace Kelvarin::Dao {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr char kLinkLostText[] = "Link lost while reading the answer";

struct FetchReadCase {
  std::string read;
  // Stores what the read of `key` finds and says what its whole answer is.
  std::function<std::string(Testing::Repository::RepositorySeed& seed, int key)> seed;
  // The text of the read's request that names `key`, and nothing else here.
  std::function<std::string(int key)> marker;
  // The read, its answer as text.
  std::function<std::string(TwoConnectionMetadataDaoFactory& factory, int key)> answer;
  // The rows fetched before the fetch that fails, one failing read each.
  std::vector<int> rowsBeforeTheFailure;
};

std::string NumberedName(const char* prefix, int key) { return prefix + std::to_string(key); }

const std::vector<FetchReadCase>& FetchReadCases() {
  static const std::vector<FetchReadCase> cases = {
      {"row set: a script's lines",
       [](Testing::Repository::RepositorySeed& seed, int key) {
         for (int line = 1; line <= 3; ++line) {
           seed.Insert("kv_scr_line", {{"sl_obj_key", std::int64_t{key}},
                                       {"sl_line_no", std::int64_t{line}},
                                       {"sl_line", "line " + std::to_string(line)}});
         }
         return std::string("line 1|line 2|line 3");
       },
       [](int key) { return NumberedName("sl_obj_key = ", key); },
       [](TwoConnectionMetadataDaoFactory& factory, int key) {
         std::string text;
         RowSet<std::wstring> lines =
             TransformRowSet(factory.CreateScrLineTable(nullptr)->GetByObjectKey(key), &ScrLineTableRow::GetLine);
         for (; !lines.IsEnd(); lines.MoveNext()) text += (text.empty() ? "" : "|") + Platform::ToUtf8(lines.Current());
         return text;
       },
       {0, 2}},
      {"single row: a script language",
       [](Testing::Repository::RepositorySeed& seed, int key) {
         seed.Insert("kv_script_language", {{"sl_key", std::int64_t{key}}, {"sl_name", std::string("Bash")}});
         return std::string("Bash");
       },
       [](int key) { return NumberedName("sl_key = ", key); },
       [](TwoConnectionMetadataDaoFactory& factory, int key) {
         const auto language = factory.CreateScriptLanguageTable(nullptr)->GetByKey(key);
         return language ? Platform::ToUtf8(Rdbms::ToWString(language->name)) : std::string("absent");
       },
       {0, 1}},
      {"single row: a script language not stored",
       [](Testing::Repository::RepositorySeed&, int) { return std::string("absent"); },
       [](int key) { return NumberedName("sl_key = ", key); },
       [](TwoConnectionMetadataDaoFactory& factory, int key) {
         const bool found = factory.CreateScriptLanguageTable(nullptr)->GetByKey(key).has_value();
         return std::string(found ? "found" : "absent");
       },
       {0}},
      {"integer: whether a job has runs",
       [](Testing::Repository::RepositorySeed& seed, int key) {
         seed.Insert("kv_wrk_job_run", {{"wjr_job_key", std::int64_t{key}}, {"wjr_sequence", std::int64_t{1}}});
         return std::string("true");
       },
       [](int key) { return NumberedName("wjr_job_key = ", key); },
       [](TwoConnectionMetadataDaoFactory& factory, int key) {
         return std::string(factory.CreateWrkJobRunTable(nullptr)->ExistsForJobKey(key) ? "true" : "false");
       },
       {0, 1}},
      {"first integer: the objects on a target",
       [](Testing::Repository::RepositorySeed& seed, int key) {
         const int connection = seed.AddConnection({.name = NumberedName("conn_", key)});
         const int target = seed.AddTarget({.name = NumberedName("target_", key), .connectionKey = connection});
         seed.AddObject(NumberedName("first_", key), 7, target);
         seed.AddObject(NumberedName("second_", key), 7, target);
         return std::string("2");
       },
       [](int key) { return "'" + NumberedName("target_", key) + "'"; },
       [](TwoConnectionMetadataDaoFactory& factory, int key) {
         const std::wstring connection = Platform::FromUtf8(NumberedName("conn_", key));
         const std::wstring target = Platform::FromUtf8(NumberedName("target_", key));
         return std::to_string(factory.CreateObjObjectTable(nullptr)->CountObjectsUsingTarget(connection, target));
       },
       {0}},
      {"key read back: a new object's",
       [](Testing::Repository::RepositorySeed&, int) { return std::string("key read back"); },
       [](int key) { return "'" + NumberedName("object_", key) + "'"; },
       [](TwoConnectionMetadataDaoFactory& factory, int key) {
         const std::wstring name = Platform::FromUtf8(NumberedName("object_", key));
         const std::int32_t objectKey = factory.CreateObjObjectTable(nullptr)->Insert(name, 7, 0, 0, L"", L"Y", 0);
         return objectKey > 0 ? std::string("key read back") : "key " + std::to_string(objectKey);
       },
       {0, 1}},
  };
  return cases;
}

// Case c reads key 10 * (c + 1) as its control and the keys after it for its failures: two digits
// each, so that no key's request text holds another's.
int FetchCaseKey(std::size_t caseIndex, std::size_t failure) {
  return static_cast<int>(10 * (caseIndex + 1) + failure);
}

std::string ScriptedFetchFailures() {
  std::string answers;
  for (std::size_t c = 0; c < FetchReadCases().size(); ++c) {
    const FetchReadCase& readCase = FetchReadCases()[c];
    for (std::size_t f = 0; f < readCase.rowsBeforeTheFailure.size(); ++f) {
      answers += "match contains " + readCase.marker(FetchCaseKey(c, f + 1)) + "\nengine\nfetchfails " +
                 std::to_string(readCase.rowsBeforeTheFailure[f]) + " 08S01 0 " + kLinkLostText + "\nend\n";
    }
  }
  return answers;
}

class RepositoryFetchFailureTest : public Testing::TdLiteRepositoryTest {
 protected:
  RepositoryFetchFailureTest() : TdLiteRepositoryTest(ScriptedFetchFailures()) {}

  std::string Answer(const FetchReadCase& readCase, int key) {
    try {
      return readCase.answer(Factory(), key);
    } catch (const std::exception& failure) {
      return std::string("failed: ") + failure.what();
    }
  }
};

TEST_F(RepositoryFetchFailureTest, AFetchThatFailsAfterTheExecuteFailsTheReadWithTheDriversReason) {
  for (std::size_t c = 0; c < FetchReadCases().size(); ++c) {
    const FetchReadCase& readCase = FetchReadCases()[c];
    const std::string whole = readCase.seed(Seed(), FetchCaseKey(c, 0));
    EXPECT_EQ(Answer(readCase, FetchCaseKey(c, 0)), whole) << readCase.read << ": the control";
    for (std::size_t f = 0; f < readCase.rowsBeforeTheFailure.size(); ++f) {
      const int key = FetchCaseKey(c, f + 1);
      readCase.seed(Seed(), key);
      const std::string answer = Answer(readCase, key);
      EXPECT_THAT(answer, AllOf(StartsWith("failed: "), HasSubstr("Fetching results from the Server returned an error"),
                                HasSubstr(kLinkLostText)))
          << readCase.read << ", failing after " << readCase.rowsBeforeTheFailure[f] << " rows";
    }
  }
}

}  // namespace
}  // namespace Kelvarin::Dao
