#pragma once
// tbuild takes secrets only as job variables, and only from a file: the file holds
// "NAME = 'value', ..." (quotes doubled). It is a file in memory, on no disk, that only the run
// given its descriptor can read (by its path), and it is gone when this object goes or the
// process ends, however it ends.

#include <string>
#include <utility>
#include <vector>

namespace Kelvarin {

class TptJobVariablesFile {
 public:
  explicit TptJobVariablesFile(const std::vector<std::pair<std::wstring, std::wstring>>& variables);
  ~TptJobVariablesFile();
  TptJobVariablesFile(const TptJobVariablesFile&) = delete;
  TptJobVariablesFile& operator=(const TptJobVariablesFile&) = delete;

  // False when the file could not be made, or a value holds a NUL, which tbuild would take for
  // its end; Failure() then says why.
  bool Written() const { return descriptor_ >= 0; }
  const std::wstring& Failure() const { return failure_; }
  // The path tbuild is given ("/dev/fd/<descriptor>"); only a child that inherits the descriptor
  // can open it.
  const std::wstring& Path() const { return path_; }
  // The descriptor the run of tbuild must inherit.
  std::vector<int> Descriptors() const { return {descriptor_}; }
  void Remove();

 private:
  int descriptor_ = -1;
  std::wstring path_;
  std::wstring failure_;
};

}  // namespace Kelvarin
