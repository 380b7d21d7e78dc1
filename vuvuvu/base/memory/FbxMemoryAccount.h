#pragma once
// The bytes a run may build from one input file: one ledger for all its stages. The
// read spends what it decodes and builds, and a caller converting the scene spends
// from the same account (tessellation, triangulation, extraction, sampled frames),
// giving back what a stage frees, so that no stage takes what another holds. This
// is the early, named refusal; FbxMemoryLine is the bound that holds for any input.
// Thread-compatible: one thread spends from an account at a time.

#include <cstdint>

#include "vuvuvu/base/memory/FbxMemoryLine.h"

namespace vuvuvu {

class FbxMemoryAccount {
public:
    // What a file may build: 64 times its size plus 256 MiB. Real files build less
    // than 10 times their size.
    static constexpr int64_t kBaseBytes = int64_t(256) << 20;
    static constexpr int64_t kBytesPerFileByte = 64;

    explicit FbxMemoryAccount(int64_t limit = INT64_MAX) : mLimit(limit < 0 ? 0 : limit) {}
    // The account a file of that many bytes opens with, saturating.
    static int64_t LimitForFileSize(int64_t fileBytes) {
        if (fileBytes < 0) fileBytes = 0;
        if (fileBytes > (INT64_MAX - kBaseBytes) / kBytesPerFileByte) return INT64_MAX;
        return fileBytes * kBytesPerFileByte + kBaseBytes;
    }

    // False, spending nothing, when the bytes would pass the limit.
    bool Spend(int64_t bytes) {
        if (!Allows(bytes)) return false;
        mSpent += bytes;
        return true;
    }
    // Spends bytes of storage the caller has already taken, as a read into it does, so
    // that they are charged once: held to an open line, which counts them live already,
    // they ask only that what it counts stays within the limit; otherwise as Spend.
    bool SpendTaken(int64_t bytes) {
        if (!Held()) return Spend(bytes);
        if (bytes < 0 || mLine->Live() > mLimit) {
            ++mRefusals;
            return false;
        }
        mSpent += bytes;
        return true;
    }
    // Gives back bytes a stage has freed, never more than are spent.
    void Refund(int64_t bytes) {
        if (bytes > 0) mSpent -= bytes < mSpent ? bytes : mSpent;
    }
    // A false answer, of Spend or Allows, counts as a refusal.
    bool Allows(int64_t bytes) const {
        if (bytes >= 0 && bytes <= Room()) return true;
        ++mRefusals;
        return false;
    }
    // Starts again with nothing spent but the given bytes, held between 0 and the
    // limit: Room() and Allows() subtract them from the limit.
    void Reset(int64_t limit, int64_t spent = 0) {
        mLimit = limit < 0 ? 0 : limit;
        mSpent = spent < 0 ? 0 : spent > mLimit ? mLimit : spent;
    }

    // Has the account, while the line is open, take what the line counts live for what
    // is held, in place of what was spent: Allows and Room then answer whether bytes fit
    // beside what the process holds now, so that work which spends what it builds and
    // frees much of it again (a read whose decoded arrays go once copied) is refused
    // only what cannot fit. Spend and Refund keep the tally meanwhile. Null, or a line
    // that is not open: the tally again. The line outlives the setting.
    void HoldTo(const FbxMemoryLine* line) { mLine = line; }

    int64_t Limit() const { return mLimit; }
    int64_t Spent() const { return mSpent; }
    int64_t Room() const {
        const int64_t held = Held() ? mLine->Live() : mSpent;
        return held < mLimit ? mLimit - held : 0;
    }
    // How many times Spend or Allows answered false: a caller whose work failed tells
    // by it whether the account was why.
    int64_t Refusals() const { return mRefusals; }

private:
    bool Held() const { return mLine && mLine->IsOpen(); }

    int64_t mLimit;
    int64_t mSpent = 0;
    mutable int64_t mRefusals = 0;
    const FbxMemoryLine* mLine = nullptr;
};

}  // namespace vuvuvu
