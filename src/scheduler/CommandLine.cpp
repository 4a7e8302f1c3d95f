/*
 * Turns the process's command line into a filled options record, and keeps the repository password
 * out of the log and the argument list. One text is split into words first; words already split
 * skip that step. The program's path is dropped, two-letter codes become long options, and Boost
 * checks the result and writes the values into the record. Failures leave as CommandLineError,
 * with messages built to leave out what may be a password. Separately, one scan over the
 * untranslated words finds where the password stands, and both the log text and the overwriting of
 * argv rely on it.
 */
#include "scheduler/CommandLine.h"

#include <boost/program_options.hpp>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <optional>
#include <sstream>

#include "platform/Text.h"

namespace po = boost::program_options;

namespace Kelvarin::Scheduler {
namespace {

std::string MissingValue(const std::string& name) { return "the required argument for option '" + name + "' is missing"; }

// Abbreviated long names (allow_guessing) and bundled short options (allow_sticky) are left out,
// so a long name must be written in full.
constexpr int kCommandLineStyle =
    po::command_line_style::allow_long | po::command_line_style::allow_short |
    po::command_line_style::allow_dash_for_short | po::command_line_style::allow_slash_for_short |
    po::command_line_style::long_allow_adjacent | po::command_line_style::long_allow_next |
    po::command_line_style::short_allow_adjacent | po::command_line_style::short_allow_next |
    po::command_line_style::long_case_insensitive | po::command_line_style::short_case_insensitive;
// Pins the sum of the flags: 255 for the first eight, plus 1024 and 2048 for the two
// case-insensitive ones. Adding or dropping a flag stops the build here.
static_assert(kCommandLineStyle == 3327);

// The value lands in `field` when the parsed map is notified, "32" included when the option is
// absent.
void AddDsnArchitectureOption(po::options_description& options, std::wstring* field, const char* shortName) {
  options.add_options()((std::string("meta-dsn-arch,") + shortName).c_str(),
                        po::wvalue<std::wstring>(field)->default_value(L"32", "32"),
                        "The architecture of the ODBC DSN. Valid values are 32 and 64. Defaults to 32 if not "
                        "specified.");
}

// Binds each option except help to a field of `record` by address, so the record must stay in
// place until po::notify has run. Options marked required are checked there too, not while
// parsing. The log level is optional without a Boost default: when it is not given, the field
// keeps the value the record was built with.
void DefineCommandLineOptions(CommandLineOptions& record, po::options_description& options) {
  auto add = options.add_options();
  add("help,h", "Display this message");
  add("meta-dsn", po::wvalue<std::wstring>(&record.metaDsn)->required(),
      "ODBC DSN of the metadata repository. -OD can be used as well.");
  AddDsnArchitectureOption(options, &record.metaDsnArch, "a");
  add = options.add_options();
  add("meta-user-name", po::wvalue<std::wstring>(&record.metaUserName),
      "Username for the ODBC DSN. -OU can be used as well.");
  add("meta-password", po::wvalue<std::wstring>(&record.metaPassword),
      "Password for the ODBC DSN. -OP can be used as well.");
  add("meta-database", po::wvalue<std::wstring>(&record.metaDatabase),
      "Database name of the metadata repository. -MD can be used as well.");
  add("log-file-name", po::wvalue<std::wstring>(&record.logFileName)->required(),
      "Path name of a file to write logging information into. -SL can be used as well.");
  add("work-dir", po::wvalue<std::wstring>(&record.workDir)->required(),
      "Path name of a directory to create temporary files into. -WD can be used as well.");
  add("thread-no", po::value<std::int32_t>(&record.threadNo)->required(),
      "Number of the thread to use in the logs. -TH can be used as well.");
  add("job-key", po::value<std::int32_t>(&record.jobKey)->required(),
      "Unique key of the job to run. -JB can be used as well.");
  add("job-sequence", po::value<std::int32_t>(&record.jobSequence)->required(),
      "Sequence number of the job to run. -JS can be used as well.");
  add("job-thread-no", po::value<std::int32_t>(&record.jobThreadNo)->required(),
      "Number of the thread for the job to run. -JT can be used as well.");
  add("log-level", po::value<std::int32_t>(&record.logLevel), "Level of logging to produce. -LL can be used as well.");
  add("job-name", po::wvalue<std::wstring>(&record.jobName)->required(),
      "Name of the job to run. -JN can be used as well.");
  add("task-name", po::wvalue<std::wstring>(&record.taskName)->required(),
      "Task name of the job to run. -TN can be used as well.");
  add("flag", po::wvalue<std::wstring>(&record.flag)->required(),
      "The type of command to run. Accepted values are NEW and RESTART. -FL can be used as well.");
}

// A fixed length, so that the log does not show how long the password is.
constexpr wchar_t kMask[] = L"********";

// Where a word holds the repository password: attached to its switch ("-OPx",
// "--meta-password=x"), from `attachedFrom` on, or in the next word (`separate`). `exact`: the word
// names the switch itself ("-OP", "--meta-password", "--meta-password=x"), as the parser reads a
// switch even where a value was due.
struct PasswordPlace {
  bool separate = false;
  std::optional<std::size_t> attachedFrom;
  bool exact = false;
};

// Offsets count characters of the whole word, prefix included: "-OPx" gives 3, "-OP=x" gives 4,
// "--meta-password=x" gives 16. Whatever begins with OP after its prefix counts as an attached
// password, even a path such as "/opt/x"; PasswordParts sorts out those that are values of another
// switch.
PasswordPlace FindPasswordInSwitch(const std::wstring& word) {
  std::wstring bare = Platform::ToUpper(StripSwitchPrefix(word));
  // Nothing was stripped, so the word has no "-" or "/" in front, or consists of nothing else: it
  // is no switch.
  if (bare.size() == word.size()) return {};
  const std::size_t prefix = word.size() - bare.size();
  for (const std::wstring name : {L"META-PASSWORD", L"OP"}) {
    if (!bare.starts_with(name)) continue;
    if (bare.size() == name.size()) return {true, std::nullopt, true};
    const bool equals = bare[name.size()] == L'=';
    return {false, prefix + name.size() + (equals ? 1 : 0), equals && name.size() > 2};
  }
  return {};
}

// A switch word whose value is the next word ("--work-dir" "/opt/x"): an option that takes a
// value, named alone.
bool TakesNextWord(const std::wstring& word) {
  const std::wstring bare = Platform::ToUpper(StripSwitchPrefix(word));
  // With "=" in the word the value is already attached, and the next word is a word of its own.
  if (bare.size() == word.size() || bare.find(L'=') != std::wstring::npos) return false;
  // The architecture option has no legacy code and so is missing from the switch table; it has to
  // be named here.
  if (bare == L"META-DSN-ARCH" || bare == L"A") return true;
  for (const auto& [longName, code] : LegacySwitches()) {
    if (bare == Platform::ToUpper(longName) || bare == code) return true;
  }
  return false;
}

// Where each word holds the password (nullopt: nowhere; 0: the whole word). A word that is the
// value of the switch before it is never read as a switch with an attached password, so a value
// such as "/opt/varnholt/work" keeps every character.
std::vector<std::optional<std::size_t>> PasswordParts(const std::vector<std::wstring>& words) {
  // Example: in "--work-dir /opt/x -OP secret" the first word makes the second a value, so its
  // apparent "OP" at offset 3 is ignored; "-OP" announces a separate password, and "secret" gets
  // 0.
  std::vector<std::optional<std::size_t>> parts(words.size());
  bool passwordNext = false;
  bool valueNext = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // The word after a separate password switch is the password even if it looks like a switch
    // itself. Both flags are cleared because "-OP" is in the switch table too and has set
    // valueNext as well.
    if (passwordNext) {
      parts[i] = 0;
      passwordNext = valueNext = false;
      continue;
    }
    const PasswordPlace place = FindPasswordInSwitch(words[i]);
    // An exact password switch wins over being a value: in "--work-dir -OP secret" the last word
    // is still hidden.
    const bool isValue = valueNext && !place.exact;
    valueNext = !isValue && TakesNextWord(words[i]);
    if (isValue) continue;
    passwordNext = place.separate;
    parts[i] = place.attachedFrom;
  }
  return parts;
}

// An unknown option is shown without anything that may be its value: a mistyped password
// switch must not echo the password. A long name ends at "="; a short or legacy switch shows
// only its first two letters, as long as a legacy code.
std::string UnknownOptionName(const std::string& word) {
  // "--meta-pasword=x" becomes "--meta-pasword=...", and "-OQsecret" becomes "-OQ...".
  if (word.starts_with("--")) {
    std::size_t equals = word.find('=');
    return equals == std::string::npos ? word : word.substr(0, equals) + "=...";
  }
  std::size_t prefix = word.find_first_not_of("-/");
  if (prefix == std::string::npos || word.size() <= prefix + 2) return word;
  return word.substr(0, prefix + 2) + "...";
}

// Boost's own texts of named errors substitute placeholders in a loop that never ends when the
// offending word itself holds one, so the message is built here from the error's kind and name.
std::string DescribeOptionError(const po::error_with_option_name& e) {
  // An unknown option goes through its own shortening, since a mistyped switch need not be one
  // that FindPasswordInSwitch recognises.
  if (dynamic_cast<const po::unknown_option*>(&e)) return "unrecognised option '" + UnknownOptionName(e.get_option_name()) + "'";
  const std::wstring option = Platform::FromUtf8(e.get_option_name());
  // The name an error carries may be the word as typed, with the password attached; from there on
  // it is replaced by the mask.
  const std::optional<std::size_t> attached = FindPasswordInSwitch(option).attachedFrom;
  const std::string name = Platform::ToUtf8(attached ? option.substr(0, *attached) + kMask : option);
  if (dynamic_cast<const po::required_option*>(&e)) return "the option '" + name + "' is required but missing";
  if (dynamic_cast<const po::multiple_occurrences*>(&e)) return "option '" + name + "' cannot be specified more than once";
  if (dynamic_cast<const po::invalid_command_line_syntax*>(&e)) return MissingValue(name);
  if (dynamic_cast<const po::validation_error*>(&e)) return "the argument for option '" + name + "' is invalid";
  return "the option '" + name + "' is not valid here";
}

// Boost takes a word that names a long option as the value of the option before it; a value
// written like a legacy code is such a word after translation ("--task-name jn"). Such an
// option has no value.
void RefuseOptionsAsValues(const std::vector<std::wstring>& words, const po::options_description& options) {
  // Finds the option a word names in full, ignoring case and anything from "=" on; null for other
  // words and for a bare "--".
  auto longOption = [&](const std::wstring& word) -> const po::option_description* {
    if (!word.starts_with(L"--") || word.size() == 2) return nullptr;
    const std::size_t equals = word.find(L'=');
    const std::wstring name = word.substr(2, equals == std::wstring::npos ? std::wstring::npos : equals - 2);
    return options.find_nothrow(Platform::ToUtf8(name), false, true, true);
  };
  // Written as i + 1 < size because size() - 1 would wrap round for an empty list.
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    const po::option_description* option = longOption(words[i]);
    // An option with its value attached, or one that takes none (help), cannot swallow the next
    // word.
    if (option == nullptr || words[i].find(L'=') != std::wstring::npos || option->semantic()->max_tokens() == 0) continue;
    if (longOption(words[i + 1]) != nullptr) {
      throw CommandLineError("Invalid command line: " + MissingValue("--" + option->long_name()));
    }
  }
}

// A fixed set, whatever the locale. The bytes of a multibyte UTF-8 character never match, so such
// a character is not split.
bool IsCWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

// Codes must be in upper case, because they are compared with upper-cased words. The table is
// built once and lives as long as the process, so the reference may be kept.
const LegacySwitchTable& LegacySwitches() {
  static const LegacySwitchTable table{
      {L"meta-dsn", L"OD"},      {L"meta-user-name", L"OU"}, {L"meta-password", L"OP"}, {L"meta-database", L"MD"},
      {L"log-file-name", L"SL"}, {L"work-dir", L"WD"},       {L"thread-no", L"TH"},     {L"job-key", L"JB"},
      {L"job-sequence", L"JS"},  {L"job-thread-no", L"JT"},  {L"log-level", L"LL"},     {L"job-name", L"JN"},
      {L"task-name", L"TN"},     {L"flag", L"FL"},
  };
  return table;
}

// Quotes group and are dropped, also inside a word: --job-name="a b" gives one word, --job-name=a
// b. There is no escape character, so a word cannot contain a quote.
std::vector<std::string> SplitCommandLine(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size() && IsCWhiteSpace(text[i])) ++i;
  if (i == text.size()) return words;
  std::string word;
  bool inQuotes = false;
  bool emptyQuotes = false;
  while (i < text.size()) {
    char c = text[i];
    if (c == '"') {
      inQuotes = !inQuotes;
      // Remembers that "" stood here, so that an empty argument at the very end of the text is not
      // lost.
      if (!inQuotes && word.empty()) emptyQuotes = true;
      ++i;
    } else if (!inQuotes && IsCWhiteSpace(c)) {
      // No check for an empty word is needed: blanks are skipped in runs, so something, if only a
      // pair of quotes, came before this one.
      words.push_back(word);
      word.clear();
      emptyQuotes = false;
      while (i < text.size() && IsCWhiteSpace(text[i])) ++i;
    } else {
      word.push_back(c);
      ++i;
    }
  }
  // An unclosed quote takes the rest of the text as its word, blanks included. After trailing
  // blanks all three conditions are false and no empty word is added.
  if (!word.empty() || inQuotes || emptyQuotes) words.push_back(word);
  return words;
}

std::vector<std::wstring> SplitCommandLineWide(std::wstring_view commandLine) {
  std::vector<std::wstring> words;
  for (const auto& word : SplitCommandLine(Platform::ToUtf8(commandLine))) words.push_back(Platform::FromUtf8(word));
  return words;
}

// Strips any mix of leading "-" and "/". A word made of nothing else comes back unchanged, which
// callers that compare lengths read as "no switch".
std::wstring StripSwitchPrefix(const std::wstring& word) {
  std::size_t start = word.find_first_not_of(L"-/");
  if (start == std::wstring::npos) return word;
  return word.substr(start);
}

// "/jb" and "-JB" both become "--job-key". A word without a prefix is translated as well, so a
// value "jn" turns into "--job-name"; RefuseOptionsAsValues reports that case. A code with its
// value attached ("-JB5") does not match and stays as it is.
std::vector<std::wstring> TranslateLegacySwitches(const std::vector<std::wstring>& words,
                                                  const LegacySwitchTable& table) {
  std::vector<std::wstring> out;
  out.reserve(words.size());
  for (const auto& word : words) {
    std::wstring bare = Platform::ToUpper(StripSwitchPrefix(word));
    std::wstring replaced = word;
    for (const auto& [longName, code] : table) {
      if (bare == code) {
        replaced = L"--" + longName;
        break;
      }
    }
    out.push_back(std::move(replaced));
  }
  return out;
}

CommandLineOptions ParseCommandLine(std::wstring_view commandLine) {
  return ParseCommandLine(SplitCommandLineWide(commandLine));
}

CommandLineOptions ParseCommandLine(const std::vector<std::wstring>& words) {
  CommandLineOptions record;
  po::options_description options("General Arguments", 80, 40);
  DefineCommandLineOptions(record, options);
  // The first word is the program's path (on this platform it may start with "/").
  std::vector<std::wstring> arguments(words.empty() ? words.begin() : words.begin() + 1, words.end());
  // RefuseOptionsAsValues needs these translated words again after parsing, as the parsed map no
  // longer shows which word a value came from.
  std::vector<std::wstring> translated = TranslateLegacySwitches(arguments, LegacySwitches());
  po::variables_map map;
  try {
    po::store(po::wcommand_line_parser(translated).options(options).style(kCommandLineStyle).run(), map);
    // Must come before po::notify, which would otherwise refuse a plain "--help" for its missing
    // required options.
    if (map.count("help") != 0) {
      CommandLineOptions helpOnly;
      helpOnly.help = true;
      return helpOnly;
    }
    // Until this call the record holds just its initial values; here the required options are
    // checked and the fields written.
    po::notify(map);
    RefuseOptionsAsValues(translated, options);
  } catch (const CommandLineError&) {
    // CommandLineError is itself a std::exception: without this handler the last one would wrap
    // its finished message as a number that could not be read.
    throw;
  } catch (const po::error_with_option_name& e) {
    // Has to precede the po::error handler, its base class, whose e.what() would use Boost's own
    // text.
    throw CommandLineError("Invalid command line: " + DescribeOptionError(e));
  } catch (const po::error& e) {
    throw CommandLineError(std::string("Invalid command line: ") + e.what());
  } catch (const std::exception& e) {
    // A number option's value with characters outside the narrow character set fails its conversion.
    throw CommandLineError(std::string("Invalid command line: a number option's value could not be read (") +
                           e.what() + ")");
  }
  return record;
}

std::string DescribeCommandLineOptions() {
  // Never filled: the option definitions merely need fields to point at.
  CommandLineOptions record;
  po::options_description options("General Arguments", 80, 40);
  DefineCommandLineOptions(record, options);
  std::ostringstream out;
  out << options;
  return out.str();
}

std::wstring CommandLineForLog(const std::vector<std::wstring>& words) {
  // The scan must not see the program's path, which may itself begin like a password switch
  // ("/opt/..."). Its results are therefore one place behind `words`, hence the i - 1 below.
  const std::vector<std::wstring> arguments(words.empty() ? words.begin() : words.begin() + 1, words.end());
  const std::vector<std::optional<std::size_t>> parts = PasswordParts(arguments);
  std::wstring text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::optional<std::size_t> password = i == 0 ? std::nullopt : parts[i - 1];
    std::wstring word = password ? words[i].substr(0, *password) + kMask : words[i];
    // Escaping follows the masking, because the password's offset counts characters of the word
    // before escaping.
    word = Platform::EscapeControlCharacters(word);
    if (!text.empty()) text += L' ';
    // An empty word is written as "" so that it stays visible in the text.
    bool quote = word.empty() || word.find(L' ') != std::wstring::npos;
    text += quote ? L"\"" + word + L"\"" : word;
  }
  return text;
}

// Works on the bytes of argv itself, while the scan works on converted copies. Each word keeps its
// length and its terminating null.
void HidePasswordArguments(int argc, char** argv) {
  std::vector<std::wstring> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(Platform::FromUtf8(argv[i]));
  const std::vector<std::optional<std::size_t>> parts = PasswordParts(arguments);
  for (int i = 1; i < argc; ++i) {
    const std::optional<std::size_t> password = parts[static_cast<std::size_t>(i - 1)];
    if (!password) continue;
    char* word = argv[i];
    const std::size_t length = std::strlen(word);
    // The offset counts wide characters, so the part before it is converted back to UTF-8 to get
    // its length in bytes: 3 for "-OPabc", which becomes "-OP***". The minimum keeps the start
    // within the word should the conversion not give the same bytes back.
    const std::size_t from =
        std::min(length, Platform::ToUtf8(arguments[static_cast<std::size_t>(i - 1)].substr(0, *password)).size());
    std::memset(word + from, '*', length - from);
  }
}

}  // namespace Kelvarin::Scheduler
