#pragma once
// Default session counts of the Teradata operators of a TPT job, from the number of AMPs of the
// target system. The AMPs are counted once, when the object is made, on a statement the caller
// has just leased from its target connection; afterwards the object touches no handle, so it
// outlives the lease.

#include <cstdint>
#include <optional>
#include <string>

#include "odbc_client/KvOdbcHandle.h"

namespace Kelvarin::TargetAccess {
class ITargetOperations;
}

namespace Kelvarin::Teradata {

class CTeradataMinMaxSessionOptions {
 public:
  // A failed count (the query or its fetch failed, or it gave no number above 0) leaves "Attempt
  // to count AMPS has failed!\n" and the reason in `errorText` and the query in `statementText`;
  // a null statement (its lease failed, which has said why) leaves both.
  CTeradataMinMaxSessionOptions(KvOdbcHandle connection, KvOdbcHandle environment, KvOdbcHandle statement,
                                std::wstring* errorText, std::wstring* statementText);

  virtual bool GetMaxSessions(std::wstring& sessions) = 0;
  // Always "1".
  virtual bool GetMinSessions(std::wstring& sessions);
  // -1 when the AMPs could not be counted, 0 when the query gave no row.
  std::int32_t GetAmpCount() const { return ampCount_; }

 protected:
  // Both callers keep the object as a local of their routine.
  ~CTeradataMinMaxSessionOptions() = default;

 private:
  void ReportFailedCount(const std::wstring& reason);

  KvOdbcHandle connection_;
  KvOdbcHandle environment_;
  KvOdbcHandle statement_;
  std::wstring* errorText_;
  std::wstring* statementText_;
  std::int32_t ampCount_ = 0;
  std::int32_t minSessions_ = 1;
};

class CTptMinMaxSessionOptions final : public CTeradataMinMaxSessionOptions {
 public:
  using CTeradataMinMaxSessionOptions::CTeradataMinMaxSessionOptions;
  ~CTptMinMaxSessionOptions() = default;

  // The AMPs of the target of connection `connectionKey`, counted on a statement leased from it
  // and given back at once; nullopt when the lease failed (`target`'s LastFailure says why).
  static std::optional<CTptMinMaxSessionOptions> OfTarget(TargetAccess::ITargetOperations& target,
                                                          std::int32_t connectionKey, std::wstring* errorText,
                                                          std::wstring* statementText);

  // "4" up to 20 AMPs, "20" from 21; false (the text unchanged) when the AMPs are not known.
  bool GetMaxSessions(std::wstring& sessions) override;
};

}  // namespace Kelvarin::Teradata
