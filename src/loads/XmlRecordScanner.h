#pragma once
// The records of an XML load file, read by a scanner of its own rather than an XML library: it
// knows the prolog before the root element (a declaration, a document type declaration, comments,
// processing instructions), one root element, an optional inline schema and the repeated record
// elements below it, inside a record one element per column, and what may follow the root's end
// (comments, processing instructions). It reads the text once, from its start to its end, so that a
// file of any size takes a time that grows with its size: one tokenizer tells the markup (a
// comment, a CDATA section, a processing instruction, a document type declaration, a tag) from
// the text between, and the records and their columns are read from its tokens. A section or tag
// that never ends hides everything after it and ends the scan; whether the document ended properly
// is told at the end (it must end with the root's end tag), and if not, why and where. Elements are
// matched by their whole names: a start tag is "<" and the name followed by ">", a blank or "/"
// (attributes and "<name/>" included), an end tag "</" and the name, blanks allowed before its ">".
// Every tag, the root's, a record's, a column's or another's, runs to the first ">" outside its
// quoted attribute values (a value may hold ">" and "/>"), and closes itself when "/" stands just
// before that ">"; a "<" before that ">" is text, and a value whose quote never closes, or that
// holds a "<", leaves its tag without an end. A comment, a CDATA section, a processing instruction
// and a document type declaration (its literals and internal subset included) hold text, wherever
// they stand: no tag inside one counts. A comment ends at the first "-->" from its "<!--" on, as it
// always has ("<!-->" is one). A comment is no content, and a value is read without it;
// the others stay in a value as the file holds them, like its entities. The root ends at the end
// tag that matches its start: the elements of the root's name inside it, in records too, are
// counted. The inline schema is the element before the first record whose name is "schema" in any
// case, with a prefix or without ("<xs:schema>", "<Schema>"), unless an element of its own name
// follows it: then they are records.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "job_host/RepositoryStatement.h"

namespace Kelvarin {

class XmlRecordScanner {
 public:
  // The scanner reads the text in place: it must outlive the scanner.
  explicit XmlRecordScanner(std::wstring_view text) : text_(text) {}

  // Takes the root element: the first tag after the prolog (text there is passed over); false, with
  // the Fault, when there is none, or when a section or tag before it never ends.
  bool FindRoot();
  // The content of the next record, between its start and end tags, as it stands in the text;
  // nullopt when no record follows before the root's end (the end tag matching its start).
  std::optional<std::wstring_view> NextRecord();
  // Once NextRecord has given nullopt: whether the document ended properly, with the root's end
  // tag (none after a root that closes itself), only comments, processing instructions and blanks
  // between the last record and it, and only those after it.
  bool EndsWithRootEnd() const { return ended_ && fault_.empty(); }
  // Once FindRoot has given false, or the records have ended without the root's end: why the text
  // is no document, and the line where ("text stands after the root element, at line 9").
  const std::wstring& Fault() const { return fault_; }

  const std::wstring& RootName() const { return rootName_; }
  const std::wstring& RecordName() const { return recordName_; }

 private:
  // Takes the record name after the root, skipping an inline schema (none: no record follows),
  // and where records may begin.
  void FindRecordName();
  // The scan is over; `fault` tells why the document did not end properly, empty when it did.
  std::nullopt_t End(std::wstring fault);

  std::wstring_view text_;
  std::wstring rootName_;
  std::wstring recordName_;
  // Where the scan goes on: after the root's start tag, then after each record.
  std::size_t at_ = 0;
  // Where records may begin: after the root's start tag, or after the inline schema.
  std::size_t recordsFrom_ = 0;
  std::size_t rootStart_ = 0;
  // How many elements of the root's name are open, the root itself included.
  std::size_t rootDepth_ = 1;
  // Where the first thing since the last record stands that is no comment, processing instruction
  // or blank, npos while there is none.
  std::size_t outOfPlaceSinceRecord_ = std::wstring_view::npos;
  bool recordRead_ = false;
  bool rootClosed_ = false;
  bool recordNameKnown_ = false;
  bool ended_ = false;
  std::wstring fault_;
};

// Adds the value list entry of one column of a record to the insert: "date" on DB2 (3) and Oracle
// (5) targets becomes a to_date of its digits, "datetime" on SQL Server (2) targets a convert;
// everything else is the text itself. In every form the value is data (DataStatement::Value).
void AddXmlColumnValue(DataStatement& insert, const std::wstring& dataType, const std::wstring& text,
                       std::int32_t databaseType);

// Whether a record holds the element "<name>...</name>"; when it does, `value` is the text between
// the tags, its comments left out (its CDATA sections and processing instructions kept). An
// element with a start tag only is Unclosed; one that closes itself ("<name/>") is Missing, as it
// has always been. The record is read once, from its start to the element's end.
enum class XmlElementPresence { Missing, Unclosed, Present };
XmlElementPresence FindXmlElement(std::wstring_view record, std::wstring_view element, std::wstring& value);

}  // namespace Kelvarin
