/*
 * Cuts SQL text into tokens in one left-to-right pass and converts names and strings between their
 * quoted and plain forms. Tokenize picks a token's kind from its first character, finds where it
 * ends and copies that slice, so the text keeps its quotes until Name or StringValue strips them.
 * QuotedEnd and Unquote share one rule, that a doubled quote belongs to the content, and
 * MakeString and QuoteName apply it in reverse. No state is kept between calls.
 */
#include "testing/tdlite/engine/Tokenizer.h"

#include <cctype>

#include "testing/tdlite/engine/AsciiText.h"
#include "testing/tdlite/engine/EngineError.h"

namespace Kelvarin::Testing::TdLite {

namespace {

// Bytes from 0x80 up count as letters, so a UTF-8 name stays one word. The parameter is unsigned
// because std::isalpha is undefined for negative char values.
bool IsWordStart(unsigned char c) { return std::isalpha(c) || c == '_' || c == '$' || c == '#' || c >= 0x80; }
bool IsWordPart(unsigned char c) { return IsWordStart(c) || std::isdigit(c); }

// Expects both outer quotes to be present: 'O''Neil' gives O'Neil, and '' gives an empty value.
std::string Unquote(std::string_view quoted, char quote) {
  std::string value;
  for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
    value += quoted[i];
    if (quoted[i] == quote) ++i;  // a doubled quote stands for one
  }
  return value;
}

EngineError NotTerminated(const char* what) {
  return EngineError("42000", ErrorCode::StringNotTerminated,
                     std::string(what) + " not terminated before end of text.");
}

// The end of a literal opened by `quote` at `start`, just after its closing quote.
std::size_t QuotedEnd(std::string_view text, std::size_t start, char quote, const char* what) {
  std::size_t i = start + 1;
  while (true) {
    if (i >= text.size()) throw NotTerminated(what);
    if (text[i] == quote) {
      // A pair is tested before a closing quote is accepted, so in 'a''b' the scan steps over the
      // middle two and ends after the last one.
      if (i + 1 < text.size() && text[i + 1] == quote) {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
}

constexpr std::string_view kTwoCharacterSymbols[] = {"||", "<>", "<=", ">=", "^=", "!=", "**"};

}  // namespace

bool Token::Is(std::string_view wordOrSymbol) const {
  // Quoted names and strings match nothing here, so a double-quoted "select" is not taken for the
  // keyword.
  if (kind == TokenKind::Word) return EqualsNoCaseAscii(text, wordOrSymbol);
  if (kind == TokenKind::Symbol) return text == wordOrSymbol;
  return false;
}

std::string Token::Name() const { return kind == TokenKind::QuotedName ? Unquote(text, '"') : text; }

std::string Token::StringValue() const { return Unquote(text, '\''); }

Token Token::MakeString(std::string_view value) {
  std::string text = "'";
  for (char c : value) {
    text += c;
    if (c == '\'') text += '\'';
  }
  text += '\'';
  return {TokenKind::String, text, 0};
}

std::vector<Token> Tokenize(std::string_view text) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t start = i;
    if (std::isspace(c)) {
      ++i;
      continue;
    }
    if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      std::size_t end = text.find("*/", i + 2);
      if (end == std::string_view::npos) throw NotTerminated("Comment");
      i = end + 2;
      continue;
    }
    Token token;
    token.offset = start;
    if (c == '\'') {
      i = QuotedEnd(text, i, '\'', "String");
      token.kind = TokenKind::String;
    } else if (c == '"') {
      i = QuotedEnd(text, i, '"', "Name");
      token.kind = TokenKind::QuotedName;
    } else if (IsWordStart(c)) {
      while (i < text.size() && IsWordPart(static_cast<unsigned char>(text[i]))) ++i;
      token.kind = TokenKind::Word;
    } else if (std::isdigit(c) || (c == '.' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
      while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
      if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
      }
      // An exponent is taken only when a digit follows: 1e-5 is one number, while 1e is the number
      // 1 and then the word e.
      if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t exponent = i + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
        if (exponent < text.size() && std::isdigit(static_cast<unsigned char>(text[exponent]))) {
          i = exponent;
          while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        }
      }
      token.kind = TokenKind::Number;
    } else if (c == '?') {
      ++i;
      while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
      token.kind = TokenKind::Parameter;
    } else {
      token.kind = TokenKind::Symbol;
      // One character is the default and a listed pair extends it, so <=5 gives <= and 5. At the
      // end of the text substr returns a single character, which equals no pair.
      i += 1;
      for (std::string_view pair : kTwoCharacterSymbols) {
        if (text.substr(start, 2) == pair) {
          i = start + 2;
          break;
        }
      }
    }
    token.text = std::string(text.substr(start, i - start));
    tokens.push_back(std::move(token));
  }
  return tokens;
}

std::string QuoteName(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

}  // namespace Kelvarin::Testing::TdLite
