/*
 * Keeps one sorted sequence of items spread over several spans and addresses it by table-wide
 * index. Add and Find bisect over those indices, and each probe is mapped to its span through the
 * start fields. Inserting and removing move items within one span and then correct the starts of
 * the later ones; starts must stay contiguous or every lookup goes astray. The table frees its
 * name copies but leaves the values alone.
 */
#include "vuvuvu/base/text/FbxNameTable.h"

#include <algorithm>
#include <cstring>

#include "vuvuvu/base/containers/internal/FbxSortedTableSupport.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/base/platform/internal/FbxPlatformText.h"

namespace vuvuvu {
namespace {

// Large enough that spans are few, small enough that moving a tail is cheap.
constexpr int32_t kSpanItems = 256;

using NameCompare = int (*)(const char* a, const char* b);

NameCompare CompareFor(bool caseSensitive) {
    return caseSensitive ? static_cast<NameCompare>(&std::strcmp) : &platform::CompareIgnoringCase;
}

FbxNameTable::Item* AllocItems(int32_t capacity) {
    return static_cast<FbxNameTable::Item*>(
        FbxAllocMemory(FbxCheckedSize(static_cast<uint64_t>(capacity), sizeof(FbxNameTable::Item))));
}

}  // namespace

// Step 20 gives spans of up to 256 items, step 1000 spans of up to 1000, and step 0 counts as 1.
// mSpanLimit reads mStep, so mStep must stay declared before it.
FbxNameTable::FbxNameTable(int32_t step)
    : mStep(step > 0 ? step : 1), mSpanLimit(mStep > kSpanItems ? mStep : kSpanItems) {}

FbxNameTable::~FbxNameTable() {
    Clear();
}

int32_t FbxNameTable::Capacity() const {
    int32_t capacity = 0;
    for (const Span& span : mSpans) capacity += span.capacity;
    return capacity;
}

int32_t FbxNameTable::SpanOf(int32_t index) const {
    // The last span starting at or before the index.
    int32_t low = 0;
    int32_t high = mSpans.Count() - 1;
    while (low < high) {
        // Rounded up so that the loop ends: with low 0 and high 1, rounding down would pick 0 and
        // leave low unchanged. An index equal to the item count lands in the last span, which is
        // how appending works.
        const int32_t middle = (low + high + 1) >> 1;
        if (mSpans[middle].start <= index) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

FbxNameTable::Item& FbxNameTable::ItemRef(int32_t index) const {
    const Span& span = mSpans[SpanOf(index)];
    return span.items[index - span.start];
}

int32_t FbxNameTable::Search(const char* name, bool& found) const {
    const NameCompare compare = CompareFor(mCaseSensitive);
    // Goes in as the number of items and comes out as the index of the match, or as the place to
    // insert when there is none.
    int32_t position = mCount;
    found = FbxBisect(position, [&](int32_t i) { return compare(ItemRef(i).name, name); });
    return position;
}

void FbxNameTable::ShiftStarts(int32_t fromSpan, int32_t delta) {
    for (int32_t s = fromSpan; s < mSpans.Count(); ++s) mSpans[s].start += delta;
}

// A span of 256 items starting at 512 keeps 128, and a new span starting at 640 takes the other
// 128. Later starts stay right because the total is unchanged. The old count is cut last, so a
// failed allocation leaves the table as it was.
void FbxNameTable::SplitSpan(int32_t s) {
    const int32_t keep = mSpans[s].count / 2;
    const int32_t moved = mSpans[s].count - keep;
    FbxOwnedBlock<Item> items(AllocItems(mSpanLimit));
    std::memcpy(items.get(), mSpans[s].items + keep, sizeof(Item) * static_cast<uint64_t>(moved));
    mSpans.InsertAt(s + 1, Span{items.get(), moved, mSpanLimit, mSpans[s].start + keep});
    (void)items.release();  // the span's now
    mSpans[s].count = keep;
}

void FbxNameTable::InsertItem(int32_t index, const Item& item) {
    if (mSpans.IsEmpty()) {
        FbxOwnedBlock<Item> items(AllocItems(mStep));
        mSpans.Append(Span{items.get(), 0, mStep, 0});
        (void)items.release();  // the span's now
    }
    int32_t s = SpanOf(index);
    if (mSpans[s].count >= mSpanLimit) {
        SplitSpan(s);
        // The index may now belong to either half.
        s = SpanOf(index);
    }
    // Taken only after a possible split, since inserting into mSpans can move the spans and leave
    // an earlier reference dangling.
    Span& span = mSpans[s];
    if (span.count == span.capacity) {
        // From step 20 the capacity goes 20, 40, 80, 160 and then 256, where doubling would exceed
        // the limit.
        const int32_t grown = span.capacity * 2 < mSpanLimit ? span.capacity * 2 : mSpanLimit;
        span.items = static_cast<Item*>(
            FbxReallocMemory(span.items, FbxCheckedSize(static_cast<uint64_t>(grown), sizeof(Item))));
        span.capacity = grown;
    }
    const int32_t offset = index - span.start;
    std::memmove(span.items + offset + 1, span.items + offset,
                 sizeof(Item) * static_cast<uint64_t>(span.count - offset));
    span.items[offset] = item;
    ++span.count;
    // The span itself keeps its start, even when the item went in at its front.
    ShiftStarts(s + 1, 1);
}

int32_t FbxNameTable::Add(const char* name, void* value) {
    if (!name) name = "";
    bool found;
    const int32_t position = Search(name, found);
    // The copy stays owned here until InsertItem succeeds, so a throw does not leak it, and mCount
    // has not yet changed.
    FbxOwnedBlock<char> copy(FbxStrDup(name));
    InsertItem(position, Item{copy.get(), value});
    (void)copy.release();  // the table's now
    ++mCount;
    return position;
}

void* FbxNameTable::Find(const char* name, int32_t* indexOut) const {
    bool found = false;
    const int32_t position = name ? Search(name, found) : -1;
    if (indexOut) *indexOut = found ? position : -1;
    return found ? ItemRef(position).value : nullptr;
}

void* FbxNameTable::ItemAt(int32_t i, const char** nameOut) const {
    if (i < 0 || i >= mCount) return nullptr;
    const Item& item = ItemRef(i);
    if (nameOut) *nameOut = item.name;
    return item.value;
}

// The address holds only until the table is next changed: adding, removing or re-sorting can move
// the item or free its span.
void** FbxNameTable::ValueAt(int32_t i) {
    if (i < 0 || i >= mCount) return nullptr;
    return &ItemRef(i).value;
}

bool FbxNameTable::RemoveAt(int32_t i) {
    if (i < 0 || i >= mCount) return false;
    const int32_t s = SpanOf(i);
    Span& span = mSpans[s];
    const int32_t offset = i - span.start;
    FbxFreeMemory(span.items[offset].name);
    std::memmove(span.items + offset, span.items + offset + 1,
                 sizeof(Item) * static_cast<uint64_t>(span.count - offset - 1));
    --span.count;
    --mCount;
    ShiftStarts(s + 1, -1);
    // An empty span would share its start with the next one, so it is dropped. Its items are freed
    // first, as the span holds the only pointer to them; removing the last item leaves no spans,
    // and InsertItem then makes a new first one.
    if (span.count == 0) {
        FbxFreeMemory(span.items);
        mSpans.RemoveAt(s);
    }
    return true;
}

void FbxNameTable::Clear() {
    for (Span& span : mSpans) {
        for (int32_t i = 0; i < span.count; ++i) FbxFreeMemory(span.items[i].name);
        FbxFreeMemory(span.items);
    }
    mSpans.Free();
    mCount = 0;
}

void FbxNameTable::SetCaseSensitive(bool caseSensitive) {
    if (caseSensitive == mCaseSensitive) return;
    mCaseSensitive = caseSensitive;
    if (mCount < 2) return;
    // Sorted as one row, then written back into the same spans.
    FbxDynArray<Item> all;
    all.Reserve(mCount);
    for (const Span& span : mSpans) {
        for (int32_t i = 0; i < span.count; ++i) all.Append(span.items[i]);
    }
    const NameCompare compare = CompareFor(caseSensitive);
    // Stable, so names that become equal keep their order: "A", "B", "a" turns into "A", "a", "B"
    // when case stops counting.
    std::stable_sort(all.begin(), all.end(),
                     [compare](const Item& a, const Item& b) { return compare(a.name, b.name) < 0; });
    const Item* next = all.Data();
    // Each span gets back as many items as it had, so counts and starts need no change.
    for (Span& span : mSpans) {
        std::memcpy(span.items, next, sizeof(Item) * static_cast<uint64_t>(span.count));
        next += span.count;
    }
}

}  // namespace vuvuvu
