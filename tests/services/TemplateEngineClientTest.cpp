// The template-engine client: the evaluation contexts and request bodies, the output lines, and
// whole evaluations of templates linked to objects, against the Teradata test repository, the
// real service-operator stand-in child and real HTTP on 127.0.0.1.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "metacom/ObjectTypes.h"
#include "platform/Environment.h"
#include "platform/ScopeExit.h"
#include "platform/Text.h"
#include "services/KvlTemplateCom.h"
#include "services/TemplateEngineClient.h"
#include "testing/standins/StandInJournal.h"
#include "tests/metacom/MetaComRepositoryTest.h"
#include "tests/support/ExceptionText.h"
#include "tests/support/ProcessState.h"
#include "tests/support/ProcessesWithEnvironmentEntry.h"
#include "tests/support/WaitFor.h"
// The REST library after the text helpers: its macro U breaks the formatting templates.
#include <cpprest/json.h>

namespace Kelvarin::Testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using TemplateEngine::OperationType;

std::string InitialData(OperationType operation, std::int32_t key, std::int32_t type, const std::string& name = "") {
  return TemplateEngine::EvaluateRequestBody("t", TemplateEngine::MakeEvaluationContext(operation, key, type, name))
      .at("initial_data")
      .serialize();
}

TEST(TemplateEvaluationRequests, EachOperationGivesItsFormOfInitialData) {
  struct Case {
    OperationType operation;
    std::int32_t type;
    const char* initialData;
  };
  const std::string base = R"("env":null,"options":{"_REF":"/options"})";
  const Case cases[] = {
      {OperationType::CreateDdl, 5,
       R"({"env":null,"options":{"_REF":"/options"},"settings":{"_REF":"/table/codeGenSettings/3"},)"
       R"("table":{"_REF":"/objectsById/42"}})"},
      {OperationType::IndexCreateDdl, 10, R"({"env":null,"index":{"_REF":"/objectsById/42"},"options":{"_REF":"/options"}})"},
      {OperationType::CreateDdl, 10, R"({"env":null,"index":{"_REF":"/objectsById/42"},"options":{"_REF":"/options"}})"},
      {OperationType::CreateDdl, 68,
       R"({"env":null,"options":{"_REF":"/options"},"settings":{"_REF":"/table/codeGenSettings/3"},)"
       R"("table":{"_REF":"/viewAliasesById/42"}})"},
      {OperationType::UpdateProcedure, 69,
       R"({"env":null,"options":{"_REF":"/options"},"procedureName":"","settings":{"_REF":"/table/codeGenSettings/1"},)"
       R"("table":{"_REF":"/sourceMappingsById/42"}})"},
      {OperationType::DefaultLoadScript, 11,
       R"({"env":null,"options":{"_REF":"/options"},"procedureName":"","settings":{"_REF":"/table/codeGenSettings/4"},)"
       R"("table":{"_REF":"/objectsById/42"}})"},
  };
  for (const Case& c : cases) EXPECT_EQ(InitialData(c.operation, 42, c.type), c.initialData) << c.type;
  EXPECT_THAT(InitialData(OperationType::CustomProcedure, 1, 5, "proc ü'x"), HasSubstr(R"("procedureName":"proc ü'x")"));

  for (const OperationType operation : {OperationType(u'6', 1), OperationType::DefaultViewCreateDdl,
                                        OperationType::None, OperationType(u'a', 1)}) {
    const std::string expected = std::string("Invalid operation type: ") + static_cast<char>(operation.Code());
    EXPECT_EQ(ExceptionText([&] { TemplateEngine::MakeEvaluationContext(operation, 1, 5, ""); }), expected);
  }

  TemplateEngine::TableChangesContext changes{7, 5, TableNode{L"", L"s", L"t", {}, {}},
                                              {Changes::ColumnAddition{L"c"}}};
  const auto body = TemplateEngine::EvaluateRequestBody("t", changes).at("initial_data");
  EXPECT_EQ(body.at("actualTable").at("name").as_string(), "t");
  EXPECT_EQ(body.at("changes").at(0).at("changeType").at("_REF").as_string(), "/Types/ChangeType/ColumnAddition");
  EXPECT_TRUE(TemplateEngine::EvaluateRequestBody("t", TemplateEngine::TableChangesContext{7, 5, {}, {}})
                  .at("initial_data")
                  .at("actualTable")
                  .is_null());
}

TEST(TemplateEvaluationRequests, ServiceOutputBecomesLinesWithoutTheirEnds) {
  struct Case {
    std::wstring output;
    std::vector<std::wstring> lines;
  };
  const Case cases[] = {
      {L"one\r\ntwo\r\n", {L"one", L"two"}},
      {L"a\n\nb", {L"a", L"", L"b"}},
      {L"a\nlast\r", {L"a", L"last"}},
      {L"", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::wstring> lines{L"kept"};
    TemplateEngine::AppendOutputLines(c.output, lines);
    std::vector<std::wstring> expected{L"kept"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(lines, expected) << Platform::ToUtf8(c.output);
  }
  TemplateEngine::Client client;
  EXPECT_EQ(ExceptionText([&] { client.Evaluate("t", TemplateEngine::ObjectContext{1, 5, 0}); }),
            "evaluate: Not connected to service");
}

// A service that writes more between two takings than the job can use: the first megabyte is
// kept, the rest counted; the count starts again after each taking.
TEST(TemplateServiceOutput, IsKeptUpToItsLimitAndSaysHowMuchWasLeftOut) {
  TemplateEngine::ServiceOutput output;
  const std::string chunk(1000, 'x');
  for (int i = 0; i < 2000; ++i) output.Append(chunk.data(), chunk.size());
  const std::string taken = output.Take();
  const std::size_t kept = TemplateEngine::ServiceOutput::kMostKeptBytes;
  EXPECT_EQ(taken.find_first_not_of('x'), kept);
  EXPECT_EQ(taken.substr(kept),
            "\n" + std::to_string(2000000 - kept) + " more bytes of the service's output were not kept.\n");
  output.Append("line\n", 5);
  EXPECT_EQ(output.Take(), "line\n");
  EXPECT_EQ(output.Take(), "");
}

class TemplateEngineTest : public MetaComRepositoryTest {
 protected:
  void SetUp() override {
    MetaComRepositoryTest::SetUp();
    Platform::SetChildEnvironmentVariable(L"KV_STANDIN_JOURNAL", (folder_ / "journal").wstring());
    Platform::SetChildEnvironmentVariable(L"KV_STANDIN_SCENARIO", (folder_ / "scenario.txt").wstring());
    Scenario("");
    metaCom_->SetTemplateEngineSupportFactory(TemplateEngine::MakeClientSupport);
    ddl_ = AddTemplate("table ddl", {"CREATE TABLE x (\n", "  it's INT\n", ")"});
    const int other = AddTemplate("other", {"other"});
    table_ = Seed().AddObject("fact", ObjectType::FactTable);
    Seed().AddTableAttributes(table_, "L", {{"ta_ind_1", Text("6")}, {"ta_val_1", Number(other)},
                                            {"ta_ind_2", Text("3")}, {"ta_val_2", Number(ddl_)}});
  }
  // The mark of the service operators this test starts.
  std::string JournalMark() const { return "KV_STANDIN_JOURNAL=" + (folder_ / "journal").string(); }
  // The service operators started by this test that have not ended.
  int LiveServices() const { return static_cast<int>(Testing::ProcessesWithEnvironmentEntry(JournalMark()).size()); }
  void TearDown() override {
    metaCom_->ReleaseConnections(true);
    for (const wchar_t* name : {L"KV_STANDIN_JOURNAL", L"KV_STANDIN_SCENARIO"}) {
      Platform::ResetChildEnvironmentVariable(name);
    }
  }
  void Scenario(const std::string& lines) const {
    std::ofstream(folder_ / "scenario.txt") << "[KvlServiceOperator]\n" << lines;
  }
  int AddTemplate(const std::string& name, const std::vector<std::string>& lines) {
    const int key = Seed().AddObject(name, ObjectType::Template);
    Seed().Insert("kv_tem_header", {{"th_obj_key", Number(key)}, {"th_name", Text(name)}, {"th_type", Text("3")}});
    for (std::size_t line = 0; line < lines.size(); ++line) {
      Seed().Insert("kv_tem_line", {{"tl_obj_key", Number(key)}, {"tl_line_no", Number(line + 1)},
                                    {"tl_line", Text(lines[line])}});
    }
    return key;
  }
  // Evaluates the template the table links for its create DDL.
  bool EvaluateTableDdl(std::wstring& result, std::wstring& error, std::vector<std::wstring>& lines) {
    const auto found =
        CKvlTemplateCom::FindTemplateForObject(*metaCom_, table_, ObjectType::FactTable, OperationType::CreateDdl);
    if (!found.IsFound()) throw std::runtime_error("no template");
    return metaCom_->GetTemplateEngineSupport().EvaluateSynchronous(found.Value()->GetName(), table_, ObjectType::FactTable,
                                                                    L"", OperationType::CreateDdl, result, error,
                                                                    lines);
  }

  int ddl_ = 0;
  int table_ = 0;
};

TEST_P(TemplateEngineTest, ALinkedTemplateIsEvaluatedByTheServiceForTheObject) {
  std::wstring result = L"unchanged", error;
  std::vector<std::wstring> lines{L"earlier"};
  ASSERT_TRUE(EvaluateTableDdl(result, error, lines)) << Platform::ToUtf8(error);
  EXPECT_EQ(result, L"CREATE TABLE x (\n  it's INT\n)");
  const std::wstring initialData =
      L"initial_data {\"env\":null,\"options\":{\"_REF\":\"/options\"},\"settings\":{\"_REF\":\"/table/"
      L"codeGenSettings/3\"},\"table\":{\"_REF\":\"/objectsById/" +
      std::to_wstring(table_) + L"\"}}";
  EXPECT_THAT(lines, ElementsAre(L"earlier", L"evaluate table ddl", initialData));

  // The second call goes to the same child; its lines are only its own.
  lines.clear();
  ASSERT_TRUE(EvaluateTableDdl(result, error, lines));
  EXPECT_EQ(lines.size(), 2u);
  EXPECT_EQ(LiveServices(), 1);
  metaCom_->ReleaseConnections(true);
  EXPECT_EQ(LiveServices(), 0);
  // One child served both calls; it had the password in its environment only.
  const auto journal = StandIns::ReadJournal(folder_ / "journal");
  ASSERT_EQ(journal.size(), 1u);
  for (const std::string& argument : journal[0].arguments) {
    EXPECT_EQ(argument.find(Platform::ToUtf8(repository_.password)), std::string::npos);
  }
  EXPECT_EQ(journal[0].environment.at("ORV_META_PWD"), Platform::ToUtf8(repository_.password));
}

TEST_P(TemplateEngineTest, AFailedAnswerGivesTheServicesMessageAndLeavesTheResult) {
  Scenario("evaluate=error\n");
  std::wstring result = L"unchanged", error;
  std::vector<std::wstring> lines;
  EXPECT_FALSE(EvaluateTableDdl(result, error, lines));
  EXPECT_EQ(error, L"evaluate: template failed");
  EXPECT_EQ(result, L"unchanged");
  EXPECT_THAT(lines, Contains(L"evaluate table ddl"));
  EXPECT_THROW(metaCom_->GetTemplateEngineSupport().EvaluateSynchronous(L"t", 1, 5, L"", OperationType(u'6', 1),
                                                                        result, error, lines),
               std::logic_error);
}

TEST_P(TemplateEngineTest, AServiceThatEndedIsStartedAgainForTheNextCall) {
  Scenario("lifetime=request\n");
  std::wstring result, error;
  std::vector<std::wstring> lines;
  ASSERT_TRUE(EvaluateTableDdl(result, error, lines)) << Platform::ToUtf8(error);
  // The service journals its run just before it ends.
  ASSERT_TRUE(WaitFor([&] { return !StandIns::ReadJournal(folder_ / "journal").empty(); }));
  const auto journal = StandIns::ReadJournal(folder_ / "journal");
  ASSERT_EQ(journal.size(), 1u);
  ASSERT_TRUE(WaitFor([&] { return ProcessGone(journal[0].processId); }));
  result.clear();
  ASSERT_TRUE(EvaluateTableDdl(result, error, lines)) << Platform::ToUtf8(error);
  EXPECT_EQ(result, L"CREATE TABLE x (\n  it's INT\n)");
  metaCom_->ReleaseConnections(true);
  EXPECT_EQ(StandIns::ReadJournal(folder_ / "journal").size(), 2u);
}

// A process that has ended, every thread of it, but that its parent has not reaped: the leader of
// a process with threads turns zombie while its other threads may still be ending, with its files
// (its sockets) still open.
bool IsSpentZombie(pid_t process) {
  std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t nameEnd = line.rfind(')');  // the name may hold anything
  if (nameEnd == std::string::npos || nameEnd + 2 >= line.size() || line[nameEnd + 2] != 'Z') return false;
  std::error_code error;
  const auto threads = std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/task", error);
  return !error && std::distance(threads, std::filesystem::directory_iterator()) == 1;
}

// A service whose end its supervising process has not yet reported (on a busy machine the report
// comes late): the next call still starts a successor instead of going to the ended one.
TEST_P(TemplateEngineTest, AServiceThatEndedBeforeItsEndIsReportedIsStartedAgain) {
  std::wstring result, error;
  std::vector<std::wstring> lines;
  ASSERT_TRUE(EvaluateTableDdl(result, error, lines)) << Platform::ToUtf8(error);
  const std::vector<pid_t> first = ProcessesWithEnvironmentEntry(JournalMark());
  ASSERT_EQ(first.size(), 1u);
  const pid_t supervisor = ParentOf(first[0]);
  ASSERT_GT(supervisor, 1);
  ASSERT_EQ(::kill(supervisor, SIGSTOP), 0);
  const Platform::ScopeExit resume([supervisor] { ::kill(supervisor, SIGCONT); });
  ASSERT_EQ(::kill(first[0], SIGKILL), 0);
  ASSERT_TRUE(WaitFor([&] { return IsSpentZombie(first[0]); }));  // its held supervisor cannot reap it

  // The held supervisor goes on only once the successor runs: the successor was started on the
  // child's own end, before its supervisor reported it. Ending the old child's leftovers then
  // waits for that report, as it must.
  std::thread release([&] {
    WaitFor([&] {
      for (const pid_t pid : ProcessesWithEnvironmentEntry(JournalMark())) {
        if (pid != first[0]) return true;
      }
      return false;
    });
    ::kill(supervisor, SIGCONT);
  });
  const Platform::ScopeExit joinRelease([&] { release.join(); });
  result.clear();
  ASSERT_TRUE(EvaluateTableDdl(result, error, lines)) << Platform::ToUtf8(error);
  EXPECT_EQ(result, L"CREATE TABLE x (\n  it's INT\n)");
  const std::vector<pid_t> second = ProcessesWithEnvironmentEntry(JournalMark());
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(second[0], first[0]);
}

INSTANTIATE_TEST_SUITE_P(Repositories, TemplateEngineTest, ::testing::Values(TdLiteRepository()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace Kelvarin::Testing
