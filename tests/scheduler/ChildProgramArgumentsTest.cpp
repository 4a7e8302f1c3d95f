/*
 * Checks the argument text that BuildChildProgramArguments makes for a child program, in its
 * positional and its long-option form. One table of cases runs through the same object and action
 * and varies only the optional items, and a second test covers the quoting of names. The expected
 * texts are compared whole, including the blank that ends them.
 */
#include <gtest/gtest.h>

#include "job_host/ChildProgramArguments.h"

namespace Kelvarin {
namespace {

// The logon items appear as quoted KVENV references by name, not as values. The trailing blank
// separates them from the items that follow.
const std::wstring kReferences =
    L"'KVENV~ORV_META_DSN~' 'KVENV~ORV_META_USER~' 'KVENV~ORV_META_PWD~' 'KVENV~ORV_META_SCHEMA~' ";
const std::wstring kLongReferences =
    L"--meta-dsn 'KVENV~ORV_META_DSN~' --meta-user-name 'KVENV~ORV_META_USER~' --meta-password "
    L"'KVENV~ORV_META_PWD~' --meta-schema 'KVENV~ORV_META_SCHEMA~' ";

// In the positional form a later item can only be recognised by its place, so those before it must
// be filled in: a database alone gives "0 0 'dw_prod'", and an architecture alone gives "0 0 ''"
// before its reference. Trailing items that are not given are dropped.
TEST(ChildProgramArguments, OptionalItemsKeepTheirPlaces) {
  using Form = ChildProgramArgumentForm;
  struct Case {
    // In the long form a job of 0 counts as not given: the case with 0 expects no --job-no.
    std::optional<std::int32_t> job;
    std::optional<std::int32_t> task;
    std::optional<std::wstring> database;
    // Whether the reference to the data source's architecture is added as the last item.
    bool architecture;
    Form form;
    std::wstring expected;
  } cases[] = {
      // A Unix host script: every optional item written.
      {40, 7, std::nullopt, true, Form::Positional,
       kReferences + L"0 812 'LOAD_ORDERS' 'ScriptExec' 5 3 40 7 '' 'KVENV~ORV_META_DSN_ARCH~' "},
      // Positional with only the architecture: the items before it are forced.
      {std::nullopt, std::nullopt, std::nullopt, true, Form::Positional,
       kReferences + L"0 812 'LOAD_ORDERS' 'ScriptExec' 5 3 0 0 '' 'KVENV~ORV_META_DSN_ARCH~' "},
      {std::nullopt, std::nullopt, L"dw_prod", false, Form::Positional,
       kReferences + L"0 812 'LOAD_ORDERS' 'ScriptExec' 5 3 0 0 'dw_prod' "},
      {std::nullopt, std::nullopt, std::nullopt, false, Form::Positional,
       kReferences + L"0 812 'LOAD_ORDERS' 'ScriptExec' 5 3 "},
      // The long form writes only what is given.
      {std::nullopt, 7, std::nullopt, false, Form::LongOptions,
       kLongReferences +
           L"--obj-type 0 --obj-key 812 --obj-name 'LOAD_ORDERS' --action 'ScriptExec' --sequence 5 --event-level 3 "
           L"--task-no 7 "},
      {0, std::nullopt, std::nullopt, false, Form::LongOptions,
       kLongReferences +
           L"--obj-type 0 --obj-key 812 --obj-name 'LOAD_ORDERS' --action 'ScriptExec' --sequence 5 --event-level 3 "},
      {40, std::nullopt, L"dw", true, Form::LongOptions,
       kLongReferences +
           L"--obj-type 0 --obj-key 812 --obj-name 'LOAD_ORDERS' --action 'ScriptExec' --sequence 5 --event-level 3 "
           L"--job-no 40 --meta-database 'dw' --meta-dsn-arch 'KVENV~ORV_META_DSN_ARCH~' "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BuildChildProgramArguments(0, 812, L"LOAD_ORDERS", L"ScriptExec", 5, 3, c.architecture, c.job, c.task,
                                         c.database, c.form),
              c.expected);
  }
}

// Inside single quotes a shell leaves $( ) and double quotes alone, so only the apostrophe needs
// work. Each one closes the quotes, adds an escaped apostrophe and opens them again: O'Neil
// becomes 'O'\''Neil'.
TEST(ChildProgramArguments, NamesAreSingleWordsForTheShell) {
  EXPECT_EQ(BuildChildProgramArguments(8, 1, L"O'Neil's $(rm -rf) \"x\"", L"Load", 1, 3, false, std::nullopt,
                                       std::nullopt, std::nullopt, ChildProgramArgumentForm::Positional),
            kReferences + L"8 1 'O'\\''Neil'\\''s $(rm -rf) \"x\"' 'Load' 1 3 ");
}

}  // namespace
}  // namespace Kelvarin
