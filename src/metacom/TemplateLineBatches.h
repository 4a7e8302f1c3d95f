#pragma once
// The statements that store a template's text as numbered rows of the template line table,
// batched per repository type so that a text goes in as few statements as the size limit
// allows.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvarin {

struct TemplateLineBatch {
  std::wstring text;           // the statement text to run
  std::int32_t firstLine = 0;  // line numbers of its first and last row
  std::int32_t lastLine = 0;
  bool final = false;  // the last batch of the text
};

// Each line (cut after every "\n", which it keeps) is one row; the text after the last "\n" is
// trimmed and stored without a line end, or not at all when nothing is left. Quotes are
// doubled. SQL Server and Teradata batches hold one INSERT per row, each with its terminator;
// DB2 and Oracle batches one INSERT ... SELECT ... UNION ALL statement (DB2 sends every line
// after the tenth on its own). A text without rows gives no batch.
std::vector<TemplateLineBatch> BuildTemplateLineBatches(std::int32_t objectKey, std::wstring_view text,
                                                        std::int32_t repositoryType, const std::wstring& schemaPrefix,
                                                        const std::wstring& terminator);

}  // namespace Kelvarin
