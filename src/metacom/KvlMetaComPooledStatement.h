#pragma once
// A pool slot held by one reader of the metadata access object: acquired once, given back when
// the reader leaves by any path, unless the error handler has already given it back.

#include <string>

#include "metacom/KvlMetaCom.h"

namespace Kelvarin {

class CKvlMetaCom::PooledStatement {
 public:
  explicit PooledStatement(CKvlMetaCom& owner) : owner_(owner) {}
  ~PooledStatement() { Release(); }
  PooledStatement(const PooledStatement&) = delete;
  PooledStatement& operator=(const PooledStatement&) = delete;

  // False with the pool's LastError when no slot can be had.
  bool Acquire();
  KvOdbcHandle Handle() const { return statement_; }

  // Runs the text (null-terminated) and returns the driver's code.
  SQLRETURN Execute(const std::wstring& text);
  // Acquires the slot when it is not held and runs the text; false when no slot could be had or
  // the run failed (reported through the error handler with `message`).
  bool Run(const std::wstring& text, const std::wstring& message, OdbcErrorCheck check);
  // Hands the code to the error handler; true when it was a failure, which has been reported.
  bool Failed(SQLRETURN returnCode, const std::wstring& label, const std::wstring& message, OdbcErrorCheck check);
  void Release();

 private:
  CKvlMetaCom& owner_;
  int slot_ = -1;
  bool held_ = false;
  KvOdbcHandle statement_;
};

}  // namespace Kelvarin
