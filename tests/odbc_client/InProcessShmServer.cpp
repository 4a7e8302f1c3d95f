/*
 * Runs a shared-memory server on its own thread inside the test process and lets a ServerScript
 * decide the replies. Start counts the start and builds the server around the factory's script.
 * From then on, a thread-channel request is first copied into the script's list and then passed to
 * its respond function, which can build a reply with WriteResult. Count, Total and Last read that
 * list from the test's thread, so list and readers share one mutex.
 */
#include "tests/odbc_client/InProcessShmServer.h"

#include <unistd.h>

#include <thread>

namespace Kelvarin::Testing {
namespace {

class InProcessShmServer final : public IShmServer {
 public:
  InProcessShmServer(const std::string& managementChannelName, std::shared_ptr<ServerScript> script)
      : script_(std::move(script)),
        server_(ParseManagementChannelName(managementChannelName).value(),
                [script = script_](std::uint32_t code, BufferView& fields, const MessageBuffer& out) {
                  ServerScript::Request request{code, {fields.Position(), fields.Position() + fields.Remaining()}};
                  {
                    // The lock covers only the recording: respond runs after it is released, so it
                    // may call Count, Total or Last without deadlocking.
                    std::lock_guard lock(script->mutex);
                    script->requests.push_back(request);
                  }
                  script->respond(code, fields, out);
                }),
        serving_([this, managementChannelName] { server_.Serve(managementChannelName, [] { return true; }); }) {}

  ~InProcessShmServer() override {
    // Stop comes before join, because join waits for Serve to return.
    server_.Stop();
    serving_.join();
  }

  pid_t ProcessId() const override { return script_->claimedProcessId != 0 ? script_->claimedProcessId : ::getpid(); }
  bool IsRunning() const override { return true; }

 private:
  std::shared_ptr<ServerScript> script_;
  KvOdbcShmServer server_;
  // Declared last, so script_ and server_ exist before the thread starts using them.
  std::thread serving_;
};

}  // namespace

std::size_t ServerScript::Count(ShmRequest code) {
  std::lock_guard lock(mutex);
  return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(), [code](const Request& request) {
    return request.code == static_cast<std::uint32_t>(code);
  }));
}

std::size_t ServerScript::Total() {
  std::lock_guard lock(mutex);
  return requests.size();
}

ServerScript::Request ServerScript::Last(ShmRequest code) {
  std::lock_guard lock(mutex);
  for (auto request = requests.rbegin(); request != requests.rend(); ++request) {
    if (request->code == static_cast<std::uint32_t>(code)) return *request;
  }
  // With no such request the result has code 0 and no fields.
  return {};
}

std::unique_ptr<IShmServer> InProcessShmServerFactory::Start(DsnArchitecture, const std::string& managementChannelName) {
  ++script_->starts;
  return std::make_unique<InProcessShmServer>(managementChannelName, script_);
}

void WriteResult(const MessageBuffer& out, const std::function<void(BufferView&)>& payload) {
  BufferView reply = BufferView::StartMessage(out);
  reply.Write(ReplyType::Result);
  payload(reply);
  reply.FinishMessage();
}

}  // namespace Kelvarin::Testing
