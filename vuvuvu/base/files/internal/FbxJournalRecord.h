#pragma once
// The commit journal's record as text, for its writer (FbxJournalWriter) and its
// recovery (FbxCommitJournal.h, which says what it holds and why). Line by line:
//   the header, then "state 0" (before the commit point) or "state 1" (after it);
//   O <name> <new name> <identity>   a path of the set and its new file
//   E <name> <identity>              what a path held before the commit
//   A <media name> <aside> <identity>  a user's file set aside beside its name
//   M <media name> <identity>        a media file made
//   T <name> <unique name>           a new file (an output's, or a media file) made
//                                    under a unique name beside the name, noted
//                                    before it is made
//   F <media name>                   a media folder made (the newest first)
//   end
// Names are relative to the record's folder, their bytes below '!', '%' and DEL as %XX.
// An identity is "<device> <inode> <birth>", the birth "<seconds>.<nanoseconds>", or
// "-" where the file system keeps none. The lines up to the last whole one count: an
// append cut short by a power cut or a failed write leaves a torn tail, which names
// no step taken. A record of the first form (device and inode alone) is damaged: a
// number used again since cannot be told from the file it named.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"

namespace vuvuvu::journal {

inline constexpr std::string_view kHeader = "vuvuvu commit journal 2\n";
inline constexpr std::string_view kStateBefore = "state 0\n";
inline constexpr char kCommitted = '1';
inline constexpr uint64_t kStateOffset = kHeader.size() + kStateBefore.size() - 2;
inline constexpr std::string_view kEnd = "end\n";
// A fresh record, whole: written as it is, with nothing made for it (it may be written
// inside a hold, where nothing is allocated).
inline constexpr std::string_view kFreshRecord = "vuvuvu commit journal 2\nstate 0\nend\n";
static_assert(kFreshRecord.substr(0, kHeader.size()) == kHeader &&
              kFreshRecord.substr(kHeader.size(), kStateBefore.size()) == kStateBefore &&
              kFreshRecord.substr(kHeader.size() + kStateBefore.size()) == kEnd);
// A record past this size (a scene of very many media) is not written: its commit
// goes without one.
inline constexpr uint64_t kLargestRecord = uint64_t(16) << 20;

bool IsPlainPart(std::string_view part);
// "a/b/c" with every part plain and the first `first` (when given), of at least
// `fewest` parts.
bool IsPlainRelative(std::string_view relative, std::string_view first, int fewest = 1);
// Whether the name ends as one FbxNameBeside forms: a dot and its filled letters.
bool EndsAsSetAside(std::string_view name);
// Whether `beside` is a name FbxNameBeside forms from `leaf`, its ending filled.
bool IsNameBeside(std::string_view beside, std::string_view leaf);

// The identity of an entry itself (a link as itself): device, inode and birth time.
struct Identity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool hasBirth = false;
    int64_t birthSeconds = 0;
    uint32_t birthNanoseconds = 0;
    bool present = false;
    bool folder = false;
    bool operator==(const Identity& other) const {
        return present && other.present && device == other.device && inode == other.inode &&
               hasBirth == other.hasBirth && birthSeconds == other.birthSeconds &&
               birthNanoseconds == other.birthNanoseconds;
    }
};

Identity IdentityFrom(const platform::FileStatus& status);
// Not present when nothing is at the path.
Identity IdentityOf(const std::string& path);

// " <name>", escaped.
void AppendName(std::string& text, std::string_view name);
// " <device> <inode> <birth>".
void AppendIdentity(std::string& text, const Identity& identity);

struct Line {
    char kind = 0;
    std::string name;
    std::string other;  // O: the new file; A: the set-aside name; T: the unique name
    Identity identity;
};

struct RecordRead {
    bool committed = false;
    std::vector<Line> lines;
};

// What a record may name: its set's outputs beside it, and below the media folder.
struct Allowed {
    std::string_view mediaName;
    const char* const* outputNames = nullptr;
    bool IsOutput(std::string_view name) const;
};

enum class Parsed {
    eWhole,
    eForeign,  // not a journal's
    eDamaged,  // a journal's, not whole, or naming what it may not
};
// The record's lines up to its last whole one. Throws std::bad_alloc.
Parsed ReadRecord(std::string_view text, const Allowed& allowed, RecordRead& record);

}  // namespace vuvuvu::journal
