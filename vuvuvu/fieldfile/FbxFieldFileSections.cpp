// Sections of the open file: loading their root blocks, their identity and password.

#include "vuvuvu/fieldfile/FbxFieldFile.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/internal/FbxAsciiReader.h"
#include "vuvuvu/fieldfile/internal/FbxCrcFileChannel.h"
#include "vuvuvu/fieldfile/internal/FbxCutShort.h"
#include "vuvuvu/fieldfile/internal/FbxFieldBlock.h"
#include "vuvuvu/fieldfile/internal/FbxFieldReadState.h"
#include "vuvuvu/fieldfile/internal/FbxFieldValues.h"
#include "vuvuvu/fieldfile/internal/FbxFileChannel.h"
#include "vuvuvu/fieldfile/internal/FbxSectionIdentity.h"

namespace vuvuvu {

namespace {

// Fills a block with what the text reader finds. A record's value texts are copied
// once all are found, into room made for them together: one block for the record, not
// one for each of a list's numbers.
class BlockSink : public FbxAsciiBlockSink {
public:
    explicit BlockSink(FbxFieldBlock& block) : mBlock(block) {}

    void StartOccurrence(const char* name, int64_t) override {
        CopyHeldTexts();
        mValues = mBlock.AddFieldGroup(name)->LastAdded();
    }
    void AppendValue(const char* text, int64_t length, bool quotedWithMore) override {
        // Places count from the first text held, in 32 bits: a text beyond them has the
        // ones before it copied first, and one longer than they hold is copied alone.
        if (mHeld > 0 && uint64_t(text + length - mBase) > UINT32_MAX) CopyHeldTexts();
        if (uint64_t(length) > UINT32_MAX) {
            mValues->AddText(text, quotedWithMore, length);
            return;
        }
        if (mHeld == 0) mBase = text;
        // Room for the note first, so that a refusal leaves no text unnoted.
        if (quotedWithMore && mQuoted.Count() == mQuoted.Capacity())
            mQuoted.Reserve(detail::NextCapacity(mQuoted.Capacity(), false));
        if (mHeld == mCapacity) Grow();
        mPlaces.get()[mHeld] = FbxFieldValues::TextPlace{uint32_t(text - mBase), uint32_t(length)};
        if (quotedWithMore) mQuoted.Append(mHeld);
        ++mHeld;
    }
    void SetChildOffset(int64_t offset) override { mValues->SetChildOffset(offset); }
    void Finish() override { CopyHeldTexts(); }

private:
    void CopyHeldTexts() {
        if (mHeld == 0) return;
        mValues->AddTexts(mBase, mPlaces.get(), mHeld, mQuoted.begin(), mQuoted.Count());
        mHeld = 0;
        mQuoted.Resize(0);
    }
    // The places' room stays for the block's later records.
    void Grow() {
        if (mCapacity == INT32_MAX) throw std::bad_alloc();
        const int32_t capacity =
            mCapacity < 16 ? 16 : int32_t(std::min<int64_t>(int64_t(mCapacity) * 2, INT32_MAX));
        void* grown = FbxReallocMemory(mPlaces.get(), size_t(capacity) * sizeof(FbxFieldValues::TextPlace));
        (void)mPlaces.release();
        mPlaces.reset(static_cast<FbxFieldValues::TextPlace*>(grown));
        mCapacity = capacity;
    }

    FbxFieldBlock& mBlock;
    FbxFieldValues* mValues = nullptr;
    // The current record's texts not yet copied, in the gathered text from mBase on.
    const char* mBase = nullptr;
    FbxOwnedBlock<FbxFieldValues::TextPlace> mPlaces;
    int32_t mHeld = 0;
    int32_t mCapacity = 0;
    FbxDynArray<int32_t> mQuoted;  // which of them are quoted with more
};

// "%d-%d-%d %d:%d:%d:%d"; fields that do not parse keep their value.
void ParseCreationTime(const char* text, int32_t time[7]) {
    static const char kAfter[7] = {'-', '-', ' ', ':', ':', ':', '\0'};
    const char* at = text;
    for (int k = 0; k < 7; ++k) {
        char* end = nullptr;
        long value = std::strtol(at, &end, 10);
        if (end == at) return;
        time[k] = value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int32_t(value);
        at = end;
        if (k == 6) return;
        if (kAfter[k] == ' ') {
            while (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r' || *at == '\v' || *at == '\f')
                ++at;
        } else if (*at++ != kAfter[k]) {
            return;
        }
    }
}

}  // namespace

bool FbxFieldFile::LoadBlock(FbxFieldBlock* block, int32_t depth) {
    // Entered blocks are freed as one recursive chain, so a binary file may nest no
    // deeper than a text file: a deeper walk would exhaust the stack.
    if (depth > kFbxAsciiMaxBlockDepth) return false;
    if (block->IsBinary()) {
        if (block->Load()) return true;
        char damaged[FbxCutShort::kNoteBytes];
        block->DescribeDamagedValues(damaged, sizeof damaged);
        if (damaged[0]) mStatus.AddWarning("%s", damaged);
        return FbxNoteCutShort(mStatus, block->CutShort());
    }
    BlockSink sink(*block);
    FbxCutShort cut;
    return FbxLoadAsciiBlock(block->Channel(), block->Start(), depth, mReader->extents.get(), sink,
                             mReader->statement.get(), &cut) ||
           FbxNoteCutShort(mStatus, cut);
}

FbxTaskPool* FbxFieldFile::DecodePool() {
    const int32_t cores = FbxTaskPool::UsableCores();
    const int32_t threads = mDecodeThreads > 0 ? std::min(mDecodeThreads, cores) : cores;
    FbxTaskPool& pool = mReader->decodePool;
    // Changed only while no block is loaded, so none uses the old threads.
    if (pool.Threads() != threads && !mReader->keptBlock && !mReader->loadedSection) pool.SetThreads(threads);
    return pool.Threads() > 1 ? &pool : nullptr;
}

int32_t FbxFieldFile::CurrentSectionVersion() const {
    return SectionVersion(mCurrentSection);
}

int32_t FbxFieldFile::ExtraSectionCount() const {
    return mReader->sections.Count() > 1 ? mReader->sections.Count() - 1 : 0;
}

int32_t FbxFieldFile::SectionVersion(int32_t index) const {
    return index >= 0 && index < mReader->sections.Count() ? mReader->sections[index].version : 0;
}

bool FbxFieldFile::OpenSection(int32_t n) {
    if (mCurrentSection >= 0) return false;
    if (n < 0 || n >= mReader->sections.Count()) {
        mStatus.SetCodeDefault(eFbxUnknownError);
        return false;
    }
    mCurrentSection = n;
    if (n == 0 && mReader->keptBlock) {
        mReader->keptBlock->Rewind();
        mReader->sectionRoot = mReader->keptBlock.get();
    } else {
        FbxOwned<FbxFieldBlock> block = FbxMakeOwned<FbxFieldBlock>(
            mCurrentChannel, mReader->sections[n].start, mBinary, mByteSwapped, mWidth);
        // A record list running past its section would read every later section too.
        block->LimitTo(mReader->sections[n].end);
        block->SetAccount(&mReader->account);
        block->SetScratchPool(&mReader->scratchPool);
        block->SetDecodePool(mBinary ? DecodePool() : nullptr);
        // A text that holds no statement at all (its header comment cut short, say) is
        // no scene file, not an empty scene.
        const bool loaded = LoadBlock(block.get(), 0);
        if (!loaded || (!mBinary && block->RecordCount() == 0)) {
            if (loaded) {
                FbxNoteCutShort(mStatus,
                                FbxCutShort{FbxCutShort::Where::eBeforeRecords, mCurrentChannel->GetSize()});
            }
            block.reset();
            CloseSection();
            return Corrupted();
        }
        mReader->sectionRoot = block.get();
        (n == 0 ? mReader->keptBlock : mReader->loadedSection) = std::move(block);
        // Right after loading, the channel stands behind the section's null record.
        if (mBinary) CheckSectionIdentity();
    }
    mReader->currentBlock = mReader->sectionRoot;
    mReader->depth = 0;
    if (mBinary) ReadNodeId();
    return true;
}

void FbxFieldFile::FreeSectionBlocks() {
    DropLevel(0);
    mReader->loadedSection.reset();
    if (mReader->keptBlock) mReader->keptBlock->Rewind();
    mReader->sectionRoot = nullptr;
    mReader->currentBlock = nullptr;
    mReader->depth = 0;
}

void FbxFieldFile::CloseSection() {
    EndWrittenSection();
    FreeSectionBlocks();
    mCurrentSection = -1;
    mReader->nodeIdPending = false;
    mReader->nodeId.Resize(0);
}

void FbxFieldFile::CheckSectionIdentity() {
    FbxFieldBlock* block = mReader->sectionRoot;
    const bool byteSwapped = block->IsByteSwapped();
    unsigned char identity[FbxSectionIdentity::kBytes] = {};
    bool hasIdentity = false;
    if (FbxFieldGroup* group = block->FindGroup("FileId")) {
        if (FbxFieldValues* values = group->At(0)) {
            int32_t length = 0;
            bool complete = true;
            const void* bytes = values->BinaryAt(0, length, complete, byteSwapped);
            if (bytes && length == FbxSectionIdentity::kBytes) {
                std::memcpy(identity, bytes, sizeof identity);
                hasIdentity = true;
            }
        }
    } else if (FbxFieldGroup* source = block->FindGroup("Source")) {
        if (FbxFieldValues* values = source->At(0)) {
            const char* text = values->StringAt(0, byteSwapped);
            for (size_t k = 0; k < sizeof identity && text[k] != '\0'; ++k) identity[k] = uint8_t(text[k]);
            hasIdentity = true;
        }
    }
    bool hasTime = false;
    for (int32_t& part : mCreationTime) part = 0;
    if (FbxFieldGroup* group = block->FindGroup("CreationTime")) {
        if (FbxFieldValues* values = group->At(0)) {
            ParseCreationTime(values->StringAt(0, byteSwapped), mCreationTime);
            hasTime = true;
        }
    }

    unsigned char footer[FbxSectionIdentity::kBytes];
    int64_t position = mCurrentChannel->Tell();
    uint64_t got = mCurrentChannel->Read(footer, sizeof footer);
    mCurrentChannel->Seek(position);

    bool passed;
    if (hasIdentity) {
        char timeText[FbxSectionIdentity::kBytes + 1];
        FbxSectionIdentity::CompactTimeText(mCreationTime, timeText);
        passed =
            hasTime && got == sizeof footer && FbxSectionIdentity::FooterMatches(identity, footer, timeText);
    } else if (!hasTime) {
        passed = mCurrentSection != mReader->sections.Count() - 1 || got == 0;
    } else {
        passed = false;
    }
    if (passed) return;
    // Other writers cannot know our identity constants, so a mismatch is only noted: a
    // warning in the history, the code left as it was.
    mStatus.AddWarning("Section %d of '%s' has no identity of ours", mCurrentSection, mFileName.Text());
}

void FbxFieldFile::ReadNodeId() {
    mReader->nodeIdPending = false;
    mReader->nodeId.Resize(0);
    FbxFieldGroup* group = mReader->sectionRoot->FindGroup("NodeId");
    if (!group) group = mReader->sectionRoot->FindGroup("Param2a");
    FbxFieldValues* values = group ? group->At(0) : nullptr;
    if (!values) return;
    mReader->nodeIdPending = true;
    if (values->TypeCodeAt(0) != 'S') return;
    // Taken as bytes, not as a text: a scrambled byte may well be 0.
    int32_t length = 0;
    bool complete = true;
    const void* bytes = values->BinaryAt(0, length, complete, mReader->sectionRoot->IsByteSwapped());
    if (!bytes || length <= 0) return;
    mReader->nodeId.Resize(length);
    std::memcpy(mReader->nodeId.Data(), bytes, size_t(length));
}

bool FbxFieldFile::CheckNodeId(const char* password) {
    if (!mReader->nodeIdPending) return true;
    const char* wanted = password ? password : "";
    const int32_t length = mReader->nodeId.Count();
    bool equal = int64_t(std::strlen(wanted)) == length;
    if (equal && length > 0) {
        FbxDynArray<char> plain;
        plain.Resize(length);
        std::memcpy(plain.Data(), mReader->nodeId.Data(), size_t(length));
        mScrambling.Unscramble(plain.Data(), length);
        equal = std::memcmp(plain.Data(), wanted, size_t(length)) == 0;
        // The unscrambled text is not kept around.
        std::memset(plain.Data(), 0, size_t(length));
    }
    if (equal) {
        mReader->nodeIdPending = false;
        mReader->nodeId.Resize(0);
    }
    return equal;
}

bool FbxFieldFile::CheckCrc() {
    if (!mRootChannel || !mRootChannel->RootIsOpen() || !mBinary || !mEncrypted) return true;
    FbxCrcFileChannel crc(0, mRootChannel, FbxChannelState::eReading);
    if (crc.ChecksumOk()) return true;
    mStatus.SetCodeAndMessage(eFbxUnknownError, "CRC check failed");
    return false;
}

}  // namespace vuvuvu
