#pragma once
// File modes as an operator's runner meets them. The tests run as root in CI, and root passes
// every file mode by two capabilities (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH): while a
// WithoutFileRights lives, the calling thread has neither in effect, so that a file of mode 000 or
// a folder that may not be listed stops it as it stops any other user; they are in effect again
// once it goes. A program the thread starts meanwhile is given root's rights anew. A process that
// never had them (a test run by another user) is left as it is.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace Kelvarin::Testing {

class WithoutFileRights {
 public:
  WithoutFileRights() { Put(false); }
  ~WithoutFileRights() { Put(true); }
  WithoutFileRights(const WithoutFileRights&) = delete;
  WithoutFileRights& operator=(const WithoutFileRights&) = delete;

 private:
  // The two capabilities in or out of the thread's effective set; those it may not have stay out.
  static void Put(bool inEffect) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return;
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
      const std::uint32_t bit = 1u << (capability % 32);
      __user_cap_data_struct& word = data[capability / 32];
      word.effective = inEffect ? (word.effective | (word.permitted & bit)) : (word.effective & ~bit);
    }
    ::syscall(SYS_capset, &header, data);
  }
};

}  // namespace Kelvarin::Testing
