/*
 * Nests a flat token list by its parentheses, turns it back into SQL text, and splits, joins and
 * searches lists one level at a time. A comma inside a group therefore never splits the list
 * around it. Nodes are held by value, so the pieces are copies and changing them leaves the source
 * list alone.
 */
#include "testing/tdlite/engine/SqlTree.h"

#include "testing/tdlite/engine/EngineError.h"

namespace Kelvarin::Testing::TdLite {

Nodes BuildTree(const std::vector<Token>& tokens) {
  // The bottom list is the top level, and each "(" opens another. Its ")" moves that list into the
  // one below as a group, so "f ( a )" gives two nodes.
  std::vector<Nodes> stack(1);
  for (const Token& token : tokens) {
    if (token.kind == TokenKind::Symbol && token.text == "(") {
      stack.emplace_back();
    } else if (token.kind == TokenKind::Symbol && token.text == ")") {
      if (stack.size() == 1) throw SyntaxError("unbalanced ')'");
      Nodes content = std::move(stack.back());
      stack.pop_back();
      stack.back().push_back(Node::Group(std::move(content)));
    } else {
      stack.back().push_back(Node::Of(token));
    }
  }
  if (stack.size() != 1) throw SyntaxError("expected ')' before end of request");
  return std::move(stack.front());
}

std::string Render(const Node& node) {
  if (!node.group) return node.token.text;
  std::string inner = Render(node.children);
  return inner.empty() ? "()" : "( " + inner + " )";
}

std::string Render(const Nodes& nodes) {
  std::string text;
  for (const Node& node : nodes) {
    if (!text.empty()) text += ' ';
    text += Render(node);
  }
  return text;
}

std::vector<Nodes> SplitList(const Nodes& nodes, std::string_view separator) {
  std::vector<Nodes> pieces(1);
  for (const Node& node : nodes) {
    if (node.Is(separator)) {
      pieces.emplace_back();
    } else {
      pieces.back().push_back(node);
    }
  }
  // Empty input means no pieces, not one empty piece, so "()" has zero arguments. Empty pieces
  // between separators are kept: "a , , b" gives three.
  if (pieces.size() == 1 && pieces.front().empty()) pieces.clear();
  return pieces;
}

Nodes JoinList(const std::vector<Nodes>& pieces, std::string_view separator) {
  Nodes joined;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) joined.push_back(Node::Symbol(std::string(separator)));
    joined.insert(joined.end(), pieces[i].begin(), pieces[i].end());
  }
  return joined;
}

Nodes Call(std::string_view function, const std::vector<Nodes>& arguments) {
  return {Node::Word(std::string(function)), Node::Group(JoinList(arguments))};
}

std::size_t Find(const Nodes& nodes, std::string_view wordOrSymbol, std::size_t from) {
  for (std::size_t i = from; i < nodes.size(); ++i) {
    if (nodes[i].Is(wordOrSymbol)) return i;
  }
  return std::string::npos;
}

}  // namespace Kelvarin::Testing::TdLite
