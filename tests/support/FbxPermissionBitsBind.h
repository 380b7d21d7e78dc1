#pragma once
// For tests of a folder the user may not write, which a superuser writes all the same:
// permission bits bind the calling thread even as the superuser while one of these
// lives. Its effective overrides of them are set aside (a thread's own, as
// capabilities are) and given back.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vuvuvu::testing {

class PermissionBitsBind {
public:
    PermissionBitsBind() {
        // Without the thread's own set read, nothing is changed, so nothing is given
        // back: an empty set put back would take every capability from the program.
        mRead = syscall(SYS_capget, &mHeader, mSaved) == 0;
        if (!mRead) return;
        __user_cap_data_struct bound[2] = {mSaved[0], mSaved[1]};
        bound[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        syscall(SYS_capset, &mHeader, bound);
    }
    ~PermissionBitsBind() {
        if (mRead) syscall(SYS_capset, &mHeader, mSaved);
    }
    PermissionBitsBind(const PermissionBitsBind&) = delete;
    PermissionBitsBind& operator=(const PermissionBitsBind&) = delete;

private:
    __user_cap_header_struct mHeader{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct mSaved[2] = {};
    bool mRead = false;
};

}  // namespace vuvuvu::testing
