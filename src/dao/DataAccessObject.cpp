/*
 * Keeps a share of the statement that the data-access classes run their SQL on.
 */
#include "dao/DataAccessObject.h"

#include "platform/Precondition.h"

namespace Kelvarin::Dao {

DataAccessObject::DataAccessObject(std::shared_ptr<Rdbms::IStatement> statement) : statement_(std::move(statement)) {
  // Tests the member, because the moved-from parameter is already empty here.
  KV_PRECONDITION(statement_ != nullptr);
}

}  // namespace Kelvarin::Dao
