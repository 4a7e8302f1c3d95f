// The host-script wrapper files, written against a real repository and run for real: values
// arrive intact and cannot become commands, secrets stay out of the files, tokens are replaced.

#include "scripts/HostScriptWrapper.h"

#include <gtest/gtest.h>

#include <sys/stat.h>


#include "dao/Scripts/ScriptLanguageTable.h"
#include "dao/TwoConnectionMetadataDaoFactory.h"
#include "platform/Environment.h"
#include "platform/Text.h"
#include "scripts/CommandInterpreterProcess.h"
#include "tests/metacom/MetaComRepositoryTest.h"
#include "tests/support/FileText.h"

namespace Kelvarin {
namespace {

using Testing::FileText;

// The returned source holds its own copy of the lines, so it stays valid after the caller's vector
// is gone, and each call makes a row set from the full list.
ScriptLineSource Lines(std::vector<std::wstring> lines) {
  return [lines] { return Dao::MakeContainerRowSet(lines); };
}

// Gives each test a repository, the script language table read from it and an empty work folder.
// Write makes a wrapper there and Run executes it, so a test can check both the text of the files
// and what they do.
class HostScriptWrapperTest : public Testing::MetaComRepositoryTest {
 protected:
  void SetUp() override {
    MetaComRepositoryTest::SetUp();
    // Fills the three handles that the factory below is built on, so it has to come first. If it
    // fails, the ASSERT ends SetUp and the test body does not run.
    ASSERT_TRUE(metaCom_->AcquireStatement(slot_, environment_, connection_, statement_));
    factory_.emplace(environment_, connection_, connection_);
    languages_ = factory_->CreateScriptLanguageTable(nullptr);
    std::filesystem::create_directory(work_);
  }
  void TearDown() override {
    // Released in the reverse order of SetUp: the table, then the factory that made it, and last
    // the statement whose connection both were built on.
    languages_.reset();
    factory_.reset();
    metaCom_->ReleaseStatement(slot_);
  }

  HostScriptWrapper Write(const ScriptType& kind, const ScriptEnvironment& environment,
                          std::vector<std::wstring> lines, bool sourceConfigTokens = false,
                          const std::vector<UiConfigProperty>& properties = {}) {
    // The base name is fixed, so expected files are this name plus a suffix, such as kvla_T1a.sh
    // for the wrapper. Work() is read at each call, so a test may change work_ first and have its
    // files go elsewhere.
    return WriteHostScriptWrapper(Work(), L"kvla_T1", kind, environment, Lines(std::move(lines)), *languages_,
                                  *metaCom_, sourceConfigTokens, properties);
  }
  // Runs the wrapper as the task road does and gives its audit file.
  std::string Run(const HostScriptWrapper& wrapper) {
    // The secrets are passed beside the run line, as they are not in the wrapper file. The run
    // line itself redirects the output, so the script's text is read from the audit file, and the
    // error file is shown only when the run fails.
    const CommandResult result = RunCommandLine(Platform::ToUtf8(wrapper.RunLine()), wrapper.ChildEnvironment());
    EXPECT_EQ(result.status, 1) << Platform::ToUtf8(result.message)
                                << Testing::FileText(Platform::ToUtf8(wrapper.errorPath));
    return Testing::FileText(Platform::ToUtf8(wrapper.auditPath));
  }
  std::wstring Work() const { return Platform::FromUtf8(work_.string()); }

  std::filesystem::path work_ = folder_ / "work";
  int slot_ = 0;
  KvOdbcHandle environment_, connection_, statement_;
  std::optional<TwoConnectionMetadataDaoFactory> factory_;
  std::shared_ptr<Dao::IScriptLanguageTable> languages_;
};

// Values with quotes, line breaks and shell syntax, a secret, a blank secret, a variable set only
// when unset, and a name that could end the assignment.
ScriptEnvironment HostileEnvironment() {
  ScriptEnvironment environment;
  // The blanks at both ends are trimmed in the wrapper. The line break matters most: should the
  // quoting fail, "touch pwned" would stand on a line of its own and run as a command.
  environment.Add(L"KVL_VALUE", L"  it's \"quoted\" $HOME `id` \u2019\n touch pwned  ");
  environment.Add(L"KVL_PWD", L"Se'cr3t", true);
  environment.Add(L"KVL_USER", L"  ", true);
  environment.Add(L"KVL_OPT", L"default", false, false);
  // The dot, the semicolon and the blank each become an underscore, which gives the name
  // KVL_PARAM_DATE_touch_pwned.
  environment.Add(L"KVL_PARAM.DATE;touch pwned", L"2024-01-31");
  return environment;
}

TEST_P(HostScriptWrapperTest, ShellWrapperQuotesValuesAndKeepsSecretsInTheChildsEnvironment) {
  const HostScriptWrapper wrapper =
      Write(ScriptType::Windows(), HostileEnvironment(),
            {L"echo \"value=$KVL_VALUE\"\r\n", L"echo \"pwd=$KVL_PWD user=[$KVL_USER] opt=$KVL_OPT\"",
             L"echo $KVL_PARAM_DATE_touch_pwned", L"echo oops >&2"});
  EXPECT_FALSE(wrapper.isPowerShell);
  EXPECT_EQ(wrapper.wrapperPath, Work() + L"/kvla_T1a.sh");
  EXPECT_EQ(wrapper.program, wrapper.wrapperPath);
  EXPECT_EQ(wrapper.auditPath, Work() + L"/kvla_T1a.aud");
  EXPECT_EQ(wrapper.arguments, L" >'" + Work() + L"/kvla_T1a.aud' 2>'" + Work() + L"/kvla_T1a.err'");
  EXPECT_EQ(wrapper.bodyPath, L"");
  // Only the secret with a value travels this way. The blank one, KVL_USER, trims to nothing and
  // is written into the file as an empty string.
  EXPECT_EQ(wrapper.childEnvironment,
            (std::map<std::wstring, std::wstring>{{L"KVL_PWD", L"Se'cr3t"}}));
  // A single quote becomes '\'' (close, escaped quote, reopen), so the shell expands nothing
  // inside the value. KVL_PWD is exported by name alone, its value coming from the child's
  // environment, and the carriage return of the first script line is dropped.
  EXPECT_EQ(Testing::FileText(Platform::ToUtf8(wrapper.wrapperPath)),
            "#!/bin/sh\n"
            "export KVL_VALUE='it'\\''s \"quoted\" $HOME `id` \xE2\x80\x99\n touch pwned'\n"
            "export KVL_PWD\n"
            "export KVL_USER=''\n"
            "[ -n \"${KVL_OPT:-}\" ] || export KVL_OPT='default'\n"
            "export KVL_PARAM_DATE_touch_pwned='2024-01-31'\n"
            "echo \"value=$KVL_VALUE\"\n"
            "echo \"pwd=$KVL_PWD user=[$KVL_USER] opt=$KVL_OPT\"\n"
            "echo $KVL_PARAM_DATE_touch_pwned\n"
            "echo oops >&2\n");
  struct stat status {};
  // An ASSERT, because the mode checked next means nothing if stat failed. The wrapper must be
  // executable, and for its owner alone.
  ASSERT_EQ(::stat(Platform::ToUtf8(wrapper.wrapperPath).c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);

  EXPECT_EQ(Run(wrapper),
            "value=it's \"quoted\" $HOME `id` \xE2\x80\x99\n touch pwned\n"
            "pwd=Se'cr3t user=[] opt=default\n"
            "2024-01-31\n");
  EXPECT_EQ(Testing::FileText(Platform::ToUtf8(wrapper.errorPath)), "oops\n");
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  EXPECT_FALSE(Platform::GetEnvironmentVariable(L"KVL_PWD").has_value());
}

TEST_P(HostScriptWrapperTest, PowerShellWrapperRunsWithPwshFromThePath) {
  const std::wstring path = Platform::GetEnvironmentVariable(L"PATH").value_or(L"");
  // With a PATH that holds no pwsh, Write must throw before it creates a file, which the check for
  // an empty work folder confirms.
  Platform::SetChildEnvironmentVariable(L"PATH", L"/nonexistent");
  try {
    Write(ScriptType::PowerShell(), HostileEnvironment(), {L"Write-Output 'never'"});
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "PowerShell scripts need the program pwsh, which is not on the PATH of the job runner.");
  }
  EXPECT_TRUE(std::filesystem::is_empty(work_));

  Platform::SetChildEnvironmentVariable(L"PATH", Platform::FromUtf8(KV_STANDIN_BIN) + L":" + path);
  const HostScriptWrapper wrapper = Write(
      ScriptType::PowerShell(), HostileEnvironment(),
      {L"Write-Output ${env:KVL_VALUE}", L"Write-Output ${env:KVL_PWD}", L"Write-Output ${env:KVL_OPT}"});
  Platform::ResetChildEnvironmentVariable(L"PATH");
  EXPECT_TRUE(wrapper.isPowerShell);
  EXPECT_EQ(wrapper.wrapperPath, Work() + L"/kvla_T1a.ps1");
  EXPECT_EQ(wrapper.program, Platform::FromUtf8(KV_STANDIN_BIN) + L"/pwsh");
  EXPECT_EQ(wrapper.arguments, L"-ExecutionPolicy Bypass -File '" + wrapper.wrapperPath + L"' >'" + Work() +
                                   L"/kvla_T1a.aud' 2>'" + Work() + L"/kvla_T1a.err'");
  // PowerShell also takes the curly quote U+2019 as a closing quote, so it is doubled like the
  // plain one. The secret is assigned from itself, which keeps its value out of the file.
  EXPECT_EQ(Testing::FileText(Platform::ToUtf8(wrapper.wrapperPath)),
            "${env:KVL_VALUE} = 'it''s \"quoted\" $HOME `id` \xE2\x80\x99\xE2\x80\x99\n touch pwned'\n"
            "${env:KVL_PWD} = ${env:KVL_PWD}\n"
            "${env:KVL_USER} = ''\n"
            "if (-not (Test-Path \"env:KVL_OPT\")) { ${env:KVL_OPT} = 'default' }\n"
            "${env:KVL_PARAM_DATE_touch_pwned} = '2024-01-31'\n"
            "Write-Output ${env:KVL_VALUE}\n"
            "Write-Output ${env:KVL_PWD}\n"
            "Write-Output ${env:KVL_OPT}\n");
  EXPECT_EQ(Run(wrapper),
            "it's \"quoted\" $HOME `id` \xE2\x80\x99\n touch pwned\n"
            "Se'cr3t\n"
            "default\n");
}

TEST_P(HostScriptWrapperTest, TokensOfTheLinesAreReplaced) {
  const int helper = Seed().AddScript({.name = "helper", .type = "U", .lines = {"echo helped", "exit 0"}});
  ASSERT_GT(helper, 0);
  Seed().SetParameter("RUN_DATE", "2024-01-31");
  // A "$" of the work directory is taken as it is.
  work_ = folder_ / "w$1rk";
  std::filesystem::create_directory(work_);
  ScriptEnvironment environment;
  environment.Add(L"KVL_TASK_NAME", L"T1");
  // The value of "a" holds the token of "b", so $KVL_SRCCFG_a$ becomes [$KVL_SRCCFG_b$] and then
  // [B]: a token brought in by a property's value is replaced too.
  const std::vector<UiConfigProperty> properties{{L"b", L"B", L"", false}, {L"a", L"[$KVL_SRCCFG_b$]", L"", false}};
  const HostScriptWrapper wrapper = WriteHostScriptWrapper(
      L"  " + Work() + L"  ", L"kvla_T1", ScriptType::Windows(), environment,
      Lines({L"sh $KVL_SCRIPT_helper_CODE$ $PRUN_DATE$", L"echo $KVL_SCRIPT_nobody_CODE$", L"echo $KVL_SRCCFG_a$"}),
      *languages_, *metaCom_, true, properties);
  // A script token is replaced by the path of a file that holds the named script's lines. The
  // token of an unknown script, "nobody", stays as it stands, and the blanks around the work
  // folder do not reach the path.
  const std::string inlined = work_.string() + "/kvla_T1_helper.sh";
  EXPECT_EQ(Testing::FileText(inlined), "echo helped\nexit 0\n");
  EXPECT_EQ(Testing::FileText(Platform::ToUtf8(wrapper.wrapperPath)), "#!/bin/sh\n"
                                                             "export KVL_TASK_NAME='T1'\n"
                                                             "sh " + inlined + " 2024-01-31\n"
                                                             "echo $KVL_SCRIPT_nobody_CODE$\n"
                                                             "echo [B]\n");
  // Two files in all: the wrapper and the inlined helper. The unknown script leaves none behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work_), std::filesystem::directory_iterator()), 2);

  // A generated base loses its task part in the name of an inlined file.
  WriteHostScriptWrapper(Work(), L"kvl12j3t45h6_run", ScriptType::Windows(), environment,
                         Lines({L"$KVL_SCRIPT_helper_CODE$"}), *languages_, *metaCom_);
  EXPECT_TRUE(std::filesystem::exists(work_ / "kvl12j3_helper.sh"));
}

TEST_P(HostScriptWrapperTest, UserDefinedLanguageRunsItsCommandOnTheBody) {
  const int awk = Seed().AddScriptLanguage({.name = "Awk", .fileExtension = "awk", .command = "awk -f $SCRIPT_NAME$"});
  ScriptEnvironment environment;
  environment.Add(L"KVL_TASK_NAME", L"T1");
  const HostScriptWrapper wrapper = Write(ScriptType::FromLanguage(L"X", awk, 0, L"Awk"), environment,
                                          {L"BEGIN { print \"awk ran for \" ENVIRON[\"KVL_TASK_NAME\"] }"});
  // The user's lines go into a body file with the language's extension, while the wrapper sets the
  // variables and runs the language's command, with $SCRIPT_NAME$ replaced by the quoted path of
  // that body.
  EXPECT_EQ(wrapper.bodyPath, Work() + L"/kvla_T1x.awk");
  EXPECT_EQ(Testing::FileText(Platform::ToUtf8(wrapper.wrapperPath)),
            "#!/bin/sh\nexport KVL_TASK_NAME='T1'\nawk -f '" + work_.string() + "/kvla_T1x.awk'\n");
  EXPECT_EQ(Testing::FileText(Platform::ToUtf8(wrapper.bodyPath)),
            "BEGIN { print \"awk ran for \" ENVIRON[\"KVL_TASK_NAME\"] }\n");
  EXPECT_EQ(Run(wrapper), "awk ran for T1\n");

  try {
    // No language has the key 99, so the lookup fails, and the message gives both the name and the
    // key it was asked for.
    Write(ScriptType::FromLanguage(L"X", 99, 0, L"Perl"), environment, {});
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Script language \"Perl\" (99) not found!");
  }
}

// Secrets travel in the child's environment, whose entries the system limits: a longer one is
// refused before anything is written, its length not shown.
TEST_P(HostScriptWrapperTest, ASecretLongerThanAnEnvironmentEntryCarriesIsRefusedBeforeAnythingIsWritten) {
  ScriptEnvironment environment;
  // The limit counts the name as well, so a value that is as long as the limit is already too long
  // once "KVL_PWD=" stands before it.
  environment.Add(L"KVL_PWD", std::wstring(Platform::LongestEnvironmentEntry(), L's'), true);
  try {
    Write(ScriptType::Windows(), environment, {L"exit 0"});
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(error.what(), "The value of the variable KVL_PWD is longer than a program's environment carries (" +
                                std::to_string(Platform::LongestEnvironmentEntry()) +
                                " bytes with its name): the script is not written and does not run.");
  }
  EXPECT_FALSE(std::filesystem::exists(Work() + L"/kvla_T1a.sh"));
}

TEST_P(HostScriptWrapperTest, FilesThatCannotBeWrittenAreReported) {
  work_ = folder_ / "missing";
  try {
    Write(ScriptType::Windows(), ScriptEnvironment(), {L"exit 0"});
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(error.what(), "An attempt to create the file " + work_.string() +
                                "/kvla_T1a.sh has failed: No such file or directory");
  }
  // The line source is an empty function, and calling it throws. The work folder is still missing
  // here, yet this exception comes and not the file error, so the lines are asked for before the
  // wrapper file is created.
  EXPECT_THROW(WriteHostScriptWrapper(Work(), L"kvla_T1", ScriptType::Windows(), ScriptEnvironment(),
                                      ScriptLineSource(), *languages_, *metaCom_),
               std::bad_function_call);
}

INSTANTIATE_TEST_SUITE_P(Repositories, HostScriptWrapperTest, ::testing::Values(Testing::TdLiteRepository()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace Kelvarin
