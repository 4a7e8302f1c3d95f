// The table and view actions of task dispatch: drop, create (with comments, replicated views,
// indexes and statistics), the create of a retro copy before its load, truncate and statistics,
// all through the target operations.

#include "metacom/EnumerationTexts.h"
#include "metacom/KvlMetaCom.h"
#include "metacom/ObjectTypes.h"
#include "platform/Text.h"
#include "scheduler/CBroWnd.h"
#include "scheduler/CMainFrame.h"
#include "target/TargetOperations.h"

namespace Kelvarin {
namespace {

using Platform::Format;

constexpr std::size_t kTargetAuditCut = 1024;

bool IsViewObject(std::int32_t objectType) {
  return objectType == ObjectType::DimensionView || objectType == ObjectType::View;
}

// Why a truncate or statistics step failed: the driver's words when a statement failed; a step
// that failed before any statement (a refusal, a repository read) has only its last error to say.
std::wstring TargetFailureReason(const TargetAccess::TargetOperations& target) {
  return target.diagnosticText.empty() ? target.LastError : target.diagnosticText;
}

}  // namespace

void CBroWnd::DropTargetObject(TaskOutcome& outcome) {
  if (objectType == ObjectType::Index) return DropIndexObject(outcome);
  TargetAccess::TargetOperations& target = Target();
  structKvlObject object;
  bool dropped = LookupIndexedObject(object);
  if (dropped) {
    if (IsViewObject(objectType)) {
      dropped = target.DropReplicatedViews(object) && target.DropView(object);
    } else {
      dropped = target.DropTable(object);
    }
  }
  if (target.completedWithWarnings) {
    Log(L"Drop completed with warning(s).", 2);
    LogTargetFailure(L"W");
    return outcome.Set(L"W", L"C", L"Drop completed with warning(s).");
  }
  if (dropped) {
    return outcome.Set(L"S", L"C",
                       IsViewObject(objectType) ? L"Drop completed. View dropped." : L"Drop completed. Table dropped.");
  }
  LogTargetFailure(L"E");
  outcome.Set(L"E", L"E", L"Drop of object FAILED");
}

void CBroWnd::CreateTargetObject(TaskOutcome& outcome) {
  if (objectType == ObjectType::Index) return CreateIndexObject(outcome);
  TargetAccess::TargetOperations& target = Target();
  target.ClearMessages();
  structKvlObject object;
  bool created = LookupIndexedObject(object);
  // The object's definition follows what the repository holds; what is created, and what the
  // task reports, follows the task.
  const bool viewObject = created && IsViewObject(object.objectType);
  const bool view = IsViewObject(objectType);
  created = created && target.CommentsCanBeSet(object);
  if (created) {
    structKvlView definition;
    // A view made without its definition would be another view.
    if (viewObject && !metaCom->GetViewInfo(object, definition, false)) {
      target.CopyMetadataError();
      created = false;
    } else {
      created = view ? target.CreateView(object, definition) : target.CreateTable(object);
    }
  }
  // The steps after the create start from a clear error state: a warning, the create's own or a
  // step's after it, is written when it arises and outlives them.
  bool warned = ReportTargetWarning();
  // A Tabular tool's check would empty the message text, losing what its create reported; the
  // tool has judged its own create.
  if (created && object.databaseType != DatabaseType::Tabular) {
    target.ConfirmCreated(object);
    if (ReportTargetWarning()) warned = true;
  }
  if (created) {
    if (!ApplyCommentsAfterCreate(object)) warned = true;
    if (viewObject) created = target.CreateReplicatedViews(object);
  }
  if (created && SupportsIndexes(object.databaseType)) {
    std::int32_t built = 0, failed = 0, dropped = 0;
    created = target.BuildIndexes(object, false, true, built, failed, dropped, false, false);
    if (ReportTargetWarning()) warned = true;
  }
  if (created) RunStatisticsAfterCreate(object);
  // A step that failed after a warning fails the create: the warning never hides it.
  if (!created) {
    LogTargetFailure(L"E");
    return outcome.Set(L"E", L"E", L"Create of object FAILED");
  }
  if (warned) {
    Log(L"Create completed with warning(s).", 2);
    return outcome.Set(L"W", L"C", L"Create completed with warning(s).");
  }
  WriteAuditRow((Platform::TrimRight(taskName) + L" created").substr(0, kTargetAuditCut), L"I");
  outcome.Set(L"S", L"C", view ? L"Create completed. View created." : L"Create completed. Table created.");
}

bool CBroWnd::ReportTargetWarning() {
  if (!Target().completedWithWarnings) return false;
  LogTargetFailure(L"W");
  return true;
}

bool CBroWnd::ApplyCommentsAfterCreate(const structKvlObject& object) {
  bool tableCommented = false;
  std::int32_t columnCount = 0;
  if (Target().ApplyObjectComments(object, true, tableCommented, columnCount)) return true;
  LogTargetFailure(L"W");
  return false;
}

void CBroWnd::RunStatisticsAfterCreate(const structKvlObject& object) {
  std::wstring report;
  if (!Target().RunObjectStatistics(object, true, report, false)) LogTargetFailure(L"W");
}

void CBroWnd::CreateAndLoadRetroCopy(TaskOutcome& outcome) {
  TargetAccess::TargetOperations& target = Target();
  target.ClearMessages();
  structKvlObject object;
  const bool created =
      LookupIndexedObject(object) && target.CommentsCanBeSet(object) && target.CreateTable(object);
  bool warned = ReportTargetWarning();
  if (created) {
    if (!ApplyCommentsAfterCreate(object)) warned = true;
    if (SupportsIndexes(object.databaseType)) {
      std::int32_t built = 0, failed = 0, dropped = 0;
      // Indexes whose list cannot be read are not built: the copy stands without them, a warning.
      if (!target.BuildIndexes(object, false, true, built, failed, dropped, false, false)) {
        LogTargetFailure(L"W");
        warned = true;
      } else if (ReportTargetWarning()) {
        warned = true;
      }
    }
  }
  if (warned) {
    Log(L"Create completed with warning(s).", 2);
  } else if (!created) {
    LogTargetFailure(L"E");
    return outcome.Set(L"E", L"E", L"Create of object FAILED");
  }
  MapJobClassOutcome(RunRetroLoad(), false, outcome);
}

void CBroWnd::ReportLookupFailure(const std::wstring& message) {
  const std::wstring text = message + metaCom->LastErrorWithDiagnostic();
  Log(text, 3);
  WriteAuditRow(text.substr(0, kTargetAuditCut), L"E");
  Log(metaCom->LastStatement, 3);
  WriteAuditRow(text.substr(0, kTargetAuditCut), L"E");
}

void CBroWnd::TruncateTargetObject(TaskOutcome& outcome) {
  TargetAccess::TargetOperations& target = Target();
  structKvlObject object;
  object.objectKey = objectKey;
  if (metaCom->LookupObject(object, false, false) != KvlObjectLookupResult::Found) {
    ReportLookupFailure(L"Attempt to find object truncate info!\n");
    return outcome.Set(L"E", L"E", L"Truncate Failed");
  }
  const bool truncated = target.TruncateTable(object, L"");
  if (target.completedWithWarnings) {
    const std::wstring message = L"Drop completed with warning(s).";
    Log(message, 3);
    Log(target.LastSql, 3);
    WriteAuditRow(message, L"W");
    return outcome.Set(L"W", L"C", message);
  }
  if (truncated) return outcome.Set(L"S", L"C", L"Truncate Completed okay");
  const std::wstring message =
      (L"Attempt to truncate table has failed!\n" + TargetFailureReason(target)).substr(0, kTargetAuditCut);
  Log(message, 3);
  Log(target.LastSql, 3);
  WriteAuditRow(message, L"E");
  outcome.Set(L"E", L"E", L"Truncate Failed");
}

void CBroWnd::UpdateTargetStatistics(TaskOutcome& outcome) {
  TargetAccess::TargetOperations& target = Target();
  structKvlObject object;
  object.objectKey = objectKey;
  if (metaCom->LookupObject(object, false, false) != KvlObjectLookupResult::Found) {
    ReportLookupFailure(L"Attempt to find object for statistics!\n");
    return outcome.Set(L"E", L"E", L"Statistics gathering Failed");
  }
  std::wstring report;
  if (target.UpdateStatistics(object, actionType, true, report)) {
    if (!report.empty()) WriteAuditRow(report.substr(0, kTargetAuditCut), L"I");
    return outcome.Set(L"S", L"C", L"Statistics Gathering Completed okay");
  }
  const std::wstring message =
      (L"Attempt to update stats failed!\n" + TargetFailureReason(target)).substr(0, kTargetAuditCut);
  Log(message, 3);
  WriteAuditRow(message, L"E");
  Log(target.LastSql, 3);
  outcome.Set(L"E", L"E", L"Statistics gathering Failed");
}

}  // namespace Kelvarin
