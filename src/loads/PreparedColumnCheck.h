#pragma once
// The source's own word on a load column that the look at its catalog found missing, before it is
// loaded blank: the load's select reading that column through the load's own From, prepared (never
// run) on the connection that will run the select. The catalog's answer comes from the check's
// reading of the From; the prepare comes from the source's, which has the last word.

#include <map>
#include <optional>
#include <string>

#include "odbc_client/KvOdbcHandle.h"
#include "platform/Lookup.h"

namespace Kelvarin {

class PreparedColumnCheck {
 public:
  // Asks the source on `connection`; `selectTail` is the load's select after its list ("\nFrom ..."
  // and its where clause).
  PreparedColumnCheck(KvOdbcHandle environment, KvOdbcHandle connection, std::wstring selectTail);
  ~PreparedColumnCheck();
  PreparedColumnCheck(const PreparedColumnCheck&) = delete;
  PreparedColumnCheck& operator=(const PreparedColumnCheck&) = delete;

  // The judgement of a column that the catalog found missing: `present`, the select item that reads
  // it; `qualifier`, what the item writes before a column's name ("o.", or nothing); `column` and
  // `asked`, the column and the table whose catalog rows the check read, as the refusal names them.
  // Absent where the source lacks it too, or cannot tell (it cannot prepare the select even without the
  // column, or prepares a column that cannot be there as well, as a driver that checks nothing when it
  // prepares); failed with the refusal where the source prepares it (the check read another table than
  // the select reads), or with the reason where the source could not be asked.
  Platform::Lookup<Platform::Present> Confirm(const std::wstring& present, const std::wstring& qualifier,
                                              const std::wstring& column, const std::wstring& asked);

 private:
  // Whether the source prepares the select with `items` for its list: found when it does, absent when
  // it refuses it (a table or a column it names that is not there, a text it cannot read), failed with
  // the driver's reason when no statement could be had to ask it.
  Platform::Lookup<Platform::Present> Prepares(const std::wstring& items);
  // Whether the source tells a column it has from one it has not, asked once for the select and once
  // for each qualifier: failed where it could not be asked.
  Platform::Lookup<bool> Tells(const std::wstring& qualifier);

  KvOdbcHandle environment_;
  KvOdbcHandle connection_;
  std::wstring selectTail_;
  KvOdbcHandle statement_;                    // one for every prepare, had at the first
  std::optional<bool> preparesWithout_;       // the select without the column
  std::map<std::wstring, bool> refusesNone_;  // by qualifier: a column that cannot be there is refused
};

}  // namespace Kelvarin
