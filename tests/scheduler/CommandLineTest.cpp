/*
 * Exercises the runner's command line from raw text to options, and the ways it is shown
 * afterwards. A line is split into words, legacy switches such as -JB are translated to their long
 * names, and the result is parsed into options or refused with CommandLineError. The remaining
 * tests cover hiding passwords: in error messages, in the text for the log and in the process's
 * own argument memory.
 */
#include "scheduler/CommandLine.h"

#include <gtest/gtest.h>

#include "platform/Text.h"

namespace Kelvarin::Scheduler {
namespace {

// Enough switches for a line to parse, each given once. It starts with a blank so it can follow
// "prog" directly, and a test that appends one of these switches again provokes the duplicate
// error.
const std::wstring kRequired =
    L" -OD MyDsn -SL /logs/x.log -WD /work -TH 1 -JB 17 -JS 3 -JT 0 -JN Daily -TN NO+JOB -FL NEW";

// Mixes "-", "/" and "--" prefixes, lower and upper case, and a value attached with "=". The last
// checks cover options the line leaves out: log level 3, architecture "32" and empty logon texts.
TEST(CommandLine, LegacySwitchesInAnyPrefixAndCase) {
  auto o = ParseCommandLine(L"/opt/kv/varnholt-td-runner -od MyDsn /SL c:\\log\\x.log --work-dir=c:\\work -TH 1 -JB 17 "
                            L"-JS 3 -JT 0 -JN Daily -TN NO+JOB -FL NEW");
  EXPECT_FALSE(o.help);
  EXPECT_EQ(o.metaDsn, L"MyDsn");
  EXPECT_EQ(o.logFileName, L"c:\\log\\x.log");
  EXPECT_EQ(o.workDir, L"c:\\work");
  EXPECT_EQ(o.threadNo, 1);
  EXPECT_EQ(o.jobKey, 17);
  EXPECT_EQ(o.jobSequence, 3);
  EXPECT_EQ(o.jobThreadNo, 0);
  EXPECT_EQ(o.jobName, L"Daily");
  EXPECT_EQ(o.taskName, L"NO+JOB");
  EXPECT_EQ(o.flag, L"NEW");
  EXPECT_EQ(o.logLevel, 3);
  EXPECT_EQ(o.metaDsnArch, L"32");
  EXPECT_EQ(o.metaUserName, L"");
  EXPECT_EQ(o.metaPassword, L"");
  EXPECT_EQ(o.metaDatabase, L"");
}

TEST(CommandLine, LongFormsArchitectureAndQuoting) {
  // The one-letter -a accepts its value attached, as in -a64, unlike the two-letter legacy codes,
  // where -JB17 is refused in the error cases below. The job key is 17 throughout, from kRequired.
  struct Case {
    std::wstring extra;
    std::wstring arch;
    std::int32_t jobKey;
  } cases[] = {
      {L" -a 64", L"64", 17},        {L" -a64", L"64", 17},           {L" /A 64", L"64", 17},
      {L" --meta-dsn-arch 64", L"64", 17}, {L" --META-DSN-ARCH=64", L"64", 17},
  };
  for (const auto& c : cases) {
    auto o = ParseCommandLine(L"prog" + kRequired + c.extra);
    EXPECT_EQ(o.metaDsnArch, c.arch) << c.extra;
  }
  // Long names match in any case and take their value after a blank or "=". The quoted empty task
  // name still counts as a value, so the required option is satisfied.
  auto longForms = ParseCommandLine(
      L"prog --meta-dsn D --log-file-name L --work-dir W --thread-no 2 --JOB-KEY 18 --job-sequence=4 "
      L"--job-thread-no 1 --job-name \"Nightly load\" --task-name \"\" --flag RESTART --log-level 9 "
      L"--meta-user-name u --meta-password \"p w\" --meta-database kvrepo");
  EXPECT_EQ(longForms.jobKey, 18);
  EXPECT_EQ(longForms.jobSequence, 4);
  EXPECT_EQ(longForms.jobName, L"Nightly load");
  EXPECT_EQ(longForms.taskName, L"");
  EXPECT_EQ(longForms.metaPassword, L"p w");
  EXPECT_EQ(longForms.logLevel, 9);
  EXPECT_EQ(longForms.metaDatabase, L"kvrepo");
}

// The overload for words that are already separate must not split or unquote again: the quotes
// inside the job name belong to the name and stay.
TEST(CommandLine, ArgvWordsNeedNoQuoting) {
  std::vector<std::wstring> argv{L"prog", L"-OD", L"D", L"-SL", L"L", L"-WD", L"W", L"-TH", L"1", L"-JB", L"5",
                                 L"-JS", L"1", L"-JT", L"0", L"-JN", L"Job \"quoted\" name", L"-TN", L"T", L"-FL", L"NEW"};
  EXPECT_EQ(ParseCommandLine(argv).jobName, L"Job \"quoted\" name");
}

// Help is accepted without the required options. The architecture then stays empty instead of
// becoming "32", while the log level still has its default of 3.
TEST(CommandLine, HelpNeedsNothingElse) {
  for (const wchar_t* line : {L"prog --help", L"prog -H", L"prog /h"}) {
    auto o = ParseCommandLine(line);
    EXPECT_TRUE(o.help) << line;
    EXPECT_EQ(o.metaDsnArch, L"") << line;
    EXPECT_EQ(o.logLevel, 3);
  }
  EXPECT_NE(DescribeCommandLineOptions().find("Display this message"), std::string::npos);
}

TEST(CommandLine, ErrorsNameTheProblem) {
  struct Case {
    std::wstring line;
    // Only a part of the message, since the loop searches for it; the common opening is checked
    // separately.
    std::string expected;
  } cases[] = {
      {L"prog", "is required"},
      {L"prog" + kRequired + L" -JB17", "unrecognised option"},
      {L"prog -OD D -SL L -WD W -TH x -JB 1 -JS 1 -JT 0 -JN J -TN T -FL NEW", "thread-no"},
      {L"prog" + kRequired + L" -JB 18", "'--job-key' cannot be specified more than once"},
      {L"prog -OD D -SL L -WD W -TH 1 -JB 1 -JS 1 -JT 0 -FL NEW --task-name jn", "'--job-name' is required"},
      // A value that reads as a legacy code is an option: the one before it has no value.
      {L"prog -OD D -SL L -WD W -TH 1 -JB 1 -JS 1 -JT 0 -FL NEW -JN Daily --task-name jn",
       "the required argument for option '--task-name' is missing"},
      {L"prog" + kRequired + L" --meta-database --JOB-NAME=x", "the required argument for option '--meta-database' is missing"},
      {L"prog" + kRequired + L" -OPs3cret", "unrecognised option '-OP...'"},
      {L"prog" + kRequired + L" --%canonical_option%", "unrecognised option '--%canonical_option%'"},
      {L"prog" + kRequired + L" --log-level", "log-level"},
      {L"prog garbage \"unclosed", "is required"},
      {L"prog" + kRequired + L" -LL \u00e9", "number option's value could not be read"},
  };
  // ADD_FAILURE is needed because a line that is wrongly accepted throws nothing and would
  // otherwise pass unnoticed.
  for (const auto& c : cases) {
    try {
      ParseCommandLine(c.line);
      ADD_FAILURE() << "accepted: " << Platform::ToUtf8(c.line);
    } catch (const CommandLineError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
      // rfind with position 0 can match only at the start, so this tests that the message begins
      // with the common opening.
      EXPECT_EQ(std::string(e.what()).rfind("Invalid command line: ", 0), 0u);
    }
  }
}

// A value that reads as a legacy code is an option (above), unless it is attached to its long
// option with "=": the word as a whole reads as no code. Operators are told to write it so.
TEST(CommandLine, AValueWrittenLikeALegacySwitchIsKeptWholeAttachedToItsLongOption) {
  // Written apart, the word jn would be translated to --job-name and leave the option before it
  // without a value. Attached with "=", jn, /TN and -Jb all stay values, though each is a legacy
  // code once its prefix and case are ignored.
  auto o = ParseCommandLine(L"prog -OD D -SL L -WD W -TH 1 -JB 1 -JS 1 -JT 0 -FL NEW --job-name=jn --task-name=/TN "
                            L"--meta-user-name=op --meta-password=-Jb");
  EXPECT_EQ(o.jobName, L"jn");
  EXPECT_EQ(o.taskName, L"/TN");
  EXPECT_EQ(o.metaUserName, L"op");
  EXPECT_EQ(o.metaPassword, L"-Jb");
}

// What is shown depends on the word. A "--" word is cut after its "=", or shown whole if it has
// none, and the word after it is not mentioned. A word with a single "-" or "/" shows just two
// characters after the prefix, so /meta-pass=Secret becomes '/me...'.
TEST(CommandLine, AMistypedOptionNeverShowsWhatMayBeItsValue) {
  struct Case {
    std::wstring words;
    std::string shown;
  } cases[] = {
      {L" --meta-pass=Secret", "unrecognised option '--meta-pass=...'"},
      {L" --META-PASSWD=Secret", "unrecognised option '--META-PASSWD=...'"},
      {L" --meta-passwd Secret", "unrecognised option '--meta-passwd'"},
      {L" /meta-pass=Secret", "unrecognised option '/me...'"},
      {L" -XSecret", "unrecognised option '-XS...'"},
  };
  for (const auto& c : cases) {
    try {
      ParseCommandLine(L"prog" + kRequired + c.words);
      ADD_FAILURE() << "accepted: " << Platform::ToUtf8(c.words);
    } catch (const CommandLineError& e) {
      EXPECT_EQ(std::string(e.what()), "Invalid command line: " + c.shown);
      // Searches for "ecret" and not "Secret" because -XSecret is shown as '-XS...', which rightly
      // includes the S.
      EXPECT_EQ(std::string(e.what()).find("ecret"), std::string::npos) << e.what();
    }
  }
}

// Blanks and tabs separate words unless quoted, and quotes may open in the middle of a word: ab"c
// d"e is the one word "abc de". Empty quotes make an empty word, and an unclosed quote runs to the
// end of the text.
TEST(CommandLineSplit, QuotesBlanksAndBackslashes) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitCommandLine(""), V{});
  EXPECT_EQ(SplitCommandLine(" \t "), V{});
  EXPECT_EQ(SplitCommandLine("a  b\tc"), (V{"a", "b", "c"}));
  EXPECT_EQ(SplitCommandLine("-JN \"Daily run\""), (V{"-JN", "Daily run"}));
  EXPECT_EQ(SplitCommandLine("ab\"c d\"e"), (V{"abc de"}));
  EXPECT_EQ(SplitCommandLine("-TN \"\" -FL"), (V{"-TN", "", "-FL"}));
  // A backslash is an ordinary character and does not escape the quote after it, so a quoted
  // folder ending in one closes where it should and x remains a separate word.
  EXPECT_EQ(SplitCommandLine("-WD \"c:\\work\\\" x"), (V{"-WD", "c:\\work\\", "x"}));
  EXPECT_EQ(SplitCommandLine("x \"open"), (V{"x", "open"}));
  EXPECT_EQ(SplitCommandLineWide(L"\u00e9t\u00e9 \"\U0001F600\""), (std::vector<std::wstring>{L"\u00e9t\u00e9", L"\U0001F600"}));
}

// Position and prefix do not matter: the bare word TN is translated too. A code must be the whole
// word, so -JB17 passes through unchanged, as does a lone "--".
TEST(CommandLineSplit, LegacyTranslationTestsEveryWord) {
  std::vector<std::wstring> words{L"prog", L"-jn", L"TN", L"/Fl", L"--od", L"-JB17", L"--", L"x"};
  EXPECT_EQ(TranslateLegacySwitches(words, LegacySwitches()),
            (std::vector<std::wstring>{L"prog", L"--job-name", L"--task-name", L"--flag", L"--meta-dsn", L"-JB17", L"--", L"x"}));
  // Any mix of leading "-" and "/" is removed, but a word made of nothing else is returned as it
  // is and not as an empty text.
  EXPECT_EQ(StripSwitchPrefix(L"-/-x"), L"x");
  EXPECT_EQ(StripSwitchPrefix(L"--"), L"--");
  EXPECT_EQ(StripSwitchPrefix(L""), L"");
}

TEST(CommandLineForLog, PasswordsNeverShowAndEachWordStaysOnItsLine) {
  std::vector<std::wstring> words{L"prog", L"-OP", L"s3cret", L"--meta-password=s3cret", L"/op", L"s3cret",
                                  L"-OPs3cret", L"--META-PASSWORD", L"s3cret", L"-JN", L"Daily run", L"-TN", L"",
                                  L"-WD", L"/w\n01/01/24 forged\tline"};
  // The mask is eight asterisks for the six-character password, so the log does not give away its
  // length. Words that are empty or hold blanks are quoted, and a line break or tab is written as
  // \n or \t, which keeps a value from starting a log line of its own.
  std::wstring text = CommandLineForLog(words);
  EXPECT_EQ(text.find(L"s3cret"), std::wstring::npos) << Platform::ToUtf8(text);
  EXPECT_EQ(text,
            L"prog -OP ******** --meta-password=******** /op ******** -OP******** --META-PASSWORD ******** -JN "
            L"\"Daily run\" -TN \"\" -WD \"/w\\n01/01/24 forged\\tline\"");
}

TEST(CommandLineForLog, ThePasswordLeavesTheProcessArgumentsToo) {
  std::vector<std::string> words{"prog", "-OP", "s3cret", "--meta-password=s3cret", "/op", "s3cret", "-OPs3cret",
                                 "--META-PASSWORD", "s3cret", "-JN", "Daily", "--meta-password", "KVENV~PWD~"};
  // The pointers lead into the strings' own buffers, so the overwriting shows up in words. The
  // strings must not be resized or moved while argv is in use.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  // Here the mask has the length of the value, as the characters are replaced in place: six for
  // s3cret, ten for KVENV~PWD~. The fixed eight of the log could overrun a shorter argument.
  HidePasswordArguments(static_cast<int>(argv.size()), argv.data());
  EXPECT_EQ(words, (std::vector<std::string>{"prog", "-OP", "******", "--meta-password=******", "/op", "******",
                                             "-OP******", "--META-PASSWORD", "******", "-JN", "Daily",
                                             "--meta-password", "**********"}));
}

// A value that only looks like the password switch ("/opt/..." starts with "/op") is the value
// of its own option and keeps every character, in the log and in the process list alike; a word
// that names the switch exactly is one wherever it stands.
TEST(CommandLineForLog, OnlyThePasswordOptionsValueIsMasked) {
  // Case one has values that merely begin like the password switch, /opt/... and -OPjob, and they
  // stay readable after their own options. In case three a real password switch stands where
  // --job-name expects a value, and its password is still masked.
  struct Case {
    std::vector<std::string> words;
    std::wstring logged;
    std::vector<std::string> listed;  // the process's arguments afterwards
  } cases[] = {
      {{"prog", "--work-dir", "/opt/varnholt/work", "-WD", "/OPx", "-SL", "-op.log", "-JN", "-OPjob"},
       L"prog --work-dir /opt/varnholt/work -WD /OPx -SL -op.log -JN -OPjob",
       {"prog", "--work-dir", "/opt/varnholt/work", "-WD", "/OPx", "-SL", "-op.log", "-JN", "-OPjob"}},
      {{"prog", "--work-dir=/opt/x", "-a", "64", "--meta-password", "/opt/s3cret"},
       L"prog --work-dir=/opt/x -a 64 --meta-password ********",
       {"prog", "--work-dir=/opt/x", "-a", "64", "--meta-password", "***********"}},
      {{"prog", "--job-name", "--meta-password=s3cret", "--task-name", "-OP", "s3cret"},
       L"prog --job-name --meta-password=******** --task-name -OP ********",
       {"prog", "--job-name", "--meta-password=******", "--task-name", "-OP", "******"}},
  };
  for (const Case& c : cases) {
    std::vector<std::wstring> wide;
    for (const std::string& word : c.words) wide.push_back(Platform::FromUtf8(word));
    EXPECT_EQ(CommandLineForLog(wide), c.logged);
    // HidePasswordArguments writes into the text it is given, so it works on a copy and leaves the
    // const case intact.
    std::vector<std::string> words = c.words;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    HidePasswordArguments(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(words, c.listed);
  }
}

}  // namespace
}  // namespace Kelvarin::Scheduler
