#pragma once
// A commit journal's record as the tests meet it: the identity it writes for a file,
// a record as runs write it, and whether a descriptor a shim sees is open on one.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "vuvuvu/base/commit/legacy/internal/FbxJournalRecord.h"

namespace vuvuvu::testing_support {

// "<device> <inode> <birth>", the birth "<seconds>.<nanoseconds>", or "-" where the
// file system keeps none.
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

// A record as runs write it: the header under a key of the test's, then each of
// `lines` ("M in.fbm/skin.png <identity>\n", "state 1\n") sealed for its place.
inline journal::RecordKey TestRecordKey() {
    journal::RecordKey key;
    for (size_t i = 0; i < sizeof key.bytes; ++i) key.bytes[i] = static_cast<unsigned char>(37 * i + 1);
    return key;
}

// The R line of a media file renamed to `name` from `unique`, of the bytes.
inline std::string RenamedLine(const std::string& name, const std::string& unique, const std::string& bytes) {
    journal::BytesDigest digest = journal::BytesDigest::OfBytes(TestRecordKey());
    digest.Add(bytes.data(), bytes.size());
    std::string line = "R " + name + " " + unique + " " + std::to_string(bytes.size()) + " ";
    journal::AppendHex(line, digest.Value());
    return line + "\n";
}

inline std::string SealedRecord(const std::string& lines, int form = 4) {
    const journal::RecordKey key = TestRecordKey();
    char header[journal::kHeaderLength];
    journal::FormatHeader(key, header, form);
    std::string record(header, sizeof header);
    record.reserve(sizeof header + lines.size() + lines.size() / 4);
    journal::AppendSealed(record, key, record.size(), lines);
    return record;
}

}  // namespace vuvuvu::testing_support
