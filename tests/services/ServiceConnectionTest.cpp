// The service-operator launcher with the stand-in operator: command lines, the child's
// environment, the handshake, the standard-error pump, restarts and stops.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <mutex>

#include "platform/Environment.h"
#include "platform/FileDescriptor.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "services/AuthMechanism.h"
#include "services/ServiceConnection.h"
#include "testing/standins/StandInJournal.h"
#include "tests/support/ExceptionText.h"
#include "tests/support/ProcessState.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"

#include <cpprest/http_client.h>

namespace Kelvarin {
namespace {

using Testing::StandIns::ReadJournal;

MetadataParameters FullParameters() {
  return {L"repo dsn", L"kvuser", L"Pa55 'word", L"kvrepo.", L"kvrepo", 4, L"o'neil", DsnArchitecture::Bits64};
}

TEST(ServiceLaunchTest, CommandLinesCarryReferencesOnly) {
  EXPECT_EQ(BuildServiceLaunch(L"KvlServiceOperator", FullParameters(), 3, {L"--service", L"TemplateEngine"}).commandLine,
            L"KvlServiceOperator --meta-dsn \"KVENV~ORV_META_DSN~\" --meta-user \"KVENV~ORV_META_USER~\" "
            L"--meta-password \"KVENV~ORV_META_PWD~\" --meta-schema \"KVENV~ORV_META_SCHEMA~\" "
            L"--meta-database \"KVENV~ORV_META_DB~\" --meta-db-type 4 --kv-user \"KVENV~ORV_META_KV_USER~\" "
            L"--log-level 3 --meta-dsn-arch KVENV~ORV_META_DSN_ARCH~ --service TemplateEngine");
  MetadataParameters bare{L"d", L"", L"", L"", L"", 2, L"", DsnArchitecture::Bits32};
  const ServiceLaunch launch = BuildServiceLaunch(L"op", bare, 9, {L"--service", L"S"});
  EXPECT_EQ(launch.commandLine,
            L"op --meta-dsn \"KVENV~ORV_META_DSN~\" --meta-db-type 2 --log-level 9 --meta-dsn-arch "
            L"KVENV~ORV_META_DSN_ARCH~ --service S");
  EXPECT_EQ(launch.arguments,
            (std::vector<std::wstring>{L"op", L"--meta-dsn", L"KVENV~ORV_META_DSN~", L"--meta-db-type", L"2",
                                       L"--log-level", L"9", L"--meta-dsn-arch", L"KVENV~ORV_META_DSN_ARCH~",
                                       L"--service", L"S"}));
  EXPECT_EQ(launch.entries, (std::map<std::wstring, std::wstring>{{L"ORV_META_DB", L""},
                                                                  {L"ORV_META_DSN", L"d"},
                                                                  {L"ORV_META_DSN_ARCH", L"32"},
                                                                  {L"ORV_META_KV_USER", L""},
                                                                  {L"ORV_META_PWD", L""},
                                                                  {L"ORV_META_SCHEMA", L""},
                                                                  {L"ORV_META_USER", L""}}));
  bare.dsnArchitecture = static_cast<DsnArchitecture>(7);
  EXPECT_THROW(BuildServiceLaunch(L"op", bare, 9, {}), std::out_of_range);
}

TEST(ServiceHandshakeTest, AllThreeMembersAreRequired) {
  const ServiceHandshake handshake = ParseServiceHandshake(R"({"success":true,"message":"http://h:1","token":"t"})");
  EXPECT_TRUE(handshake.success);
  EXPECT_EQ(handshake.message, L"http://h:1");
  EXPECT_EQ(handshake.token, L"t");
  for (const char* line : {R"({"success":true,"message":"m"})", R"({"success":"yes","message":"m","token":"t"})", "x"}) {
    EXPECT_THROW(ParseServiceHandshake(line), std::exception) << line;
  }
  errno = ENOENT;
  EXPECT_EQ(FormatWin32Error("open"), "open failed with error 2: No such file or directory");
}

class ServiceProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Platform::SetChildEnvironmentVariable(L"KV_STANDIN_JOURNAL", (folder_ / "journal").wstring());
    Platform::SetChildEnvironmentVariable(L"KV_STANDIN_SCENARIO", (folder_ / "scenario.txt").wstring());
    Scenario("");
  }
  void TearDown() override {
    for (const wchar_t* name : {L"KV_STANDIN_JOURNAL", L"KV_STANDIN_SCENARIO", L"KVL_SERVICE_HANDSHAKE_SECONDS"}) {
      Platform::ResetChildEnvironmentVariable(name);
    }
  }
  void Scenario(const std::string& lines) const {
    std::ofstream(folder_ / "scenario.txt") << "[KvlServiceOperator]\n" << lines;
  }
  static std::wstring Operator() { return Platform::JoinPath(Platform::ProgramFolder().Value().wstring(), L"KvlServiceOperator"); }
  static ServiceLaunch Launch(const MetadataParameters& parameters) {
    return BuildServiceLaunch(Operator(), parameters, 3, {L"--service", L"TemplateEngine"});
  }
  // A stop time-out that gives a child all the time a busy machine may take to end it by closing
  // its input: one killed at the stop time-out writes no journal.
  static constexpr std::uint32_t kPatientStop = 120000;
  // The failure text of starting the operator, empty when it started.
  static std::string StartFailure() {
    try {
      StartServiceProcess(Launch(FullParameters()), kPatientStop, nullptr);
    } catch (const std::exception& failure) {
      return failure.what();
    }
    return {};
  }

  Testing::TempFolder folder_;
};

TEST_F(ServiceProcessTest, TheChildGetsCredentialsInItsEnvironmentAndAnswersWithItsToken) {
  Scenario("stderr=operator says hello\n");
  Platform::SetChildEnvironmentVariable(L"orv_meta_dsn", L"lower case stays");
  std::mutex mutex;
  std::string errorBytes;
  {
    const ServiceProcessHandle handle =
        StartServiceProcess(Launch(FullParameters()), kPatientStop, [&](const char* bytes, std::size_t count) {
          std::lock_guard lock(mutex);
          errorBytes.append(bytes, count);
        });
    ASSERT_TRUE(handle.IsRunning());
    web::http::client::http_client client(Platform::ToUtf8(handle.BaseUri()));
    EXPECT_EQ(client.request(web::http::methods::GET, "/").get().status_code(), 401);
    web::http::http_request request(web::http::methods::GET);
    HttpClient::BearerTokenAuthMechanism(handle.Token()).AddAuthorization(request, web::uri(), "");
    web::http::http_response response = client.request(request).get();
    ASSERT_EQ(response.status_code(), 200);
    EXPECT_EQ(response.extract_utf8string(true).get(),
              R"({"dsn":"repo dsn","service":"TemplateEngine","user":"kvuser"})");
  }
  Platform::ResetChildEnvironmentVariable(L"orv_meta_dsn");
  EXPECT_EQ(errorBytes, "operator says hello\n");
  const auto journal = ReadJournal(folder_ / "journal");
  ASSERT_EQ(journal.size(), 1u);
  for (const std::string& argument : journal[0].arguments) EXPECT_EQ(argument.find("Pa55"), std::string::npos);
  EXPECT_EQ(journal[0].environment.at("ORV_META_PWD"), "Pa55 'word");
  EXPECT_EQ(journal[0].environment.at("orv_meta_dsn"), "lower case stays");

  MetadataParameters bare{L"d", L"", L"", L"", L"", 4, L"", DsnArchitecture::Bits32};
  { const ServiceProcessHandle handle = StartServiceProcess(Launch(bare), kPatientStop, nullptr); }
  const auto second = ReadJournal(folder_ / "journal");
  ASSERT_EQ(second.size(), 2u);
  const auto& environment = second[1].environment;
  for (const char* name : {"ORV_META_USER", "ORV_META_PWD", "ORV_META_SCHEMA", "ORV_META_DB", "ORV_META_KV_USER"}) {
    ASSERT_TRUE(environment.count(name)) << name;
    EXPECT_EQ(environment.at(name), "") << name;
  }
}

TEST_F(ServiceProcessTest, FailedHandshakesStopTheChild) {
  Scenario("handshake=none\n");
  EXPECT_EQ(StartFailure(), "Child exited without output");
  Scenario("handshake=fail\n");
  EXPECT_EQ(StartFailure(), "service failed to start");
  Scenario("handshake=silent\n");
  Platform::SetChildEnvironmentVariable(L"KVL_SERVICE_HANDSHAKE_SECONDS", L"1");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(StartFailure(), "Child wrote no handshake line within 1 seconds");
  // Well within the 120 seconds a start waits without the setting.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
  // The silent child ended when its input closed, and was journalled.
  EXPECT_EQ(ReadJournal(folder_ / "journal").size(), 3u);
  // A child that writes on and on without ending its line is refused before its time is up, with
  // no more of it in memory than a handshake line holds.
  Scenario("handshake=endless\n");
  Platform::SetChildEnvironmentVariable(L"KVL_SERVICE_HANDSHAKE_SECONDS", L"60");
  EXPECT_EQ(StartFailure(), "Child wrote more than 65536 bytes without ending its handshake line");
}

// Stopping a child closes its input and waits for it the stop time-out: a child that ends on the
// close is left to end on its own (and writes its journal as it goes), one that ignores the close
// is killed when the time-out has passed, not before.
TEST_F(ServiceProcessTest, AChildThatIgnoresTheCloseIsKilledAfterTheStopTimeOut) {
  struct Case {
    std::string scenario;
    std::uint32_t stopTimeout;
    bool killed;
  } cases[] = {{"", kPatientStop, false}, {"close=ignore\n", 700, true}};
  for (const Case& c : cases) {
    Scenario(c.scenario);
    std::filesystem::remove_all(folder_ / "journal");
    std::int32_t processId = 0;
    std::chrono::steady_clock::time_point stopped;
    {
      const ServiceProcessHandle handle = StartServiceProcess(Launch(FullParameters()), c.stopTimeout, nullptr);
      processId = handle.ProcessId();
      stopped = std::chrono::steady_clock::now();
    }
    const auto took = std::chrono::steady_clock::now() - stopped;
    EXPECT_TRUE(Testing::WaitFor([&] { return Testing::ProcessGone(processId); })) << c.scenario;
    // Well within the patient stop time-out: a child that ends on the close is waited for only
    // until it has ended.
    EXPECT_LT(took, std::chrono::seconds(60)) << c.scenario;
    if (c.killed) {
      EXPECT_GE(took, std::chrono::milliseconds(c.stopTimeout)) << "killed before its time-out";
      EXPECT_TRUE(ReadJournal(folder_ / "journal").empty());
    } else {
      EXPECT_EQ(ReadJournal(folder_ / "journal").size(), 1u) << "a child that ends on the close is not killed";
    }
  }
}

TEST_F(ServiceProcessTest, AConnectionRestartsAnEndedChildOnly) {
  ServiceConnection connection(FullParameters(), L"TemplateEngine", 3, nullptr);
  EXPECT_FALSE(connection.Handle().HasChild());
  connection.EnsureStarted();
  const std::int32_t first = connection.Handle().ProcessId();
  connection.EnsureStarted();
  EXPECT_EQ(connection.Handle().ProcessId(), first);

  Scenario("lifetime=handshake\n");
  ServiceConnection shortLived(FullParameters(), L"TemplateEngine", 3, nullptr);
  shortLived.EnsureStarted();
  const std::int32_t ended = shortLived.Handle().ProcessId();
  while (shortLived.Handle().IsRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  shortLived.EnsureStarted();
  EXPECT_NE(shortLived.Handle().ProcessId(), ended);
}

// Output that cannot be read (a folder's descriptor, which no read takes) is neither a handshake
// line nor the output's end: the handshake fails with the system's reason, and the pump tells its
// receiver that the rest is missing. Beside them the control, a line and the rest read from a pipe.
TEST(PumpChildOutputTest, OutputThatCannotBeReadIsNoLineAndNoEnd) {
  Testing::TempFolder folder;
  const Platform::FileDescriptor unreadable(::open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(unreadable.IsOpen());
  const std::string reason = "read failed with error 21: Is a directory";
  EXPECT_EQ(Testing::ExceptionText([&] { ReadHandshakeLine(unreadable.Get(), 60000); }), reason);
  std::string told;
  PumpChildOutput(unreadable.Get(), [&](const char* bytes, std::size_t count) { told.append(bytes, count); });
  EXPECT_EQ(told, "\nThe rest of the output could not be read: " + reason + "\n");

  // What a pipe gives, its writer gone.
  const auto written = [](const std::string& bytes) {
    int ends[2];
    EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const Platform::FileDescriptor writing(ends[1]);
    EXPECT_EQ(::write(writing.Get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    return Platform::FileDescriptor(ends[0]);
  };
  EXPECT_EQ(ReadHandshakeLine(written("{\"success\":true}\r\n").Get(), 60000), "{\"success\":true}");
  told.clear();
  PumpChildOutput(written("operator says hello\n").Get(),
                  [&](const char* bytes, std::size_t count) { told.append(bytes, count); });
  EXPECT_EQ(told, "operator says hello\n");
}

TEST(PumpChildOutputTest, AFailingReceiverDoesNotStopTheDraining) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string bytes(5000, 'x');
  std::thread writer([&] {
    [[maybe_unused]] auto written = ::write(ends[1], bytes.data(), bytes.size());
    ::close(ends[1]);
  });
  int calls = 0;
  PumpChildOutput(ends[0], [&](const char*, std::size_t) {
    ++calls;
    throw std::runtime_error("receiver broke");
  });
  writer.join();
  ::close(ends[0]);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace Kelvarin
