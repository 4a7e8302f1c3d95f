#pragma once
// Splits a request text into tokens: words, quoted names, string literals, numbers, parameter
// markers and symbols. Blanks and comments separate tokens and are dropped, so that every later
// rewrite works on whole tokens and never looks inside a literal or a quoted name.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvarin::Testing::TdLite {

enum class TokenKind { Word, QuotedName, String, Number, Parameter, Symbol };

struct Token {
  TokenKind kind = TokenKind::Symbol;
  std::string text;         // as written: a string keeps its quotes, a quoted name its double quotes
  std::size_t offset = 0;   // position in the request text

  // A word compared without regard to case, or a symbol compared exactly.
  bool Is(std::string_view wordOrSymbol) const;
  bool IsWord() const { return kind == TokenKind::Word; }
  bool IsName() const { return kind == TokenKind::Word || kind == TokenKind::QuotedName; }
  // The name a word or quoted name stands for (quotes removed, doubled quotes undone).
  std::string Name() const;
  // The value of a string literal (quotes removed, doubled quotes undone).
  std::string StringValue() const;

  static Token MakeWord(std::string text) { return {TokenKind::Word, std::move(text), 0}; }
  static Token MakeSymbol(std::string text) { return {TokenKind::Symbol, std::move(text), 0}; }
  static Token MakeNumber(std::string text) { return {TokenKind::Number, std::move(text), 0}; }
  static Token MakeString(std::string_view value);  // quotes the value
};

// Throws EngineError (3760) for an unterminated string, quoted name or comment.
std::vector<Token> Tokenize(std::string_view text);

// A name written as a quoted name, so that no name is taken for a keyword.
std::string QuoteName(std::string_view name);

}  // namespace Kelvarin::Testing::TdLite
