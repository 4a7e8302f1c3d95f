#pragma once
// tbuild takes secrets only as job variables, and only from a file: the file holds
// "NAME = 'value', ..." (quotes doubled), only its owner can read it, and it is gone as soon as
// the run ends (or when this object goes, whichever comes first).

#include <string>
#include <utility>
#include <vector>

namespace Kelvarin {

class TptJobVariablesFile {
 public:
  TptJobVariablesFile(std::wstring path, const std::vector<std::pair<std::wstring, std::wstring>>& variables);
  ~TptJobVariablesFile();
  TptJobVariablesFile(const TptJobVariablesFile&) = delete;
  TptJobVariablesFile& operator=(const TptJobVariablesFile&) = delete;

  // False when the file could not be written.
  bool Written() const { return written_; }
  const std::wstring& Path() const { return path_; }
  void Remove();

 private:
  std::wstring path_;
  bool written_ = false;
};

}  // namespace Kelvarin
