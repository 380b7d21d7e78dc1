#pragma once
// The commit records earlier builds wrote, as text, for their frozen reader
// (FbxCommitJournal.h, which says what one holds and why). The fourth form, line by
// line, each ending in " <check>", sixteen hex digits:
//   vuvuvu commit journal 4 <key>     the header, the key 32 hex digits of random bytes
//   T <name> <unique name>            a new file (an output's or a media file) made
//                                     under a unique name beside the name, noted
//                                     before it is made
//   F <media name>                    a media folder made (the newest first)
//   A <media name> <aside>            a user's file to be set aside under `aside`
//   R <media name> <unique name> <size> <digest>
//                                     the media file of a T line, given its name by a
//                                     rename (where the file system refuses a second
//                                     name), noted before the rename: its bytes' count
//                                     and their digest (BytesDigest), sixteen hex digits
//   O <name> <new name>               a path of the set and its new file (a T line's)
//   E <name> <aside>                  what a path holds, to be set aside under `aside`
//                                     before the commit point
//   state 1                           the commit point; "state 0" takes it back
// Every name a line gives beside another was chosen at random and noted before
// anything took it, so what a recovery finds under it is the run's (or what the run
// set aside there); a file at a name the user gave is proven the run's only by a unique
// name it holds too, or by the bytes an R line noted. Names are relative to the
// record's folder, their bytes below '!', '%' and DEL as %XX.
//
// The record is only ever added to, nothing written over an earlier byte, and a line's
// check is a keyed hash (SipHash-2-4) of its text and its place in the record under
// the header's key: the record is its lines up to the first whose check does not hold.
// An append torn at any byte (a power cut, a kill inside a write), zeros a power cut
// left, and the bytes of an earlier, longer record at the same place are one case:
// the tail, which names no step taken, as each note is on the disk before its step.
// A tear leaves no line that holds after it: one that does, after a line or a header
// of its whole length that does not, is damage. So is a line whose check holds and
// that does not read as one of the above, or names what its set may not.
//
// The third form ("vuvuvu commit journal 3", the build before's) is sealed alike; its
// O, E and A lines end in an identity ("<device> <inode> <birth>", the birth
// "<seconds>.<nanoseconds>" or "-"), E names no aside, an M line names a media file
// made by its identity, and it has no R lines. The two forms before ("1" and "2": a
// "state 0|1" line written over in place, the lines, and an "end" line each append
// wrote over) are read by their own rules, so that a record a run of an earlier build
// left is recovered: up to the "end" line, a last line torn by the append that began
// there being its tail. The first names an identity by device and inode alone.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"

namespace vuvuvu::journal {

inline constexpr size_t kKeyBytes = 16;
inline constexpr std::string_view kHeaderStart = "vuvuvu commit journal 4 ";
// " " and the check's hex digits, then the line's end.
inline constexpr size_t kCheckLength = 1 + 16;
inline constexpr size_t kHeaderLength = kHeaderStart.size() + 2 * kKeyBytes + kCheckLength + 1;
inline constexpr size_t kLongestStateLine = sizeof "state 1" - 1 + kCheckLength + 1;
// The longest line a record holds, its end included: two names of a path's longest
// (4096 bytes, each escaped to three), the numbers and the check, with room. A note
// past it is refused; a record has no bound of its own, and is read a line at a time.
inline constexpr size_t kLongestLine = 32 * 1024;

struct RecordKey {
    unsigned char bytes[kKeyBytes] = {};
};

// A keyed digest of bytes given in pieces (SipHash-2-4 under the record's key, of
// eight bytes no line's place gives, then the bytes): a file that holds other bytes
// than the run wrote matches it by chance one time in 2^64, and no one without the key
// can make one that does. Allocates nothing.
class BytesDigest {
public:
    static BytesDigest OfBytes(const RecordKey& key);
    // Of `first` (eight bytes, least significant first), then what is added: a line's
    // check (CheckOf).
    BytesDigest(const RecordKey& key, uint64_t first);
    void Add(const void* data, size_t size);
    uint64_t Value() const;

private:
    explicit BytesDigest(const RecordKey& key);
    void Take(uint64_t word);
    uint64_t mV[4];
    unsigned char mPending[8] = {};
    size_t mPendingCount = 0;
    uint64_t mLength = 0;
};

// The header of a record under `key`: kHeaderLength bytes, made without memory. Of
// the form written, or (for tests of the earlier one) the third.
void FormatHeader(const RecordKey& key, char (&header)[kHeaderLength], int form = 4);
// The line "state 1" (`committed`) or "state 0" at `offset`, sealed, into `line`;
// its length. Made without memory, for inside a hold.
size_t FormatState(const RecordKey& key, uint64_t offset, bool committed, char (&line)[kLongestStateLine]);
// The lines of `bodies` (each ending in '\n'), each given its check for the place it
// takes from `offset` on, appended to `sealed`. Throws std::bad_alloc, unless `sealed`
// has room for the checks.
void AppendSealed(std::string& sealed, const RecordKey& key, uint64_t offset, std::string_view bodies);

bool IsPlainPart(std::string_view part);
// "a/b/c" with every part plain and the first `first` (when given), of at least
// `fewest` parts.
bool IsPlainRelative(std::string_view relative, std::string_view first, int fewest = 1);
// Whether the name ends as a name beside (FbxNameBeside.h) does: a dot and its filled letters.
bool EndsAsSetAside(std::string_view name);
// Whether `beside` is a name beside `leaf` (FbxNameBeside.h), its ending filled.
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
    bool anyBirth = false;  // of a record of the first form, which noted none
    bool operator==(const Identity& other) const {
        return present && other.present && device == other.device && inode == other.inode &&
               (anyBirth || other.anyBirth ||
                (hasBirth == other.hasBirth && birthSeconds == other.birthSeconds &&
                 birthNanoseconds == other.birthNanoseconds));
    }
};

Identity IdentityFrom(const platform::FileStatus& status);
// Not present when nothing is at the path.
Identity IdentityOf(const std::string& path);

// " <name>", escaped.
void AppendName(std::string& text, std::string_view name);
// Sixteen lowercase hex digits, as a digest is written.
void AppendHex(std::string& text, uint64_t number);

struct Line {
    char kind = 0;
    std::string name;
    std::string other;  // O: the new file; A: the set-aside name; T, R: the unique name
    Identity identity;
    uint64_t size = 0;    // R: the bytes' count
    uint64_t digest = 0;  // R: their digest
};

struct RecordRead {
    int form = 0;
    RecordKey key;  // of the third form on
    bool committed = false;
    std::vector<Line> lines;
};

// What a record may name: its set's outputs beside it, and below the media folder.
struct Allowed {
    std::string_view mediaName;
    const char* const* outputNames = nullptr;
    bool IsOutput(std::string_view name) const;
};

// A record's file, read a window at a time: what it holds in memory is bounded by the
// longest line, whatever the record's size.
class RecordFile {
public:
    explicit RecordFile(int descriptor) : mDescriptor(descriptor) {}
    enum class Got {
        eLine,     // `line` is the line at the offset, without its end
        eEnd,      // the offset is the file's end
        eUnended,  // bytes up to the end, or past the longest line, with no line's end
        eFailed,   // the read failed (Error)
    };
    // Throws std::bad_alloc.
    Got LineAt(uint64_t offset, std::string_view& line);
    // Where the next line's end is from the offset on; ~0 for none, or when a read
    // fails (Error).
    uint64_t NextEnd(uint64_t offset);
    // Whether every byte from the offset on is zero, or none is there; false too when a
    // read fails (Error).
    bool ZerosFrom(uint64_t offset);
    // The file's first bytes, at most `most` of them; false when a read fails.
    bool ReadStart(std::string& first, size_t most);
    // The whole file (a record of an earlier form), or `tooLarge` past `most` bytes;
    // false when a read fails.
    bool ReadAll(std::string& text, size_t most, bool& tooLarge);
    int Error() const { return mError; }

private:
    bool Load(uint64_t offset);

    int mDescriptor = -1;
    std::string mWindow;
    uint64_t mStart = 0;  // the window's place in the file
    bool mReachesEnd = false;
    int mError = 0;
};

enum class Parsed {
    eWhole,
    eTorn,        // cut short before its first line was whole: its run had moved nothing
    eForeign,     // not a journal's
    eDamaged,     // a journal's that cannot be used: `record` holds the lines that hold, the
                  // damage aside
    eUnreadable,  // a read failed (RecordFile::Error)
};
// Throws std::bad_alloc.
Parsed ReadRecord(RecordFile& file, const Allowed& allowed, RecordRead& record);

}  // namespace vuvuvu::journal
