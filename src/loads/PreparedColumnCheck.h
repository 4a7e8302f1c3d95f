#pragma once
// The source's own word on a load column that the look at its catalog found missing, before it is
// loaded blank: the load's select reading that column through the load's own From, prepared (never
// run) on the connection that will run the select. The catalog's answer comes from the check's
// reading of the From; the prepare comes from the source's, which has the last word.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "odbc_client/KvOdbcHandle.h"
#include "platform/Lookup.h"

namespace Kelvarin {

// The load's select as it is sent, around its list: what stands before the list ("Select\n",
// "SELECT DISTINCT "), between two of its items, and after it ("\nFrom ..." and its where clause).
struct LoadSelectShape {
  std::wstring head;
  std::wstring separator;
  std::wstring tail;
};

class PreparedColumnCheck {
 public:
  // Asks the source on `connection` about the select of `shape` whose list is `list`: each item as
  // the select is sent where every column that the catalog found missing is (its stand-in).
  PreparedColumnCheck(KvOdbcHandle environment, KvOdbcHandle connection, LoadSelectShape shape,
                      std::vector<std::wstring> list);
  ~PreparedColumnCheck();
  PreparedColumnCheck(const PreparedColumnCheck&) = delete;
  PreparedColumnCheck& operator=(const PreparedColumnCheck&) = delete;

  // The judgement of a column that the catalog found missing, the list's item `at`: `read`, the
  // column as the select names it (a derived column's, never its code); `qualifier`, what that writes
  // before the column's name ("o.", or nothing); `column` and `asked`, the column and the table whose
  // catalog rows the check read, as the refusal names them. The source is asked with the select of
  // one item, `read` alone, where it prepares the select so; else, where the From's shape depends on
  // the list (an ORDER BY or GROUP BY by place, a UNION), with the whole list, `read` in the item's
  // place. Absent where the source refuses it too, or cannot tell (it prepares the select in neither
  // shape, or prepares a column that cannot be there as well, as a driver that checks nothing when it
  // prepares); failed with the refusal where the source prepares it, or with the reason where the
  // source could not answer (its link lost, a timeout, a lock: VerdictOf).
  Platform::Lookup<Platform::Present> Confirm(std::size_t at, const std::wstring& read, const std::wstring& qualifier,
                                              const std::wstring& column, const std::wstring& asked);

 private:
  // How the source is asked: with one item, or with the whole list.
  enum class Shape { OneItem, WholeList };

  // The select asked in `shape`, `item` standing alone or in the list's place `at`.
  std::wstring Select(Shape shape, std::size_t at, const std::wstring& item) const;
  // The select in `shape` that reads no column the catalog found missing: "Select 1" through the
  // From, or the whole list as it is sent where every such column is missing.
  std::wstring Baseline(Shape shape) const;
  // Whether the source prepares `text`: found when it does, absent when it refuses it (a table or a
  // column it names that is not there, a text it cannot read), failed with the driver's reason when
  // no statement could be had or the source could not answer. A failure whose diagnostic does not
  // tell is a refusal only where `control`, a select the source prepared before, prepares again.
  Platform::Lookup<Platform::Present> Prepares(const std::wstring& text, const std::optional<std::wstring>& control);
  // The shape the source is asked in, found once for the check: nothing where it prepares the
  // select in neither.
  Platform::Lookup<std::optional<Shape>> ShapeOf();
  // Whether the source tells a column it has from one it has not, asked once for each qualifier.
  Platform::Lookup<bool> Tells(Shape shape, std::size_t at, const std::wstring& qualifier);

  KvOdbcHandle environment_;
  KvOdbcHandle connection_;
  LoadSelectShape shape_;
  std::vector<std::wstring> list_;
  KvOdbcHandle statement_;                       // one for every prepare, had at the first
  std::optional<std::optional<Shape>> askedIn_;  // the shape, once found
  std::map<std::wstring, bool> refusesNone_;     // by qualifier: a column that cannot be there is refused
};

}  // namespace Kelvarin
