#pragma once
// Tokens nested by parentheses: a statement is a list of nodes, each a token or a group holding
// the nodes between a "(" and its ")". Rewrites match and replace nodes at one level at a time.

#include <string>
#include <string_view>
#include <vector>

#include "testing/tdlite/engine/Tokenizer.h"

namespace Kelvarin::Testing::TdLite {

struct Node;
using Nodes = std::vector<Node>;

struct Node {
  Token token;     // the token; for a group, its "("
  Nodes children;  // the content of a group
  bool group = false;

  static Node Of(Token token) { return Node{std::move(token), {}, false}; }
  static Node Word(std::string word) { return Of(Token::MakeWord(std::move(word))); }
  static Node Symbol(std::string symbol) { return Of(Token::MakeSymbol(std::move(symbol))); }
  static Node String(std::string_view value) { return Of(Token::MakeString(value)); }
  static Node Number(long long value) { return Of(Token::MakeNumber(std::to_string(value))); }
  static Node Group(Nodes children) { return Node{Token::MakeSymbol("("), std::move(children), true}; }

  bool Is(std::string_view wordOrSymbol) const { return !group && token.Is(wordOrSymbol); }
  bool IsWord() const { return !group && token.IsWord(); }
  bool IsName() const { return !group && token.IsName(); }
  bool IsKind(TokenKind kind) const { return !group && token.kind == kind; }
};

// Throws EngineError (3706) when the parentheses do not balance.
Nodes BuildTree(const std::vector<Token>& tokens);

// The nodes from `begin` up to (not including) `end`.
inline Nodes Slice(const Nodes& nodes, std::size_t begin, std::size_t end) {
  return Nodes(nodes.begin() + static_cast<std::ptrdiff_t>(begin), nodes.begin() + static_cast<std::ptrdiff_t>(end));
}

// The nodes as SQL text, tokens separated by blanks.
std::string Render(const Nodes& nodes);
std::string Render(const Node& node);

// The pieces between top-level separators (a "," for argument lists).
std::vector<Nodes> SplitList(const Nodes& nodes, std::string_view separator = ",");
// Joins pieces with a separator.
Nodes JoinList(const std::vector<Nodes>& pieces, std::string_view separator = ",");

// A function call node pair: the word and its argument group.
Nodes Call(std::string_view function, const std::vector<Nodes>& arguments);

// Index of the first node at this level that is the given word or symbol, from `from`; npos if none.
std::size_t Find(const Nodes& nodes, std::string_view wordOrSymbol, std::size_t from = 0);

}  // namespace Kelvarin::Testing::TdLite
