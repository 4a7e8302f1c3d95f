/*
 * Turns the description of a job step into the argument text for a child program.
 * BuildChildProgramArguments fills the fields in UTF-8, with absent optional values as 0 or empty,
 * and ToCommandLine writes them in a fixed order that the positional form depends on. Adding or
 * moving an item therefore changes what a positional reader receives.
 */
#include "job_host/ChildProgramArguments.h"

#include "metacom/EnvironmentToken.h"
#include "platform/Text.h"

namespace Kelvarin {
namespace {

// Puts the variable's name in the token; its value is not read here.
std::string Reference(std::wstring_view variable) { return Platform::ToUtf8(MakeEnvironmentToken(variable)); }

}  // namespace

std::string ChildProgramArguments::ToCommandLine(ChildProgramArgumentForm form) const {
  const bool longForm = form == ChildProgramArgumentForm::LongOptions;
  std::string line;
  auto item = [&](const char* option) {
    if (longForm) line += std::string("--") + option + " ";
  };
  auto text = [&](const char* option, const std::string& value) {
    item(option);
    // The shell quoting works on wide text, hence the conversion there and back.
    line += Platform::ToUtf8(Platform::QuoteForShell(Platform::FromUtf8(value))) + " ";
  };
  auto number = [&](const char* option, std::int32_t value) {
    item(option);
    line += std::to_string(value) + " ";
  };
  text("meta-dsn", metaDataSource);
  text("meta-user-name", metaUser);
  text("meta-password", metaPassword);
  text("meta-schema", metaSchema);
  number("obj-type", objectType);
  number("obj-key", objectKey);
  text("obj-name", objectName);
  text("action", action);
  number("sequence", sequence);
  number("event-level", eventLevel);

  // Worked out from the last item to the first, as each depends on the one after it. With an
  // architecture, no database, task 5 and job 0, the positional form writes 0, 5, '' and the
  // architecture, while the long form writes just the task and the architecture.
  const bool writeArchitecture = !architecture.empty();
  const bool writeDatabase = !metaDatabase.empty() || (!longForm && writeArchitecture);
  const bool writeTask = taskNumber > 0 || (!longForm && writeDatabase);
  const bool writeJob = jobNumber > 0 || (!longForm && writeTask);
  if (writeJob) number("job-no", jobNumber);
  if (writeTask) number("task-no", taskNumber);
  if (writeDatabase) text("meta-database", metaDatabase);
  if (writeArchitecture) text("meta-dsn-arch", architecture);
  return line;
}

std::wstring BuildChildProgramArguments(std::int32_t objectType, std::int32_t objectKey, const std::wstring& objectName,
                                        const std::wstring& action, std::int32_t sequence, std::int32_t eventLevel,
                                        bool architectureWanted, std::optional<std::int32_t> jobNumber,
                                        std::optional<std::int32_t> taskNumber,
                                        const std::optional<std::wstring>& metaDatabase,
                                        ChildProgramArgumentForm form) {
  ChildProgramArguments arguments;
  arguments.metaDataSource = Reference(L"ORV_META_DSN");
  arguments.metaUser = Reference(L"ORV_META_USER");
  arguments.metaPassword = Reference(L"ORV_META_PWD");
  arguments.metaSchema = Reference(L"ORV_META_SCHEMA");
  arguments.objectType = objectType;
  arguments.objectKey = objectKey;
  arguments.objectName = Platform::ToUtf8(objectName);
  arguments.action = Platform::ToUtf8(action);
  arguments.sequence = sequence;
  arguments.eventLevel = eventLevel;
  // ToCommandLine treats 0 as not given, so an absent number and a 0 lead to the same command
  // line.
  arguments.jobNumber = jobNumber.value_or(0);
  arguments.taskNumber = taskNumber.value_or(0);
  if (metaDatabase) arguments.metaDatabase = Platform::ToUtf8(*metaDatabase);
  if (architectureWanted) arguments.architecture = Reference(L"ORV_META_DSN_ARCH");
  return Platform::FromUtf8(arguments.ToCommandLine(form));
}

}  // namespace Kelvarin
