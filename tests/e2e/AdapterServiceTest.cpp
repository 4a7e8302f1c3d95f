// Tasks the VYN adapter service runs, by the real job runner against the VYN peer: tasks on a
// Hive target, a load of type "A" from a Hive source, and jobs that fail with or without an error
// message.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "services/AuthMechanism.h"
#include "testing/repository/RepositorySeed.h"
#include "testing/services/VynPeer.h"
#include "tests/e2e/JobRunnerFixture.h"

namespace Kelvarin::Testing {
namespace {

namespace ActionType = Repository::ActionType;
namespace ObjectType = Repository::ObjectType;
using ::testing::Contains;
using Rows = std::vector<std::vector<std::string>>;

// The index tests put this number in two places, the object's type key and the task's object type.
constexpr int kIndexObject = 10;
// The bytes are UTF-8 with two letters of two bytes each, so signing has to agree on bytes beyond
// ASCII. A hex escape runs on through every hex digit that follows, and it ends here only because
// "k" and "g" are none.
constexpr char kSecret[] = "l\xC3\xA6kker n\xC3\xB8gle";

// A test seeds connections, tables and tasks for the one job SetUp makes, runs it with RunJob and
// then compares the rows the runner left with what the peer recorded. A peer has to exist before
// its connection, since its port is written into the attributes, and has to live until RunJob
// returns.
class AdapterServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture_.ShortenWaits(5);
    Seed().AddConnection({.name = "DataWarehouse", .odbcSource = "kvrepo", .databaseId = "kvrepo",
                          .attributes = "DataWarehouse;"});
    job_ = Seed().AddJob({.name = "Lake"});
  }

  // Each call builds a new seed over the same repository, so whatever a test needs later it keeps
  // as the returned key.
  Repository::RepositorySeed Seed() { return Repository::RepositorySeed(fixture_.Repository(), "main"); }

  // The number 21 and the text have to equal those a test passes to AddSharedSecret. The runner
  // signs with the repository's row, while the peer checks with this object.
  static SharedSecret Secret() { return SharedSecret(21, std::string(kSecret)); }

  // A Hive connection whose attributes name the peer (no host when `peer` is null), followed by
  // `tail`.
  int HiveConnection(const std::string& name, const VynPeer* peer, const std::string& tail = {}) {
    const int key = Seed().AddConnection({.name = name, .type = "H", .databaseType = 8});
    const std::string host = peer ? "CP_VYN_Host[KVH]127.0.0.1[KVH]" : "";
    // Without a peer the port pair is still written, so the host is the only thing missing.
    const std::string port = peer ? std::to_string(peer->Port()) : "1";
    Seed().AddTableAttributes(key, "B", {{"ta_text_1", host + "CP_VYN_Port[KVH]" + port + "[KVH]" + tail}});
    return key;
  }

  // A table on a Hive target and its create task; returns the table's key.
  int AddCreateTask(const std::string& name, const VynPeer* peer, const std::string& attributesTail = {}) {
    const int target =
        Seed().AddTarget({.name = name + "_target", .connectionKey = HiveConnection(name, peer, attributesTail)});
    // The table's source is a plain file connection; only its target is Hive.
    const int files = Seed().AddConnection({.name = name + "_files", .type = "W"});
    const int table = Seed().AddLoadTable({.name = name, .connectionKey = files, .targetKey = target});
    // The counter goes up before use, so a test's tasks are numbered 1, 2, 3 as they are added.
    Seed().AddTask(job_, {.name = name, .objectKey = table, .objectType = ObjectType::LoadTable,
                          .actionType = ActionType::Create, .order = ++order_});
    return table;
  }

  // A failed ASSERT here leaves only this method: the calling test goes on to its own
  // expectations.
  void RunJob() {
    auto runner = fixture_.StartJobRunner(fixture_.JobCommandLine("Lake", job_, 1, 0));
    ASSERT_EQ(runner->Wait(120000), Platform::WaitResult::Exited);
  }

  // A task's row may stand in the log or still in the run table, so both are read. UNION ALL keeps
  // duplicates: a task found in both gives two rows and fails a comparison with one.
  Rows Outcome(const std::string& task) {
    return fixture_.Query("SELECT wtr_audit_status, wtr_run_status, wtr_return_msg FROM kv_wrk_task_log WHERE wtr_name = '" +
                          task + "' UNION ALL SELECT wtr_audit_status, wtr_run_status, wtr_return_msg FROM " +
                          "kv_wrk_task_run WHERE wtr_name = '" + task + "'");
  }
  // The task needs a row in one of the two tables by now, as the first one is taken without a
  // check.
  std::string TaskKey(const std::string& task) {
    return fixture_.Query("SELECT wtr_task_key FROM kv_wrk_task_log WHERE wtr_name = '" + task +
                          "' UNION ALL SELECT wtr_task_key FROM kv_wrk_task_run WHERE wtr_name = '" + task + "'")[0][0];
  }

  JobRunnerFixture fixture_;
  int job_ = 0;
  int order_ = 0;
};

TEST_F(AdapterServiceTest, TasksOnAHiveTargetRunAsSignedServiceJobs) {
  Seed().AddSharedSecret(21, kSecret);
  VynPeer completing(Secret(), {.statuses = {"P", "R", "C"}});
  VynPeer failing(Secret(), {.statuses = {"F"}});
  // The key number is the same and only the text differs, so the refusal comes from the signature
  // and not from an unknown key.
  VynPeer otherSecret(SharedSecret(21, std::string("not the secret")), {});
  const int table = AddCreateTask("LAKE_DONE", &completing);
  AddCreateTask("LAKE_FAILED", &failing);
  AddCreateTask("LAKE_REFUSED", &otherSecret);
  AddCreateTask("LAKE_NO_HOST", nullptr);
  // The tail follows a closed pair, so it reads as a new name that has no value.
  AddCreateTask("LAKE_TRAILING", &completing, "CP_VYN_Context");
  RunJob();

  EXPECT_EQ(Outcome("LAKE_DONE"), (Rows{{"C", "C", "VYN operation completed successfully."}}));
  const auto requests = completing.Requests();
  // The three statuses take three requests: the one that starts the job and two that ask for its
  // status. The count also shows that LAKE_TRAILING, whose connection names this same peer, sent
  // nothing.
  ASSERT_EQ(requests.size(), 3u);
  // A task that is itself the service's job sends the run's sequence and its own task key; the
  // load of type "A" and the index create below send 0 for both.
  EXPECT_EQ(requests[0].body, "{\"actionType\":2,\"objectId\":" + std::to_string(table) +
                                  ",\"sequenceId\":1,\"taskId\":" + TaskKey("LAKE_DONE") + "}");
  for (const auto& request : requests) EXPECT_TRUE(request.authorized);
  EXPECT_EQ(requests[1].method, "GET");
  // The pauses between status requests are the job's shortened second.
  EXPECT_GE(requests[2].receivedAt - requests[1].receivedAt, 40u);

  EXPECT_EQ(Outcome("LAKE_FAILED"), (Rows{{"E", "E", "VYN operation failed."}}));
  EXPECT_EQ(Outcome("LAKE_REFUSED"), (Rows{{"E", "E", "invoke job: Unauthorized"}}));
  // A single request shows that a refusal is not tried again.
  ASSERT_EQ(otherSecret.Requests().size(), 1u);
  EXPECT_FALSE(otherSecret.Requests()[0].authorized);
  EXPECT_EQ(Outcome("LAKE_NO_HOST"), (Rows{{"E", "E", "VYN not configured"}}));
  // Attributes that end in a name without its value: the task says so, in the log and an audit row.
  const std::string malformed = "Malformed Hadoop connection attributes; the last 14 characters form no pair";
  EXPECT_EQ(Outcome("LAKE_TRAILING"), (Rows{{"E", "E", malformed}}));
  EXPECT_EQ(fixture_.Query("SELECT wa_status, wa_message FROM kv_wrk_audit_log WHERE wa_task = 'LAKE_TRAILING'"),
            (Rows{{"E", malformed}}));
  EXPECT_NE(fixture_.JobLogText(job_).find(malformed), std::string::npos);
}

TEST_F(AdapterServiceTest, WithoutASharedSecretNoRequestIsSent) {
  // The peer has a secret and the connection is complete, so the repository's lack of one is the
  // only cause of failure.
  VynPeer peer(Secret(), {});
  AddCreateTask("LAKE", &peer);
  RunJob();
  EXPECT_EQ(Outcome("LAKE"), (Rows{{"E", "E", "No shared secret found"}}));
  EXPECT_TRUE(peer.Requests().empty());
}

TEST_F(AdapterServiceTest, ALoadOfTypeAIsTheServicesJobAndItsLinesBecomeAuditRows) {
  Seed().AddSharedSecret(21, kSecret);
  VynPeer peer(Secret(), {.statuses = {"R", "C"},
                          .messages = {{"2024-01-02 03:04:05", "Retrieved 120 rows", "I"},
                                       {"2024-01-02 03:04:06", "Exported 118 rows", "I"}}});
  // Here the Hive connection is the table's source, and no target is named.
  const int table = Seed().AddLoadTable({.name = "FROM_LAKE", .loadType = "A", .connectionKey = HiveConnection("lake", &peer),
                                         .database = "kvrepo"});
  Seed().AddTask(job_, {.name = "FROM_LAKE", .objectKey = table, .objectType = ObjectType::LoadTable,
                        .actionType = ActionType::Load, .order = 1});
  RunJob();
  // The count is that of the "Exported 118 rows" line, not the 120 rows retrieved before it.
  EXPECT_EQ(Outcome("FROM_LAKE"), (Rows{{"S", "C", "Load complete; loaded 118 rows"}}));
  ASSERT_FALSE(peer.Requests().empty());
  EXPECT_EQ(peer.Requests()[0].body, "{\"actionType\":8,\"objectId\":" + std::to_string(table) + ",\"sequenceId\":0,\"taskId\":0}");
  std::vector<std::string> audit;
  for (const auto& row : fixture_.Query("SELECT wa_message FROM kv_wrk_audit_log WHERE wa_task = 'FROM_LAKE'")) {
    audit.push_back(row[0]);
  }
  EXPECT_THAT(audit, Contains("2024-01-02 03:04:05: [I] Retrieved 120 rows"));
  EXPECT_THAT(audit, Contains("2024-01-02 03:04:06: [I] Exported 118 rows"));
}

TEST_F(AdapterServiceTest, AnIndexOfAHiveTableIsCreatedByAServiceJob) {
  Seed().AddSharedSecret(21, kSecret);
  VynPeer peer(Secret(), {.statuses = {"C"}, .messages = {{"2024-01-02 03:04:05", "index built", "I"}}});
  const int target = Seed().AddTarget({.name = "lake_target", .connectionKey = HiveConnection("lake", &peer)});
  const int table = Seed().AddStageTable("lake_orders", target);
  // The index object itself names no target: the index road, not the task's service job, runs it.
  const int index = Seed().AddIndex(table, {.name = "ix_lake",
                                            .columns = {"code"},
                                            .otherColumns = {{"ih_index_key", Repository::SqlValue{std::int64_t{900}}}}});
  // The object row gets the index's own key, so the task's one object key leads to both.
  Seed().Insert("kv_obj_object", {{"oo_obj_key", Repository::SqlValue{std::int64_t{index}}},
                                  {"oo_name", std::string("ix_lake")},
                                  {"oo_type_key", Repository::SqlValue{std::int64_t{kIndexObject}}}});
  Seed().AddTask(job_, {.name = "CREATE_LAKE_INDEX", .objectKey = index, .objectType = kIndexObject,
                        .actionType = ActionType::Create, .order = 1});
  RunJob();
  EXPECT_EQ(Outcome("CREATE_LAKE_INDEX"), (Rows{{"S", "C", "Create completed. Index built."}}));
  ASSERT_FALSE(peer.Requests().empty());
  EXPECT_EQ(peer.Requests()[0].body,
            "{\"actionType\":2,\"objectId\":" + std::to_string(index) + ",\"sequenceId\":0,\"taskId\":0}");
}

// A service job that ends other than completed says why: its answer's last "E" message, or, when
// none came, the status it ended with, its control characters written out. So in the audit row of
// an index's create, which had none, and in the return message of a load of type "A", which said
// only "Load failed".
TEST_F(AdapterServiceTest, AJobThatFailsWithoutAnErrorMessageSaysTheStatusItEndedWith) {
  Seed().AddSharedSecret(21, kSecret);
  // Builds the expected text around a status already written out: the newline and the byte 1 of
  // INDEX_CONTROL are passed as the visible characters \n and \x01.
  const auto silent = [](const std::string& status) {
    return "The adapter service's job ended with status \"" + status + "\" and gave no error message.";
  };
  struct Case {
    // Also names the case's connection, task and table, which keeps the cases apart in one job.
    std::string name;
    bool load;
    std::string status;
    std::vector<VynPeerMessage> messages;
    // What the audit row has to give as the cause. In INDEX_TOLD it is "Disk full", although an
    // "I" message comes after it.
    std::string reason;
  } cases[] = {
      {"INDEX_SILENT", false, "F", {{"t", "working", "I"}}, silent("F")},
      {"INDEX_CONTROL", false, "E\n\x01", {}, silent("E\\n\\x01")},
      {"INDEX_TOLD", false, "F", {{"t", "Disk full", "E"}, {"u", "cleaned up", "I"}}, "Disk full"},
      {"LOAD_SILENT", true, "F", {}, silent("F")},
      {"LOAD_TOLD", true, "F", {{"t", "Disk full", "E"}}, "Disk full"},
  };
  // All the peers have to stay up until the one job has run. Held by pointer, they keep their
  // place when the vector grows.
  std::vector<std::unique_ptr<VynPeer>> peers;
  for (const Case& c : cases) {
    peers.push_back(std::make_unique<VynPeer>(Secret(), VynPeerScenario{.statuses = {c.status}, .messages = c.messages}));
    const int connection = HiveConnection(c.name, peers.back().get());
    if (c.load) {
      const int table = Seed().AddLoadTable({.name = c.name, .loadType = "A", .connectionKey = connection,
                                             .database = "kvrepo"});
      Seed().AddTask(job_, {.name = c.name, .objectKey = table, .objectType = ObjectType::LoadTable,
                            .actionType = ActionType::Load, .order = ++order_});
      continue;
    }
    const int table = Seed().AddStageTable(c.name, Seed().AddTarget({.name = c.name, .connectionKey = connection}));
    // The index object's key is its index's.
    const int index = Seed().AddObject("ix_" + c.name, kIndexObject);
    // The object was made first, and its key is set as the index's, the reverse of the order in
    // the test above.
    Seed().AddIndex(table, {.name = "ix_" + c.name,
                            .columns = {"code"},
                            .otherColumns = {{"ih_index_key", Repository::SqlValue{std::int64_t{index}}}}});
    Seed().AddTask(job_, {.name = c.name, .objectKey = index, .objectType = kIndexObject,
                          .actionType = ActionType::Create, .order = ++order_});
  }
  RunJob();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A load returns the reason itself, while an index create returns a fixed text and leaves the
    // reason to the audit row.
    EXPECT_EQ(Outcome(c.name), (Rows{{"E", "E", c.load ? c.reason : "Create of object FAILED"}}));
    // Both kinds write the reason to the audit, after the row's status "E" and a space.
    EXPECT_THAT(fixture_.AuditMessages(c.name), Contains("E " + c.reason));
  }
}

}  // namespace
}  // namespace Kelvarin::Testing
