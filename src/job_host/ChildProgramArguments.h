#pragma once
// The command line of the remote-execution program: which repository (never its credentials,
// only "KVENV~" references to the ORV_META_ variables the child reads from its environment),
// which object, what to do, and for which job and task.

#include <cstdint>
#include <optional>
#include <string>

namespace Kelvarin {

enum class ChildProgramArgumentForm : std::int32_t {
  LongOptions = 0,  // "--meta-dsn 'KVENV~ORV_META_DSN~' --meta-user-name ..."
  Positional = 1,   // the values alone, in the order of the fields
};

struct ChildProgramArguments {
  std::string metaDataSource;
  std::string metaUser;
  std::string metaPassword;
  std::string metaSchema;
  std::int32_t objectType = 0;
  std::int32_t objectKey = 0;
  std::string objectName;
  std::string action;
  std::int32_t sequence = 0;
  std::int32_t eventLevel = 0;
  std::int32_t jobNumber = 0;
  std::int32_t taskNumber = 0;
  std::string metaDatabase;
  std::string architecture;

  // Every item followed by one blank; texts are single-quoted for /bin/sh, integers decimal. In
  // the positional form a later optional item forces the ones before it, as 0 or '', so that
  // each value keeps its place.
  std::string ToCommandLine(ChildProgramArgumentForm form) const;
};

std::wstring BuildChildProgramArguments(std::int32_t objectType, std::int32_t objectKey, const std::wstring& objectName,
                                        const std::wstring& action, std::int32_t sequence, std::int32_t eventLevel,
                                        bool architectureWanted, std::optional<std::int32_t> jobNumber,
                                        std::optional<std::int32_t> taskNumber,
                                        const std::optional<std::wstring>& metaDatabase, ChildProgramArgumentForm form);

}  // namespace Kelvarin
