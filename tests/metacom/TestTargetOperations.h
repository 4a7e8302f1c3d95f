#pragma once
// The target operations as the metadata access object sees them, for tests: one lease on a
// real ODBC connection to a data source of the test's choice, reports that are only recorded
// (with the driver's diagnostic as the last error, when the check appends it), and the server
// and database as the connection record gives them.

#include <string>
#include <vector>

#include "metacom/TargetOperations.h"

namespace Kelvarin::Testing {

class TestTargetOperations : public TargetAccess::ITargetOperations {
 public:
  TestTargetOperations() = default;
  ~TestTargetOperations() override;
  TestTargetOperations(const TestTargetOperations&) = delete;
  TestTargetOperations& operator=(const TestTargetOperations&) = delete;

  // Leases connect to this data source; without one every lease fails.
  void UseDataSource(std::wstring dataSource, std::wstring user, std::wstring password);

  bool AcquireTargetConnection(std::int32_t connectionKey, int& slot, KvOdbcHandle& environment,
                               KvOdbcHandle& connection, KvOdbcHandle& statement) override;
  bool ReleaseTargetConnection(int slot) override;
  bool ReportSqlError(int slot, SQLRETURN returnCode, const std::wstring& statementText, const std::wstring& message,
                      OdbcErrorCheck check) override;
  std::wstring LastFailure() const override { return lastError; }
  TargetAccess::ConnectionServerAndDatabase GetConnectionServerAndDatabase(
      const structKvlConnection& connection) override;

  int acquisitions = 0;
  int releases = 0;
  std::vector<std::int32_t> leasedConnectionKeys;
  std::vector<std::wstring> reportedMessages;
  std::wstring lastError;

 private:
  std::wstring dataSource_, user_, password_;
  KvOdbcHandle environment_, connection_, statement_;
};

}  // namespace Kelvarin::Testing
