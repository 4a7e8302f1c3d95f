#pragma once
// Script headers with their script language (NULL language columns when the script's language
// key matches no language): all of them, or those of one name (compared without regard to case).
// Read only.

#include <memory>
#include <string>

#include "dao/DaoCreation.h"
#include "dao/DataAccessObject.h"
#include "rdbms/CompoundDataType.h"
#include "rdbms/ScalarDataType.h"

namespace Kelvarin::Dao {

struct ScriptWithScriptLanguageJoinRow {
  Rdbms::IntegerDataType scriptKey;
  Rdbms::WideTextDataType scriptName;
  Rdbms::WideTextDataType purpose;
  Rdbms::WideTextDataType scriptType;
  Rdbms::IntegerDataType userKey;
  Rdbms::IntegerDataType connectionKey;
  Rdbms::WideTextDataType author;
  Rdbms::WideTextDataType status;
  Rdbms::WideTextDataType lockIndicator;
  Rdbms::WideTextDataType templateType;
  Rdbms::IntegerDataType templateKey;
  Rdbms::IntegerDataType scriptLanguageKey;  // as the script holds it
  Rdbms::IntegerDataType languageKey;        // of the joined language row
  Rdbms::WideTextDataType languageName;
  Rdbms::WideTextDataType languageDescription;
  Rdbms::WideTextDataType fileExtension;
  Rdbms::WideTextDataType command;

  ColumnBindings GetColumnBindings();
};

class IScriptWithScriptLanguageJoin {
 public:
  virtual ~IScriptWithScriptLanguageJoin() = default;

  virtual std::shared_ptr<IRowSet<ScriptWithScriptLanguageJoinRow>> GetAll() = 0;
  virtual std::shared_ptr<IRowSet<ScriptWithScriptLanguageJoinRow>> GetByScriptName(std::wstring scriptName) = 0;
};

class ScriptWithScriptLanguageJoin final : public IScriptWithScriptLanguageJoin, protected RepositoryReferenceDao {
 public:
  using RepositoryReferenceDao::RepositoryReferenceDao;

  std::shared_ptr<IRowSet<ScriptWithScriptLanguageJoinRow>> GetAll() override;
  std::shared_ptr<IRowSet<ScriptWithScriptLanguageJoinRow>> GetByScriptName(std::wstring scriptName) override;

 private:
  std::wstring SelectWithLanguage() const;
};

struct ScriptWithScriptLanguageJoinCreation : DaoCreationDefaults {
  using Interface = IScriptWithScriptLanguageJoin;
  using Classes = EveryRepositoryType<ScriptWithScriptLanguageJoin>;
};

}  // namespace Kelvarin::Dao
