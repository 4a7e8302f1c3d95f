#pragma once
// The export object over real ODBC, beside the load object of the load fixture: the same
// repository and warehouse data source, the utilities' stand-ins on PATH, and the recording job
// thread, which hands a post-export procedure's outcome to the export object.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "exports/CObjExportTeraCom.h"
#include "tests/loads/LoadFixture.h"

namespace Kelvarin::Testing {

struct ExportSeed {
  std::string name{};
  std::string type = "F";  // et_type
  int connectionKey = 0;
  int procedureKey = 0;
  std::string preAction{};
  std::string preSql{};
  std::string routine{};
  Repository::ColumnValues otherColumns{};  // further kv_export_tab columns (file settings, ...)
};

struct ExportColumnSeed {
  std::string name{};
  std::string dataType{};
  std::string sourceTable{};
  std::string sourceColumn{};
  std::string displayName{};
};

// A source table's name holding both kinds of quote and a semicolon.
inline constexpr char kOddSourceTable[] = "s'x \"y\"; z";

class ExportFixture : public LoadFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  int AddExport(const ExportSeed& seed, const std::vector<ExportColumnSeed>& columns = {});
  // The warehouse table dw.sales (name, amount) with the rows ('Bob''s', 5) and (NULL, 7), and
  // its object; or the same under another name.
  void AddSalesTable(const std::string& name = "sales");
  bool RunExport(int exportKey, const std::string& name);

  // A repository user and password that an export's logon cannot carry, the export's settings
  // (kv_export_tab columns) and the refusal expected of it.
  struct RefusedCredentials {
    std::wstring user;
    std::wstring password;
    Repository::ColumnValues settings;
    std::wstring refusal;
  };
  // Runs an export made by `addExport(name, settings)` with each case's user and password: each is
  // refused as expected, never showing a password (each holds "Sekr1t" where it is the one
  // refused), and no file is written nor utility started by any of them.
  void ExpectCredentialsRefusedBeforeAnyFile(
      const std::vector<RefusedCredentials>& cases,
      const std::function<int(const std::string&, const Repository::ColumnValues&)>& addExport);
  std::vector<std::wstring> Reports(std::int32_t kind) const { return owner_->ReportTexts(kind); }

  std::unique_ptr<CObjExportTeraCom> export_;
};

}  // namespace Kelvarin::Testing
