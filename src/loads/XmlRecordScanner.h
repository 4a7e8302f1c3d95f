#pragma once
// The records of an XML load file, read by a scanner of its own rather than an XML library: it
// knows the prolog before the root element (a declaration, a document type declaration, comments,
// processing instructions), one root element, an optional inline schema and the repeated record
// elements below it, inside a record one element per column, and what may follow the root's end
// (comments, processing instructions). Every step moves forward: what the scanner cannot close ends
// the scan, and the text it stopped at is left for the caller's judgement (the document must end
// with the root's end tag). Elements are matched by their whole names: a start tag is "<" and the
// name followed by ">", a blank or "/" (attributes and "<name/>" included), an end tag "</" and the
// name, blanks allowed before its ">". A comment, a CDATA section, a processing instruction and a
// document type declaration (its literals and internal subset included) hold text, wherever they
// stand: no tag inside one counts. A comment is no content, and a value is read without it; the
// others stay in a value as the file holds them, like its entities. The inline schema is the
// element before the first record whose name is "schema" in any case, with a prefix or without
// ("<xs:schema>", "<Schema>"), unless an element of its own name follows it: then they are records.

#include <cstdint>
#include <optional>
#include <string>

#include "job_host/RepositoryStatement.h"

namespace Kelvarin {

class XmlRecordScanner {
 public:
  explicit XmlRecordScanner(std::wstring text) : text_(std::move(text)) {}

  // Takes the root element: the first tag after the prolog (text there is passed over); false when
  // there is none, or when a section before it never ends.
  bool FindRoot();
  // The text between the next record's start and end tags; nullopt when no record follows before
  // the root's end (its last end tag).
  std::optional<std::wstring> NextRecord();
  // The rest ends the document properly: the root's end tag (none after a root that closes
  // itself), with only comments, processing instructions and blanks before and after it.
  bool EndsWithRootEnd() const;

  const std::wstring& RootName() const { return rootName_; }
  const std::wstring& RecordName() const { return recordName_; }

 private:
  // Takes the record name after the root (skipping an inline schema); false when there is none.
  bool FindRecordName();

  std::wstring text_;
  std::wstring rootName_;
  std::wstring recordName_;
  // How far the root's end tag starts from the text's end (0 without one): records stop there.
  std::size_t rootEndFromBack_ = 0;
  bool rootClosed_ = false;
  bool recordNameKnown_ = false;
  bool ended_ = false;
};

// Adds the value list entry of one column of a record to the insert: "date" on DB2 (3) and Oracle
// (5) targets becomes a to_date of its digits, "datetime" on SQL Server (2) targets a convert;
// everything else is the text itself. In every form the value is data (DataStatement::Value).
void AddXmlColumnValue(DataStatement& insert, const std::wstring& dataType, const std::wstring& text,
                       std::int32_t databaseType);

// Whether a record holds the element "<name>...</name>"; when it does, `value` is the text between
// the tags, its comments left out (its CDATA sections and processing instructions kept). An
// element with a start tag only is Unclosed; one that closes itself ("<name/>") is Missing, as it
// has always been.
enum class XmlElementPresence { Missing, Unclosed, Present };
XmlElementPresence FindXmlElement(const std::wstring& record, const std::wstring& element, std::wstring& value);

}  // namespace Kelvarin
