// The buffer client and the server launcher with real server processes: the server program
// built beside this test, and small stand-in programs for servers that misbehave.

#include "odbc_client/SharedMemoryBufferClient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <latch>
#include <thread>

#include "odbc_bridge/OdbcCallError.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "odbc_client/KvOdbcShmBackEnd.h"
#include "odbc_client/ProcessFactory.h"
#include "platform/Environment.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "testing/odbc_env/OdbcTestEnvironment.h"
#include "tests/support/ChannelObjects.h"
#include "tests/support/OtherProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"

namespace Kelvarin {
namespace {

using ::testing::MatchesRegex;

// Starts servers through the real launcher and notes the process of each.
class RecordingFactory final : public IShmServerFactory {
 public:
  // The factory moves into the back end, so the test reads the noted processes through its own
  // share of the vector.
  RecordingFactory(std::filesystem::path folder, std::shared_ptr<std::vector<pid_t>> started)
      : launcher_(std::move(folder)), started_(std::move(started)) {}
  Platform::Lookup<Platform::Present> Exists(DsnArchitecture architecture) const override {
    return launcher_.Exists(architecture);
  }
  std::unique_ptr<IShmServer> Start(DsnArchitecture architecture, const std::string& name) override {
    std::unique_ptr<IShmServer> server = launcher_.Start(architecture, name);
    // Noted after the start has succeeded: a launcher that throws leaves no entry, so the size of
    // the vector counts servers that really started.
    started_->push_back(server->ProcessId());
    return server;
  }

 private:
  ProcessFactory launcher_;
  std::shared_ptr<std::vector<pid_t>> started_;
};

// A stand-in for the server program: a shell script under the server's name.
void WriteServerStandIn(const std::filesystem::path& folder, const std::string& body) {
  // The script takes the 32-bit server's name, so a factory over this folder starts it for Bits32
  // clients and finds nothing for Bits64.
  const std::filesystem::path path = GetServerExecutablePath(folder, DsnArchitecture::Bits32);
  // The temporary stream closes the file at the end of this statement. Linux refuses to execute a
  // file that is still open for writing.
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

bool ProcessHasEnded(pid_t process) {
  // Signal 0 delivers nothing and just asks whether the process can be signalled. A zombie still
  // answers with success, so the state is read below.
  if (::kill(process, 0) != 0) return true;
  // Reparented servers may wait as zombies for a parent that does not reap.
  std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
  std::string pid, name, state;
  // The line begins with the id, the program name in parentheses and the state, so reading by
  // words holds for a name without spaces. If the process goes away before the file is opened, the
  // state stays empty and the answer is false; a caller that polls gets true the next time.
  stat >> pid >> name >> state;
  return state == "Z";
}

// Linux keeps one entry per thread in this folder. A process that is gone gives 0 instead of an
// exception, so the function can be polled.
std::size_t ThreadCount(pid_t process) {
  std::error_code error;
  auto tasks = std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/task", error);
  return error ? 0 : static_cast<std::size_t>(std::distance(tasks, std::filesystem::directory_iterator()));
}

// The children of this process, of any of its threads.
std::vector<pid_t> ChildProcesses() {
  std::vector<pid_t> children;
  // The kernel lists a child under the thread that started it, so one thread's list could miss a
  // server started from another thread.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream list(task.path() / "children");
    for (pid_t child = 0; list >> child;) children.push_back(child);
  }
  return children;
}

TEST(ProcessFactoryTest, TheServerOfEachArchitectureIsFoundInTheProgramsFolder) {
  EXPECT_EQ(GetServerExecutablePath("/opt/jobs/bin", DsnArchitecture::Bits32), "/opt/jobs/bin/KvOdbcShmServer32");
  EXPECT_EQ(GetServerExecutablePath("/opt/jobs/bin", DsnArchitecture::Bits64), "/opt/jobs/bin/KvOdbcShmServer64");
  // A value outside the enumeration falls back to the 32-bit name.
  EXPECT_EQ(GetServerExecutablePath("/opt/jobs/bin", static_cast<DsnArchitecture>(7)), "/opt/jobs/bin/KvOdbcShmServer32");
  EXPECT_EQ(GetServerExecutablePath(Platform::ProgramFolder().Value(), DsnArchitecture::Bits32),
            Platform::ProgramFolder().Value() / "KvOdbcShmServer32");
  EXPECT_TRUE(ProcessFactory().Exists(DsnArchitecture::Bits32).IsFound());
  EXPECT_TRUE(ProcessFactory().Exists(DsnArchitecture::Bits64).IsFound());

  Testing::TempFolder folder;
  // Something with the right name that cannot be run must be told apart from nothing at all: a
  // folder gives a failure with its reason, while the 64-bit name, which was not created, is
  // plainly absent.
  std::filesystem::create_directory(GetServerExecutablePath(folder.Path(), DsnArchitecture::Bits32));
  const auto folderNamedAsTheServer = ProcessFactory(folder.Path()).Exists(DsnArchitecture::Bits32);
  ASSERT_TRUE(folderNamedAsTheServer.IsFailed());
  EXPECT_EQ(folderNamedAsTheServer.Failure(), L"it is a folder, not a regular file");
  EXPECT_TRUE(ProcessFactory(folder.Path()).Exists(DsnArchitecture::Bits64).IsAbsent());
}

TEST(ProcessFactoryTest, AMissingServerProgramCannotBeStartedAndLeavesNoChannelBehind) {
  Testing::TempFolder folder;
  {
    // Making the back end starts no server, so the missing program shows up with the first request
    // and not here.
    KvOdbcShmBackEnd backEnd(DsnArchitecture::Bits32, std::make_unique<ProcessFactory>(folder.Path()));
    KvOdbcHandle environment;
    try {
      backEnd.SQLAllocEnv(&environment);
      FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), "CreateProcess failed: 2 (No such file or directory) starting " +
                                               (folder / "KvOdbcShmServer32").string());
    }
  }
  // Checked after the block, when the back end is destroyed, so both the failed start and the
  // clean-up of the client have had their turn.
  EXPECT_EQ(Testing::ChannelObjectsOf(::getpid()), std::vector<std::string>{});
}

// The system cannot start the server program (here its environment is too large for an exec; as
// well descriptors, processes or memory may run out): the request fails with that, the client
// keeps no channel, and its next request starts the server.
TEST(ProcessFactoryTest, AServerProgramTheSystemCannotStartFailsTheRequestAndLeavesNoChannel) {
  KvOdbcShmBackEnd backEnd(DsnArchitecture::Bits32, std::make_unique<ProcessFactory>());
  // Linux limits a single environment string to 131072 bytes with pages of 4 KiB. The 200000
  // characters exceed that, so the exec fails with E2BIG although the program itself is there.
  Platform::SetChildEnvironmentVariable(L"KV_TEST_TOO_LARGE", std::wstring(200000, L'x'));
  KvOdbcHandle environment;
  try {
    backEnd.SQLAllocEnv(&environment);
    // This does not return from the test as FAIL would, so the oversized variable is reset below
    // even when the expectation breaks.
    ADD_FAILURE() << "no exception";
  } catch (const OdbcCallError& error) {
    EXPECT_EQ(error.State(), "HY000");
    EXPECT_EQ(error.SystemError(), E2BIG);
    EXPECT_EQ(std::string(error.what()), "CreateProcess failed: 7 (Argument list too long) starting " +
                                             GetServerExecutablePath(Platform::ProgramFolder().Value(), DsnArchitecture::Bits32).string());
  }
  // The variable must go before the next request, which would otherwise fail in the same way, as
  // would servers started by later tests in this process.
  Platform::ResetChildEnvironmentVariable(L"KV_TEST_TOO_LARGE");
  // The back end is still alive here, so the failed request itself must have given the channel up,
  // not the destructor.
  EXPECT_EQ(Testing::ChannelObjectsOf(::getpid()), std::vector<std::string>{});
  ASSERT_EQ(backEnd.SQLAllocEnv(&environment), SQL_SUCCESS);
  EXPECT_EQ(backEnd.SQLFreeEnv(environment), SQL_SUCCESS);
}

TEST(ProcessFactoryTest, DestroyingTheServerEndsItEvenWhenItNeverAnswers) {
  Testing::TempFolder folder;
  // The exec puts sleep in the place of the shell under the same process id. Without it, ending
  // the noted process could leave the sleep running as a child of its own.
  WriteServerStandIn(folder.Path(), "exec sleep 600");
  pid_t process = 0;
  {
    // The script ignores its arguments, so this channel need not exist.
    Process server(GetServerExecutablePath(folder.Path(), DsnArchitecture::Bits32), "ThreadManagementChannel_1_1");
    process = server.ProcessId();
    EXPECT_TRUE(server.IsRunning());
  }
  // Asked once and without waiting: the process must have ended by the time the destructor
  // returns.
  EXPECT_TRUE(ProcessHasEnded(process));
}

TEST(ProcessFactoryTest, TheServerProgramServesOnlyTheProcessThatStartedItsChannel) {
  // Runs the real server program with the given channel name, waits for its end and gives its exit
  // code, or -1 if there is none.
  auto exitCode = [](const std::string& channelName) {
    Platform::SpawnOptions options;
    options.arguments = {GetServerExecutablePath(Platform::ProgramFolder().Value(), DsnArchitecture::Bits32).string(), channelName};
    options.standardError = "/dev/null";
    int error = 0;
    auto server = Platform::ChildProcess::Spawn(options, error);
    EXPECT_NE(server, nullptr) << error;
    server->Wait(Platform::kInfinite);
    return server->ExitCode().value_or(-1);
  };
  // The server refuses both names but with different codes: 3 for a name of the channel's form
  // that belongs to another process, 2 for a text that is no channel name.
  EXPECT_EQ(exitCode("ThreadManagementChannel_1_5"), 3);
  EXPECT_EQ(exitCode("not a channel"), 2);
}

TEST(SharedMemoryBufferClientTest, TwoThreadsRacingForTheirFirstRequestStartOneServer) {
  auto started = std::make_shared<std::vector<pid_t>>();
  KvOdbcShmBackEnd backEnd(DsnArchitecture::Bits32,
                           std::make_unique<RecordingFactory>(Platform::ProgramFolder().Value(), started));
  // Neither thread goes on before both have arrived, so that their first requests overlap as
  // closely as possible.
  std::latch ready(2);
  KvOdbcHandle environments[2];
  // Starting from SQL_ERROR makes a result that was not written count as a failure.
  SQLRETURN results[2] = {SQL_ERROR, SQL_ERROR};
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i) {
    // The index is captured by value because the loop changes it. The rest may be captured by
    // reference since the threads are joined before those variables go.
    threads.emplace_back([&, i] {
      ready.arrive_and_wait();
      results[i] = backEnd.SQLAllocEnv(&environments[i]);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(results[0], SQL_SUCCESS);
  EXPECT_EQ(results[1], SQL_SUCCESS);
  EXPECT_NE(environments[0], environments[1]);
  EXPECT_EQ(backEnd.SQLFreeEnv(environments[0]), SQL_SUCCESS);
  // Two successful requests with different handles and one noted process show that the second
  // thread used the server the first had started.
  EXPECT_EQ(started->size(), 1u);
}

TEST(SharedMemoryBufferClientTest, AThreadThatEndsGivesUpItsChannelAndItsServingThread) {
  auto started = std::make_shared<std::vector<pid_t>>();
  KvOdbcShmBackEnd backEnd(DsnArchitecture::Bits32,
                           std::make_unique<RecordingFactory>(Platform::ProgramFolder().Value(), started));
  KvOdbcHandle environment;
  ASSERT_EQ(backEnd.SQLAllocEnv(&environment), SQL_SUCCESS);
  const pid_t server = started->at(0);
  // The number is taken while this thread's channel is being served, so it is the level to which
  // the server must return.
  const std::size_t threads = ThreadCount(server);
  // The request from a new thread needs a channel of its own and a thread in the server to serve
  // it. Both lose their use when the thread ends, which has happened once join returns.
  std::thread([&] { EXPECT_EQ(backEnd.SQLFreeEnv(environment), SQL_SUCCESS); }).join();
  // The server lets its thread go in its own time after the client's thread has ended, so the
  // count is polled.
  EXPECT_TRUE(Testing::WaitFor([&] { return ThreadCount(server) == threads; })) << ThreadCount(server);
  EXPECT_EQ(started->size(), 1u);
}

TEST(SharedMemoryBufferClientTest, AServerThatEndsAtOnceIsReplacedOnceAndTheRequestStillFails) {
  Testing::TempFolder folder;
  WriteServerStandIn(folder.Path(), "exit 0");
  auto started = std::make_shared<std::vector<pid_t>>();
  KvOdbcShmBackEnd backEnd(DsnArchitecture::Bits32, std::make_unique<RecordingFactory>(folder.Path(), started));
  KvOdbcHandle environment;
  try {
    backEnd.SQLAllocEnv(&environment);
    FAIL() << "no exception";
  } catch (const SharedMemoryBufferClient::SendCanceledException& error) {
    // One entry is the first server and one its replacement. A third would mean that the client
    // keeps starting servers that cannot live. The size is asserted before the entries are read.
    ASSERT_EQ(started->size(), 2u);
    // The exception names the first server, whose end cancelled the request, and not the
    // replacement.
    EXPECT_EQ(error.Handle(), static_cast<std::uint64_t>(started->at(0)));
    const std::string process = std::to_string(started->at(0));
    EXPECT_EQ(std::string(error.what()), "The ODBC server program KvOdbcShmServer32 (process " + process +
                                             ") ended before it answered. Send canceled by handle " + process);
  }
}

// A runner in a PID namespace of its own (a container of the same pod) shares the channel
// objects: making its client sweeps them, and must leave this client's management channel, named
// with an id that names no process there, for this client's server to open.
TEST(SharedMemoryBufferClientTest, AClientMadeInAnotherPidNamespaceLeavesThisClientsChannelToItsServer) {
  // Made before the other process starts, so this client's management channel already exists when
  // the other client sweeps.
  KvOdbcShmBackEnd backEnd(DsnArchitecture::Bits32, std::make_unique<ProcessFactory>());
  Testing::OtherProcess other(
      [] {
        KvOdbcShmBackEnd theirs(DsnArchitecture::Bits32, std::make_unique<ProcessFactory>());
        return "made";
      },
      {.newPidNamespace = true});
  // Making a PID namespace needs rights that a build machine or container may withhold, so a
  // refusal skips the test.
  if (other.NamespaceRefused()) GTEST_SKIP() << "no PID namespace can be made here";
  ASSERT_EQ(other.Report(), "made");
  EXPECT_EQ(other.End(), 0);
  KvOdbcHandle environment;
  // The first request starts this client's server after the other client has swept and gone. It
  // succeeds only if the server still finds the channel to open.
  ASSERT_EQ(backEnd.SQLAllocEnv(&environment), SQL_SUCCESS);
  EXPECT_EQ(backEnd.SQLFreeEnv(environment), SQL_SUCCESS);
}

// The child of a death test cannot hand a value back, so it writes the server's id into a file.
// The name holds the id of the test process, which the child gets from getppid and the parent from
// getpid.
std::filesystem::path ServerNoteOf(pid_t testProcess) {
  return std::filesystem::temp_directory_path() / ("kvtest-shm-server-of-" + std::to_string(testProcess));
}

TEST(SharedMemoryBufferClientDeathTest, AClientThatEndsTakesItsServerWithIt) {
  // In this style the child runs the test program afresh up to this statement and does not
  // continue a bare fork, which would carry over locks but not the threads that hold them.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::filesystem::path note = ServerNoteOf(::getpid());
  EXPECT_EXIT(
      {
        auto started = std::make_shared<std::vector<pid_t>>();
        KvOdbcShmBackEnd backEnd(DsnArchitecture::Bits32,
                                 std::make_unique<RecordingFactory>(Platform::ProgramFolder().Value(), started));
        KvOdbcHandle environment;
        backEnd.SQLAllocEnv(&environment);
        std::ofstream(ServerNoteOf(::getppid())) << started->at(0);
        std::_Exit(0);  // no clean-up of any kind
      },
      ::testing::ExitedWithCode(0), "");
  // Stays 0 if the note is missing or cannot be read, which the assertion below catches. Given 0,
  // kill would address this test's own process group.
  pid_t server = 0;
  std::ifstream(note) >> server;
  std::filesystem::remove(note);
  ASSERT_GT(server, 0);
  // Nobody ends the server here: it must notice by itself that its client is gone, which may take
  // a moment.
  EXPECT_TRUE(Testing::WaitFor([&] { return ProcessHasEnded(server); }));
}

class EntryPointsThroughServerDeathTest : public ::testing::Test {
 protected:
  // This also runs in the child, which starts the program afresh, so the child has a data source
  // of its own. The drivers and sources must be added before Write.
  void SetUp() override {
    Testing::OdbcTestEnvironment odbc(folder_.Path());
    odbc.AddDriver("SQLite3", Testing::OdbcTestEnvironment::SqliteDriverLibrary());
    odbc.AddDataSource("kvshm", "SQLite3", {{"Database", (folder_ / "test.db").string()}});
    odbc.Write();
  }
  Testing::TempFolder folder_;
};

TEST_F(EntryPointsThroughServerDeathTest, KillingTheServerDuringARequestEndsTheProgramSayingTheServerEnded) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Passes if the child ends with a failure and its error output matches the pattern below.
  EXPECT_DEATH(
      {
        KvOdbcHandle environment;
        KvOdbcHandle connection;
        KvOdbcHandle statement;
        Kelvarin::SQLAllocEnv(&environment);
        Kelvarin::SQLAllocConnect(environment, &connection);
        if (Kelvarin::SQLConnectWithArchitectureW(connection, u"kvshm", u"", u"",
                                                  DsnArchitecture::Bits32) != SQL_SUCCESS ||
            Kelvarin::SQLAllocStmt(connection, &statement) != SQL_SUCCESS) {
          // A set-up that fails ends the child without the expected message, so the test fails
          // instead of passing for the wrong reason.
          std::_Exit(1);
        }
        std::thread killer([] {
          // In the child, the processes found here include the server that the connection started.
          // SIGKILL cannot be caught, so the server has no chance to answer or to say goodbye.
          for (pid_t server : ChildProcesses()) ::kill(server, SIGKILL);
        });
        // Counts for ever: only the server's end ends it.
        Kelvarin::SQLExecDirectW(statement,
                                 AsSqlWChar(u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                                            u"SELECT count(*) FROM c"),
                                 SQL_NTS);
        killer.join();
      },
      "An internal error has occurred and this application will exit.\n\nThe ODBC server program KvOdbcShmServer32 "
      "\\(process [0-9]+\\) ended before it answered\\. Send canceled by handle [0-9]+\n");
}

}  // namespace
}  // namespace Kelvarin
