#include "tests/loads/LoadHarness.h"

#include <stdexcept>

#include "metacom/EnumerationTexts.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/MetadataSettings.h"
#include "odbc_client/KvOdbcEntryPoints.h"
#include "platform/Text.h"
#include "target/TargetOperations.h"

namespace Kelvarin::Testing {
namespace {

KvOdbcHandle ConnectToRepository(KvOdbcHandle environment, const std::wstring& dataSource, const std::wstring& user,
                                 const std::wstring& password, DsnArchitecture architecture) {
  KvOdbcHandle connection;
  SQLAllocConnect(environment, &connection);
  const std::u16string name = Platform::ToSqlWide(dataSource);
  const std::u16string userText = Platform::ToSqlWide(user);
  const std::u16string passwordText = Platform::ToSqlWide(password);
  if (!Succeeded(SQLConnectWithArchitectureW(connection, name, userText,
                                             passwordText, architecture))) {
    throw std::runtime_error("cannot connect to " + Platform::ToUtf8(dataSource));
  }
  return connection;
}

}  // namespace

LoadHarness::LoadHarness(const std::string& dataSource, const std::string& user, const std::string& password,
                         DsnArchitecture architecture) {
  const std::wstring source = Platform::FromUtf8(dataSource);
  frame.metaUserName = Platform::FromUtf8(user);
  frame.metaPassword = Platform::FromUtf8(password);
  InitialiseMetadataSettings(source, frame.metaUserName, frame.metaPassword, L"kvrepo", L"kvrepo.",
                             frame.metaUserName, DatabaseType::Teradata, architecture);
  SQLAllocEnv(&frame.environment);
  frame.connection1 =
      ConnectToRepository(frame.environment, source, frame.metaUserName, frame.metaPassword, architecture);
  frame.connection2 =
      ConnectToRepository(frame.environment, source, frame.metaUserName, frame.metaPassword, architecture);
  frame.metaDatabase = L"kvrepo";
  frame.metaDatabasePrefix = L"kvrepo.";
  frame.statementTerminator = L";";
  frame.dataWarehouseDatabase = source;
  frame.metaCom = std::make_unique<CKvlMetaCom>();
  targetView = std::make_unique<RecordingTargetView>(*frame.metaCom);
  frame.targetOperations = std::make_unique<TargetAccess::TargetOperations>(*targetView);
  frame.metaCom->SetTargetOperations(frame.targetOperations.get());
  frame.targetOperations->SetMetaCom(frame.metaCom.get());
  load = std::make_unique<CObjLoadTeraCom>(&owner);
  load->owner = &owner;
  load->SetMainFrame(&frame);
  load->metaUserName = frame.metaUserName;
  load->metaPassword = frame.metaPassword;
  owner.metaCom = frame.metaCom.get();
  owner.load = load.get();
}

LoadHarness::~LoadHarness() {
  load.reset();
  frame.targetOperations.reset();
  frame.metaCom.reset();
  targetView.reset();
  for (KvOdbcHandle connection : {frame.connection1, frame.connection2}) {
    SQLDisconnect(connection);
    SQLFreeConnect(connection);
  }
  SQLFreeEnv(frame.environment);
}

namespace {

std::vector<std::wstring> TextsOfKind(const std::vector<RecordingJobThread::Message>& messages, std::int32_t kind) {
  std::vector<std::wstring> texts;
  for (const RecordingJobThread::Message& message : messages) {
    if (message.kind == kind) texts.push_back(message.text);
  }
  return texts;
}

}  // namespace

std::vector<std::wstring> RecordingJobThread::Texts(std::int32_t kind) const { return TextsOfKind(messages, kind); }
std::vector<std::wstring> RecordingJobThread::ReportTexts(std::int32_t kind) const {
  return TextsOfKind(reports, kind);
}

bool RecordingJobThread::RunObjectProcedure(std::int32_t objectKey, const std::wstring&, std::int32_t, std::int32_t,
                                            std::int32_t, std::int32_t) {
  procedureRuns.push_back(objectKey);
  *(procedureOutcomeCode != nullptr ? procedureOutcomeCode : &load->resultCode) = procedureCode;
  *(procedureOutcomeText != nullptr ? procedureOutcomeText : &load->resultText) = procedureText;
  return true;
}

Platform::Lookup<std::wstring> RecordingJobThread::SubstituteParameters(const std::wstring& text) {
  return metaCom->SubstituteParameters(text);
}

}  // namespace Kelvarin::Testing
