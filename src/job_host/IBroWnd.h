#pragma once
// The job thread's services as the load, export and join-index classes see them: catalog lookups
// of an object's primary index and columns, the run of an object's procedure, parameter
// substitution, messages that become audit or error rows, a few shared flags and the metadata
// database prefix. The job thread (CBroWnd) implements it; the job classes hold it.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/Lookup.h"

namespace Kelvarin {

class IBroWnd {
 public:
  virtual ~IBroWnd() = default;

  // Each lookup answers found, absent or failed with the read's reason, which the caller fails with.
  // The name of the object's primary index (empty for a NULL name), absent when it has none; the
  // object type and the text are not read.
  virtual Platform::Lookup<std::wstring> GetPrimaryIndexName(std::int32_t objectType, std::int32_t objectKey,
                                                             const std::wstring& unused) = 0;
  // The primary index's columns joined by ",", or "KV_NOPI" when it is switched off; absent when
  // no column is its (and for a join index, type 20, whose primary index is switched off).
  virtual Platform::Lookup<std::wstring> GetPrimaryIndexColumns(std::int32_t objectKey, std::int32_t objectType) = 0;
  // The name of the object's first column, absent when it has none.
  virtual Platform::Lookup<std::wstring> GetFirstColumnName(std::int32_t objectKey, std::int32_t objectType) = 0;
  // Runs the object's update procedure (runUpdate 1) or build procedure; its outcome is left in
  // the result text and code of the job thread, or of the load or export object. False when the
  // object's procedures could not be read (the reason left there, result code -2), or it has none.
  virtual bool RunObjectProcedure(std::int32_t objectKey, const std::wstring& objectName, std::int32_t objectType,
                                  std::int32_t unused, std::int32_t runUpdate, std::int32_t keepStartTime) = 0;
  // The text with its repository parameters filled in; failed, with the reason, when one it names
  // cannot be read.
  virtual Platform::Lookup<std::wstring> SubstituteParameters(const std::wstring& text) = 0;
  // SubstituteParameters in place: nothing when `text` holds the values, else why not (`text`
  // unchanged).
  std::optional<std::wstring> SubstituteParametersIn(std::wstring& text) {
    Platform::Lookup<std::wstring> substituted = SubstituteParameters(text);
    if (substituted.IsFailed()) return substituted.Failure();
    text = std::move(substituted).Value();
    return std::nullopt;
  }
  // Type 1 an error row "I"; 2 and 3 an audit row "I"; 4 an audit row "W"; any other an audit row "E".
  virtual void ReportMessage(std::int32_t messageType, std::int32_t objectKey, const std::wstring& objectName,
                             const std::wstring& category, const std::wstring& message, const std::wstring& detail,
                             std::int32_t context) = 0;
  // -1 while no background task runs (the job thread never starts one).
  virtual std::int32_t GetBackgroundTaskNumber() = 0;
  virtual std::int32_t GetModeFlag() = 0;
  virtual void SetAbortRequest(std::int32_t value) = 0;
  virtual std::int32_t GetAbortRequest() = 0;
  virtual void SetProgressReporting(std::int32_t value) = 0;
  virtual std::int32_t GetProgressReporting() = 0;
  // The metadata database followed by ".".
  virtual std::wstring GetMetaDatabasePrefix() = 0;
};

}  // namespace Kelvarin
