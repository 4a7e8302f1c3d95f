# Prints "<target> TAB <name> TAB <file> TAB <kind>" for each name private to one .cpp file (the
# project's layout: declarations start in column 0, an anonymous namespace runs from
# "namespace {" to "}  // namespace"): kind "own" for declarations inside an anonymous namespace
# and static, const or constexpr declarations elsewhere at namespace scope; kind "using" for a
# using-declaration inside an anonymous namespace (it clashes with another file's own one).
FNR == 1 { anonymous = 0 }  # each file starts outside any namespace
/^namespace \{$/ { anonymous = 1; next }
/^}  \/\/ namespace$/ { anonymous = 0; next }
{
  line = $0
  if (anonymous && match(line, /^using [^=]*::[A-Za-z_][A-Za-z0-9_]*;$/)) {
    name = substr(line, 1, RLENGTH - 1)
    sub(/.*::/, "", name)
    print target "\t" name "\t" FILENAME "\tusing"
    next
  }
  if (line !~ /^[A-Za-z_]/) next
  if (line ~ /^(template|using|namespace|extern|typedef|friend|return)[ <]/) next
  if (line ~ /^[A-Z][A-Z0-9_]*\(/) next  # macro calls: TEST(...), MATCHER_P(...)
  if (!anonymous && line !~ /^(static|constexpr|const|inline constexpr) /) next
  if (match(line, /^(class|struct|union|enum class|enum struct|enum) [A-Za-z_][A-Za-z0-9_]*/)) {
    name = substr(line, 1, RLENGTH)
    sub(/.* /, "", name)
  } else {
    # A function's name stands before its "(", a variable's before "=", "{", "[" or ";".
    head = line
    cut = length(head) + 1
    n = split("( = { [ ;", stops, " ")
    for (i = 1; i <= n; i++) {
      at = index(head, stops[i])
      if (at > 0 && at < cut) cut = at
    }
    head = substr(head, 1, cut - 1)
    sub(/[ \t]+$/, "", head)
    if (!match(head, /[A-Za-z_][A-Za-z0-9_]*$/)) next
    name = substr(head, RSTART, RLENGTH)
    if (substr(head, RSTART - 2, 2) == "::" || name ~ /^operator/) next  # a member's definition
    if (RSTART == 1) next  # no type before it: not a declaration
  }
  print target "\t" name "\t" FILENAME "\town"
}
