#pragma once
// A file's identity as a commit journal's record writes it: "<device> <inode> <birth>",
// the birth "<seconds>.<nanoseconds>", or "-" where the file system keeps none.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <string>

namespace vuvuvu::testing_support {

inline std::string RecordIdentityOf(const std::filesystem::path& path) {
    struct statx info {};
    if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &info) != 0)
        return "0 0 -";
    const std::string birth =
        (info.stx_mask & STATX_BTIME) != 0
            ? std::to_string(info.stx_btime.tv_sec) + "." + std::to_string(info.stx_btime.tv_nsec)
            : std::string("-");
    return std::to_string(makedev(info.stx_dev_major, info.stx_dev_minor)) + " " +
           std::to_string(info.stx_ino) + " " + birth;
}

}  // namespace vuvuvu::testing_support
