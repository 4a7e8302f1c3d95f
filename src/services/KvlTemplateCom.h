#pragma once
// A template of the repository in memory: opened by key (or found as the template an object
// links for a purpose), its header read through the metadata access object, its text loaded on
// first use, its changes recorded and written back by Save (also when it is destroyed), and
// deletable together with its links. Every statement runs on the access object's pool and its
// failures are reported through its error handler; the operations answer only false (or 2).

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "metacom/TemplateEngineClientSupport.h"
#include "metacom/TemplateInfo.h"
#include "metacom/TemplateScriptType.h"
#include "platform/Lookup.h"

namespace Kelvarin {

class CKvlMetaCom;

// An object (or source mapping, type 69) that links a template, and for what purpose.
struct TemplateUser {
  std::int32_t objectKey = 0;
  std::int32_t objectType = 0;
  TemplateEngine::OperationType operation = TemplateEngine::OperationType::None;

  friend bool operator<(const TemplateUser& a, const TemplateUser& b) {
    return std::tie(a.objectKey, a.objectType, a.operation) < std::tie(b.objectKey, b.objectType, b.operation);
  }
};
using UserSet = std::set<TemplateUser>;

class IKvlTemplateCom {
 public:
  // Saves pending changes (the result is not looked at).
  virtual ~IKvlTemplateCom() = default;

  // Writes the changed header and the changed text; true with nothing to write. False for a
  // read-only or nameless template, one without script kind or type letter, or a failed
  // statement (the changes stay pending).
  virtual bool Save() = 0;
  // 0 deleted; 1 in use and not forced (nothing changed); 2 read-only or a failure. With force
  // the links to the template are removed first.
  virtual int Delete(bool force) = 0;
  virtual std::int32_t GetKey() const = 0;
  virtual bool SetScriptType(const TemplateScriptType& scriptType) = 0;
  virtual TemplateScriptType GetScriptType() const = 0;
  virtual bool SetType(char16_t typeLetter) = 0;
  virtual char16_t GetType() const = 0;
  virtual bool SetName(const std::wstring& name) = 0;
  virtual const std::wstring& GetName() const = 0;
  virtual bool SetDatabaseType(std::int32_t databaseType) = 0;
  virtual std::int32_t GetDatabaseType() const = 0;
  virtual void SetReadOnly(bool readOnly) = 0;
  virtual bool IsReadOnly() const = 0;
  virtual const std::wstring& GetAuthor() const = 0;
  virtual bool SetAuthor(const std::wstring& author) = 0;
  virtual const std::wstring& GetCreated() const = 0;
  virtual const std::wstring& GetUpdated() const = 0;
  virtual bool SetPurpose(const std::wstring& purpose) = 0;
  virtual const std::wstring& GetPurpose() const = 0;
  virtual void SetUserKey(std::int32_t userKey) = 0;
  virtual std::int32_t GetUserKey() const = 0;
  virtual void SetStatus(const std::wstring& status) = 0;
  virtual const std::wstring& GetStatus() const = 0;
  virtual bool SetCode(const std::wstring& code) = 0;
  // The text, each line followed by "\n", loaded on first use; `loaded` (when given) tells
  // whether it could be had.
  virtual const std::wstring& GetCode(bool* loaded) = 0;
  // Takes the editable fields of a record of the same template (same key and read-only flag,
  // same author and created time regardless of case).
  virtual bool Assign(const TemplateInfo& info) = 0;
  virtual const TemplateInfo& GetInfo() const = 0;
  // Adds every (object, type, purpose) that links this template; the set must be empty.
  virtual bool ListUsers(UserSet& users) = 0;
};

class CKvlTemplateCom final : public IKvlTemplateCom {
 public:
  // The template the object links for the operation: absent when there is no such link (or the
  // object's key is below 1) or the linked template is missing; failed, with the reason, when the
  // links or the template's header cannot be read, or the header cannot be opened.
  using OpenedTemplate = Platform::Lookup<std::unique_ptr<IKvlTemplateCom>>;
  static OpenedTemplate FindTemplateForObject(CKvlMetaCom& metaCom, std::int32_t objectKey, std::int32_t objectType,
                                              TemplateEngine::OperationType operation);
  // Absent for a key below 1 or a template the repository does not hold; failed as the header's
  // read (CKvlMetaCom::ReadTemplateInfo).
  static OpenedTemplate OpenTemplate(CKvlMetaCom& metaCom, std::int32_t templateKey);
  // Adds the object's links that are valid for its type's group; an entry already present stays.
  static bool ReadTemplateLinks(CKvlMetaCom& metaCom, std::int32_t objectKey, std::int32_t objectType,
                                TemplateLinks& links);
  static bool LoadTemplateCode(CKvlMetaCom& metaCom, std::int32_t templateKey, std::wstring& code);

  CKvlTemplateCom(CKvlMetaCom& metaCom, TemplateInfo info);
  ~CKvlTemplateCom() override;
  CKvlTemplateCom(const CKvlTemplateCom&) = delete;
  CKvlTemplateCom& operator=(const CKvlTemplateCom&) = delete;

  bool Save() override;
  int Delete(bool force) override;
  std::int32_t GetKey() const override { return info_.key; }
  bool SetScriptType(const TemplateScriptType& scriptType) override;
  TemplateScriptType GetScriptType() const override { return info_.scriptType; }
  bool SetType(char16_t typeLetter) override;
  char16_t GetType() const override { return info_.typeLetter; }
  bool SetName(const std::wstring& name) override;
  const std::wstring& GetName() const override { return info_.name; }
  bool SetDatabaseType(std::int32_t databaseType) override;
  std::int32_t GetDatabaseType() const override { return info_.databaseType; }
  void SetReadOnly(bool readOnly) override;
  bool IsReadOnly() const override { return info_.readOnly; }
  const std::wstring& GetAuthor() const override { return info_.author; }
  bool SetAuthor(const std::wstring& author) override;
  const std::wstring& GetCreated() const override { return info_.created; }
  const std::wstring& GetUpdated() const override { return info_.updated; }
  bool SetPurpose(const std::wstring& purpose) override;
  const std::wstring& GetPurpose() const override { return info_.purpose; }
  void SetUserKey(std::int32_t userKey) override;
  std::int32_t GetUserKey() const override { return info_.userKey; }
  void SetStatus(const std::wstring& status) override;
  const std::wstring& GetStatus() const override { return info_.status; }
  bool SetCode(const std::wstring& code) override;
  const std::wstring& GetCode(bool* loaded) override;
  bool Assign(const TemplateInfo& info) override;
  const TemplateInfo& GetInfo() const override { return info_; }
  bool ListUsers(UserSet& users) override;

 private:
  bool SaveHeader();
  bool RemoveLinks(const UserSet& users);

  CKvlMetaCom& metaCom_;
  TemplateInfo info_;
  bool dirty_ = false;
  std::wstring code_;
  bool codeDirty_ = false;
  bool codeLoaded_ = false;
};

}  // namespace Kelvarin
