#pragma once
// A loader utility's control script as the file load builds it: the load's own text, in which the
// parameters file's "%NAME%" tokens are replaced, and the names of files found on disk, which stand
// as they are there, whatever "%" they hold, so that the script names the file the load found.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Kelvarin {

class LoaderScript {
 public:
  LoaderScript() = default;
  explicit LoaderScript(std::wstring_view text);

  // The load's own text.
  LoaderScript& operator+=(std::wstring_view text);
  // A name found on disk (a folder and file name), already quoted as the script reads it.
  void AddFoundName(std::wstring_view name);

  // The script as built.
  std::wstring Text() const;
  // The script with every "%NAME%" of the parameters replaced by its value in the load's own text,
  // one parameter after the other in their order; the found names as they are.
  std::wstring WithParameters(const std::vector<std::pair<std::wstring, std::wstring>>& parameters) const;

 private:
  struct Piece {
    std::wstring text;
    bool foundOnDisk = false;
  };
  std::vector<Piece> pieces_;
};

}  // namespace Kelvarin
