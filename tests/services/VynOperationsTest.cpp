// The VYN client and the metadata access object's VYN operations against the VYN peer, with a
// repository that names the peer in a Hadoop connection's attributes and holds the secret.

#include <gtest/gtest.h>

#include "platform/Text.h"
#include "platform/Time.h"
#include "services/VynClient.h"
#include "testing/services/VynPeer.h"
#include "tests/metacom/MetaComRepositoryTest.h"

#include <cpprest/uri_builder.h>

namespace Kelvarin::Testing {
namespace {

// Notes the requested waits and returns at once, so a polled job takes no real seconds and a test
// can assert how often and how long the client would have slept.
class RecordingSleeper final : public Platform::ISleeper {
 public:
  void Sleep(std::uint32_t milliseconds) override { waits.push_back(milliseconds); }
  std::vector<std::uint32_t> waits;
};

class VynOperationsTest : public MetaComRepositoryTest {
 protected:
  void SetUp() override {
    MetaComRepositoryTest::SetUp();
    metaCom_->SetVynServiceFactory(VYN::MakeAdapterService);
    metaCom_->SetSleeper(sleeper_);
    // The \xC3\xA9 is one character in two UTF-8 bytes. Peer() uses the same id and text, so a
    // secret re-encoded on its way through the repository would no longer match and the requests
    // would be unauthorized.
    Seed().AddSharedSecret(11, "s\xC3\xA9same");
  }

  // A Hadoop connection whose attributes name the peer (or hold `attributes` as given).
  int Connection(const VynPeer& peer, const std::string& extra = "") {
    // A value is closed by [KVH] just as its name is, so port 8080 gives
    // "CP_VYN_Port[KVH]8080[KVH]". Whatever `extra` holds must bring its own closing [KVH], or the
    // attributes count as malformed.
    return Connection("CP_VYN_Host[KVH]127.0.0.1[KVH]CP_VYN_Port[KVH]" + std::to_string(peer.Port()) + "[KVH]" + extra);
  }
  int Connection(const std::string& attributes) {
    // The counter keeps names apart (lake1, lake2) when one test adds several connections.
    const int key = Seed().AddConnection({.name = "lake" + std::to_string(++connections_), .type = "H"});
    // The attributes stay a std::string up to here, length included, which the tests with a NUL
    // inside a value depend on. Empty attributes add no row.
    if (!attributes.empty()) Seed().AddTableAttributes(key, "B", {{"ta_text_1", Text(attributes)}});
    return key;
  }

  // The returned peer is constructed directly in the caller's variable, so VynPeer need not be
  // copyable or movable here.
  static VynPeer Peer(VynPeerScenario scenario) { return VynPeer(SharedSecret(11, std::string("s\xC3\xA9same")), std::move(scenario)); }

  RecordingSleeper sleeper_;
  int connections_ = 0;
};

TEST_P(VynOperationsTest, AJobIsPolledEverySecondUntilItCompletes) {
  // The statuses are used up one per request: the POST is answered "P", the first GET "R", the
  // second "Complete". That makes three requests with two waits of 1000 ms between them.
  VynPeer peer = Peer({.statuses = {"P", "R", "Complete"}});
  std::wstring status, result, message;
  EXPECT_TRUE(metaCom_->RunVynJob(Connection(peer), 12, 3, 0, 0, status, result, message));
  EXPECT_EQ(status, L"Complete");
  EXPECT_EQ(result, L"C");
  EXPECT_EQ(message, L"VYN operation completed successfully.");
  EXPECT_EQ(sleeper_.waits, (std::vector<std::uint32_t>{1000, 1000}));
  const auto requests = peer.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].uri, "/vyn/rest/v1/task");
  // RunVynJob takes the object id before the action type, the reverse of their order in the body:
  // 12, 3 becomes objectId 12 and actionType 3.
  EXPECT_EQ(requests[0].body, R"({"actionType":3,"objectId":12,"sequenceId":0,"taskId":0})");
  // The peer's task id is above 4294967295, so an id cut to 32 bits anywhere in the client would
  // poll a different path.
  EXPECT_EQ(requests[1].uri, "/vyn/rest/v1/task/7000000001");
  EXPECT_EQ(requests[2].method, "GET");
  for (const auto& request : requests) EXPECT_TRUE(request.authorized);
}

TEST_P(VynOperationsTest, JobsThatDoNotCompleteFail) {
  // `requests` includes the POST. "R" is polled once more and "F" ends the job, hence 2; an empty
  // or unknown status ends it at the first answer, hence 1, instead of being polled for ever.
  struct Case {
    const char* name;
    std::vector<std::string> statuses;
    std::size_t requests;
  } cases[] = {{"failed", {"R", "F"}, 2}, {"empty status", {""}, 1}, {"unknown letter", {"X"}, 1}};
  for (const auto& c : cases) {
    VynPeer peer = Peer({.statuses = c.statuses});
    std::wstring status, result, message;
    EXPECT_FALSE(metaCom_->RunVynJob(Connection(peer), 1, 2, 3, 4, status, result, message)) << c.name;
    // Joined to check three outputs at once: status "E", result "E", then the message "VYN
    // operation failed.".
    EXPECT_EQ(status + result + message, L"EEVYN operation failed.") << c.name;
    EXPECT_EQ(peer.Requests().size(), c.requests) << c.name;
  }
}

TEST_P(VynOperationsTest, SetUpAndHttpFailuresEndTheOperationWithTheirText) {
  VynPeer peer = Peer({.error = VynPeerAnswer{404, "Not Found", "text/html", "<p>no</p>"}});
  VynPeer wrongSecret(SharedSecret(11, std::string("other")), {});
  const int noHost = Connection("CP_VYN_Port[KVH]1[KVH]");
  // An empty `message` marks the case whose text comes from the URI library: there the test asks
  // for some text, not for a given wording.
  struct Case {
    const char* name;
    int connection;
    std::wstring message;
  } cases[] = {
      {"no host", noHost, L"VYN not configured"},
      {"malformed attributes", Connection("CP_VYN_Host[KVH]h"),
       L"Malformed Hadoop connection attributes; missing terminator following CP_VYN_Host'"},
      {"remote failure", Connection(peer), L"invoke job: Not Found"},
      {"wrong secret", Connection(wrongSecret), L"invoke job: Unauthorized"},
      {"host the URI builder refuses", Connection("CP_VYN_Host[KVH]bad host[KVH]"), L""},
  };
  for (const auto& c : cases) {
    std::wstring status, result, message;
    EXPECT_FALSE(metaCom_->RunVynJob(c.connection, 1, 2, 3, 4, status, result, message)) << c.name;
    EXPECT_EQ(status + result, L"EE") << c.name;
    if (c.message.empty()) {
      EXPECT_FALSE(message.empty()) << c.name;
    } else {
      EXPECT_EQ(message, c.message) << c.name;
    }
  }
  // Unlike the set-up failures, a wrong secret shows up at the peer: the request was sent once,
  // refused, and not tried again.
  const auto refused = wrongSecret.Requests();
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_FALSE(refused[0].authorized);

  // Removes the secret that SetUp seeded, so this must follow the cases above, which need it. The
  // result of the call is not checked here; the "No shared secret found" below shows that the rows
  // went.
  sqlite3_exec(Db(), "DELETE FROM kv_table_attributes WHERE ta_type = 'Z'", nullptr, nullptr, nullptr);
  VynPeer unused = Peer({});
  std::wstring error;
  std::vector<std::wstring> lines;
  EXPECT_FALSE(metaCom_->RunVynJobWithMessages(Connection(unused), 1, error, lines, 8));
  EXPECT_EQ(error, L"No shared secret found");
  EXPECT_TRUE(unused.Requests().empty());
}

// The port is read as a number, which ends at a NUL: a port "<port>", NUL, " 81" would be the peer's
// port, which answers. The operation fails saying so, and the peer hears nothing.
TEST_P(VynOperationsTest, APortThatHoldsANulIsRefusedAndNothingIsSent) {
  VynPeer peer = Peer({.statuses = {"Complete"}});
  const std::string port = std::to_string(peer.Port());
  std::wstring status, result, message;
  EXPECT_FALSE(metaCom_->RunVynJob(
      Connection("CP_VYN_Host[KVH]127.0.0.1[KVH]CP_VYN_Port[KVH]" + port + std::string(1, '\0') + " 81[KVH]"), 1, 2, 3,
      4, status, result, message));
  EXPECT_EQ(status + result, L"EE");
  // Characters are counted from 1 and the NUL is shown as \x00: with a five-digit port the NUL
  // stands right after the digits, at character 6, which is port.size() + 1.
  EXPECT_EQ(message, L"The port \"" + Platform::FromUtf8(port) + L"\\x00 81\" of the adapter service holds a NUL "
                     L"(U+0000) at character " + std::to_wstring(port.size() + 1) +
                     L", which would cut it short: the service is not called.");
  EXPECT_TRUE(peer.Requests().empty());
  // Whole, the same settings reach the peer.
  EXPECT_TRUE(metaCom_->RunVynJob(Connection(peer), 1, 2, 3, 4, status, result, message));
  // One request in total for both calls, so the refused one left no trace at the peer.
  EXPECT_EQ(peer.Requests().size(), 1u);
}

// A host or base path that holds a NUL: the library would end the host there and the request line
// would carry the path raw. The request is refused before it is sent, and a load judges it so
// before it starts anything.
TEST_P(VynOperationsTest, AnAddressThatHoldsANulIsRefusedBeforeAnyRequest) {
  VynPeer peer = Peer({});
  const std::string port = std::to_string(peer.Port());
  const std::string nul(1, '\0');
  struct Case {
    const char* name;
    std::string attributes;
    std::wstring address;
  } cases[] = {
      {"host", "CP_VYN_Host[KVH]127.0.0" + nul + "1[KVH]CP_VYN_Port[KVH]" + port + "[KVH]",
       L"http://127.0.0\\x001:" + Platform::FromUtf8(port) +
           L"/vyn/rest/v1/task\" of the request holds a NUL (U+0000) at character 15"},
      {"base path",
       "CP_VYN_Host[KVH]127.0.0.1[KVH]CP_VYN_Port[KVH]" + port + "[KVH]CP_VYN_Context[KVH]vyn" + nul + "x[KVH]",
       L"/vyn\\x00x/rest/v1/task\" of the request holds a NUL (U+0000) at character " +
           std::to_wstring(std::string("http://127.0.0.1:/vyn").size() + port.size() + 1)},
  };
  for (const auto& c : cases) {
    const int connection = Connection(c.attributes);
    std::wstring error;
    // Making the service succeeds even with such an address; the refusal comes from asking the
    // service, which sends nothing.
    const std::unique_ptr<VYN::AdapterService> service = metaCom_->MakeVynService(connection, error);
    ASSERT_NE(service, nullptr) << c.name << ": " << Platform::ToUtf8(error);
    const std::optional<std::wstring> refusal = service->InvokeJobRefusal();
    ASSERT_TRUE(refusal) << c.name;
    EXPECT_NE(refusal->find(c.address + L", which would cut it short: it was not sent."), std::wstring::npos)
        << c.name << ": " << Platform::ToUtf8(*refusal);
    std::wstring status, result, message;
    EXPECT_FALSE(metaCom_->RunVynJob(connection, 1, 2, 3, 4, status, result, message)) << c.name;
    // The operation must fail with the very text the check gave beforehand, prefixed by its step,
    // so that both judge the address alike.
    EXPECT_EQ(message, L"invoke job: " + *refusal) << c.name;
  }
  EXPECT_TRUE(peer.Requests().empty());
  // The counterpart: an address without a NUL yields no refusal.
  EXPECT_EQ(VYN::MakeAdapterService(*metaCom_, Connection(peer))->InvokeJobRefusal(), std::nullopt);
}

TEST_P(VynOperationsTest, DdlStatementsReplaceTheListOnlyOnSuccess) {
  VynPeer peer = Peer({.ddl = {"CREATE TABLE t (a INT)", "COMMENT ON t IS '\xC3\xA9'"}});
  // CP_VYN_Context takes the place of the default "vyn" as the first path segment, as the URIs
  // below show.
  const int connection = Connection(peer, "CP_VYN_Context[KVH]adapter[KVH]");
  std::wstring error;
  // A leftover entry shows that success replaces the list, where appending would leave "old" in
  // front.
  std::vector<std::wstring> statements{L"old"};
  // The two flags become tokens=true and columnsOnly=false in the query; the other three
  // statements carry no query.
  EXPECT_TRUE(metaCom_->GetVynCreateDdl(connection, 5, true, false, error, statements));
  EXPECT_EQ(statements, (std::vector<std::wstring>{L"CREATE TABLE t (a INT)", L"COMMENT ON t IS '\u00E9'"}));
  EXPECT_TRUE(metaCom_->GetVynCommentDdl(connection, 5, error, statements));
  EXPECT_TRUE(metaCom_->GetVynDropDdl(connection, 5, error, statements));
  EXPECT_TRUE(metaCom_->GetVynTruncateDdl(connection, 5, error, statements));
  std::vector<std::string> uris;
  for (const auto& request : peer.Requests()) uris.push_back(request.uri);
  EXPECT_EQ(uris, (std::vector<std::string>{"/adapter/rest/v1/object/5/ddl/CREATE?tokens=true&columnsOnly=false",
                                            "/adapter/rest/v1/object/5/ddl/COMMENT", "/adapter/rest/v1/object/5/ddl/DROP",
                                            "/adapter/rest/v1/object/5/ddl/TRUNCATE"}));

  // This answer has a JSON type, an empty reason and a body without the expected members, so the
  // error tells of the parsing. The text after the bracket is the parser's own, hence the
  // comparison of the start alone.
  VynPeer failing = Peer({.error = VynPeerAnswer{500, "", "application/json", "{}"}});
  statements = {L"kept"};
  EXPECT_FALSE(metaCom_->GetVynTruncateDdl(Connection(failing), 5, error, statements));
  EXPECT_EQ(error.rfind(L"get truncate DDL: Unable to parse JSON response (", 0), 0u) << Platform::ToUtf8(error);
  EXPECT_EQ(statements, std::vector<std::wstring>{L"kept"});
}

TEST_P(VynOperationsTest, JobMessagesBecomeLinesAndTheLastErrorMessageTheErrorText) {
  // Text is split at newlines, and the one at the end adds no empty line: "a\nb\n" gives two
  // lines, the empty text of "v" none. Of the two "E" messages the later one, "second", becomes
  // the error.
  VynPeer peer = Peer({.statuses = {"F"},
                       .messages = {{"t", "a\nb\n", "I"}, {"u", "first", "E"}, {"v", "", "W"}, {"w", "second", "E"}}});
  std::wstring error;
  // Lines are appended here, unlike the DDL statements, so what the caller already held stays in
  // front. They arrive even though the job failed.
  std::vector<std::wstring> lines{L"before"};
  EXPECT_FALSE(metaCom_->RunVynJobWithMessages(Connection(peer), 9, error, lines, 8));
  EXPECT_EQ(lines, (std::vector<std::wstring>{L"before", L"t: [I] a", L"t: [I] b", L"u: [E] first", L"w: [E] second"}));
  EXPECT_EQ(error, L"second");
  const auto requests = peer.Requests();
  ASSERT_FALSE(requests.empty());
  // The last argument, 8, is the action type and 9 the object id; sequence and task id are sent as
  // 0.
  EXPECT_EQ(requests[0].body, R"({"actionType":8,"objectId":9,"sequenceId":0,"taskId":0})");
}

// No marker at all gives -1, a marker without a number 0. Markers are case-sensitive, so
// "retrieved 9" is passed over and the earlier "Exported 5" counts. Spaces before the number are
// skipped and a sign is read, and in the line that holds both markers "Retrieved" wins with -3.
TEST(VynRowCountTest, TheLastLineWithAMarkerDecides) {
  struct Case {
    std::vector<std::wstring> lines;
    std::int64_t count;
  } cases[] = {
      {{L"Retrieved 10 rows", L"Exported 7 rows"}, 7},
      {{L"nothing here"}, -1},
      {{L"x Map output records=42"}, 42},
      {{L"Exported 5", L"retrieved 9"}, 5},
      {{L"Retrieved  -3 rows and Exported 4"}, -3},
      {{L"Retrieved rows"}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CKvlMetaCom::GetVynRowCount(c.lines), c.count) << Platform::ToUtf8(c.lines[0]);
}

TEST(VynClientTest, PortsPathsAndAnswers) {
  VYN::ClientSettings settings;
  settings.host = "h";
  // A negative port is written into the URI as it stands, and the task id below needs 64 bits and
  // keeps its sign.
  settings.port = -1;
  EXPECT_EQ(VYN::MakeBaseUri(settings).to_string(), "http://h:-1/");
  EXPECT_EQ(VYN::MakeTaskPath(settings, -9000000000LL).to_string(), "/vyn/rest/v1/task/-9000000000");
  // Parses a hand-made answer of status 200, so the reading of bodies is tested without a peer.
  const auto answer = [](const char* body) {
    return VYN::Response("get job status", {200, L"OK", L"application/json", Platform::FromUtf8(body)});
  };
  EXPECT_TRUE(answer(R"({"taskStatus":"C","runId":1,"sequenceId":2,"taskId":3,"actionType":4,"objectId":5})").messages.empty());
  EXPECT_TRUE(
      answer(R"({"taskStatus":"C","runId":1,"sequenceId":2,"taskId":3,"actionType":4,"objectId":5,"messages":null})")
          .messages.empty());
  // An answer without a member it must hold, or with messages that are no list, cannot be read.
  for (const char* body : {R"({"taskStatus":"C","sequenceId":2,"taskId":3,"actionType":4,"objectId":5})",
                           R"({"taskStatus":"C","runId":1,"sequenceId":2,"taskId":3,"actionType":4,"objectId":5,)"
                           R"("messages":"lost"})"}) {
    // Reached without an exception, the line after the call records the failure and the loop goes
    // on to the next body. An exception of another type is not caught here and fails the test.
    try {
      answer(body);
      ADD_FAILURE() << body;
    } catch (const HttpClient::LocalException& failure) {
      EXPECT_EQ(std::string(failure.what()).rfind("get job status: Unable to parse JSON response (", 0), 0u) << body;
    }
  }
  // An empty array is a valid answer that holds no statements, not a parse error.
  EXPECT_TRUE(VYN::DDLResponse("d", {200, L"OK", L"application/json", L"[]"}).statements.empty());
}

// The repository's name becomes the suffix of the test names, so it may hold only letters, digits
// and underscores, and must be unique if more repositories are added.
INSTANTIATE_TEST_SUITE_P(Repositories, VynOperationsTest, ::testing::Values(TdLiteRepository()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace Kelvarin::Testing
