/*
 * Decides whether the property at the far end of a connection passes a filter, and hands out
 * shared, counted filter objects for that question. A connection point asks through a filter's
 * face, which turns the peer point into a table, an id and an owner class and passes them to the
 * filter's own test. The static entry points go to the process-wide cache, which looks at its last
 * answers, then its maps, and only then makes a filter. Handles carry one counted reference; the
 * cache's last-answer pointers carry none and rely on the references its maps keep.
 */
#include "vuvuvu/objects/FbxObjectFilter.h"

#include <cassert>

#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/objects/FbxClassRegistry.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxPropertyTable.h"
#include "vuvuvu/objects/internal/FbxLinkPoint.h"
#include "vuvuvu/objects/internal/FbxPropertyLinkRecord.h"

namespace vuvuvu {
namespace {

// A function-local static is built on first use, whatever the order of static initialisation, and
// is torn down at process exit if Destroy has not emptied it.
FbxOwned<FbxObjectFilterCache>& CacheSlot() {
    static FbxOwned<FbxObjectFilterCache> cache;
    return cache;
}

// Goes through integers because ordering unrelated pointers with < is unspecified in C++.
int CompareAddresses(const void* a, const void* b) {
    const auto x = reinterpret_cast<uintptr_t>(a);
    const auto y = reinterpret_cast<uintptr_t>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// The property a peer point stands for, read from its owner record; false for a
// point without one.
bool TargetOf(const FbxLinkPoint* peer, FbxFilterTarget& target) {
    const FbxPropertyLinkRecord* record = FbxPropertyLinkRecord::OfPoint(peer);
    if (!record) return false;
    target.table = record->Table();
    target.id = record->Id();
    const FbxObject* owner = record->Table()->GetOwner();
    target.ownerClass = owner ? owner->GetRuntimeClassHandle() : FbxClassHandle();
    return true;
}

// Whether an object whose run-time class is the class or derives from it may be
// alive. An object is counted under the class its allocator makes, and a class
// that shares its parent's allocator has its objects counted up there. Only the
// process-wide registry can be searched: for a class it does not hold, the
// answer stays yes.
bool ClassMayHaveLiveObjects(FbxClassHandle objectClass) {
    const FbxClassRegistry& registry = FbxClassRegistry::Get();
    bool held = false;
    for (int32_t i = 0; i < registry.RecordCount(); ++i) {
        const FbxClassHandle each = registry.RecordAt(i);
        held = held || each == objectClass;
        if (!each.Inherits(objectClass)) continue;
        if (each.InstanceCount() > 0) return true;
        // Climbs while the parent has the same allocator. If C shares B's allocator and B's parent
        // A has its own, B's count is read and A's is not. A live plain B thus also gives yes for
        // C; the answer may be too generous, but not too strict.
        for (FbxClassHandle maker = each.Parent(); maker && maker.Allocator() == each.Allocator();
             maker = maker.Parent()) {
            if (maker.InstanceCount() > 0) return true;
        }
    }
    return !held;
}

}  // namespace

FbxFilterHandle FbxObjectFilter::ForClass(FbxClassHandle objectClass) {
    return FbxObjectFilterCache::Get().ClassFilter(objectClass);
}

FbxFilterHandle FbxObjectFilter::AnyProperty() {
    return FbxObjectFilterCache::Get().PropertyFilter();
}

FbxFilterHandle FbxObjectFilter::Combine(const FbxFilterHandle& first, const FbxFilterHandle& second) {
    return FbxObjectFilterCache::Get().Conjunction(first, second);
}

FbxFilterHandle FbxObjectFilter::ForClasses(FbxClassHandle first, FbxClassHandle second) {
    return FbxObjectFilterCache::Get().ClassConjunction(first, second);
}

// Reached from the inline HeldForClasses when no cache exists yet or the pair is not the last one
// asked. It leaves the pair as the last one, so repeating the question stays inline.
FbxObjectFilter* FbxObjectFilter::HeldForClassesAnew(FbxClassHandle first, FbxClassHandle second) {
    return FbxObjectFilterCache::Get().HeldClassConjunction(first, second);
}

void FbxObjectFilter::ReleaseRef(FbxFilterHandle& handle) {
    handle.Release();
}

FbxLinkFilter* FbxObjectFilter::Face::Retain() {
    mFilter->Retain();
    return this;
}

// The face is a member of the filter, so the last release destroys the face too; nothing may touch
// it afterwards.
void FbxObjectFilter::Face::Release() {
    mFilter->Release();
}

int32_t FbxObjectFilter::Face::KindId() const {
    return mFilter->KindId();
}

bool FbxObjectFilter::Face::Accepts(const FbxLinkPoint* peer) const {
    FbxFilterTarget target;
    // A peer without a record is refused here, so the property filter's acceptance of a missing
    // table does not come into play for connection points.
    if (!TargetOf(peer, target)) return false;
    return mFilter->Test(target);
}

bool FbxObjectFilter::Face::AcceptsTyped(const FbxLinkPoint* peer, int32_t) const {
    return Accepts(peer);
}

bool FbxObjectFilter::Face::MayAcceptAnyExisting() const {
    return mFilter->MayPassAnyExisting();
}

bool FbxObjectFilter::Face::IsSame(const FbxLinkFilter* other) const {
    if (!other || other->KindId() != KindId()) return false;
    // Only our faces carry our kind numbers.
    const auto* face = dynamic_cast<const Face*>(other);
    // Compares content, not addresses, so class filters for one class match even when one was made
    // before the cache was destroyed and the other after.
    return face && face->mFilter->Equals(*mFilter);
}

FbxFilterHandle FbxFilterHandle::Adopt(FbxObjectFilter* filter) {
    FbxFilterHandle handle;
    handle.mFilter = filter;
    return handle;
}

FbxFilterHandle::FbxFilterHandle(const FbxFilterHandle& other) : mFilter(other.mFilter) {
    if (mFilter) mFilter->Retain();
}

FbxFilterHandle::FbxFilterHandle(FbxFilterHandle&& other) noexcept : mFilter(other.mFilter) {
    other.mFilter = nullptr;
}

FbxFilterHandle& FbxFilterHandle::operator=(const FbxFilterHandle& other) {
    if (other.mFilter == mFilter) return *this;
    // Retain first: the old filter may be what keeps the new one alive.
    if (other.mFilter) other.mFilter->Retain();
    FbxObjectFilter* old = mFilter;
    mFilter = other.mFilter;
    if (old) old->Release();
    return *this;
}

// The handle already holds its new filter when the old one is released. If both handles share a
// filter counted twice, one reference is dropped and the one left belongs to this handle.
FbxFilterHandle& FbxFilterHandle::operator=(FbxFilterHandle&& other) noexcept {
    if (this != &other) {
        FbxObjectFilter* old = mFilter;
        mFilter = other.mFilter;
        other.mFilter = nullptr;
        if (old) old->Release();
    }
    return *this;
}

// Cleared before the release, so a second call, such as the destructor's after an explicit one,
// does nothing.
void FbxFilterHandle::Release() {
    FbxObjectFilter* filter = mFilter;
    mFilter = nullptr;
    if (filter) filter->Release();
}

FbxObjectFilter* FbxFilterHandle::Detach() {
    FbxObjectFilter* filter = mFilter;
    mFilter = nullptr;
    return filter;
}

bool FbxClassFilter::Test(const FbxFilterTarget& target) const {
    return target.table && target.id == 0 && target.ownerClass.Inherits(mClass);
}

bool FbxClassFilter::Equals(const FbxObjectFilter& other) const {
    return other.KindId() == KindId() && static_cast<const FbxClassFilter&>(other).mClass == mClass;
}

bool FbxClassFilter::MayPassAnyExisting() const {
    return ClassMayHaveLiveObjects(mClass);
}

bool FbxPropertyFilter::Test(const FbxFilterTarget& target) const {
    return !target.table || target.id != 0;
}

bool FbxPropertyFilter::Equals(const FbxObjectFilter&) const {
    return true;
}

FbxAndFilter::FbxAndFilter(const FbxFilterHandle& first, const FbxFilterHandle& second)
    : mFirst(first), mSecond(second) {
    const auto* wider = dynamic_cast<const FbxClassFilter*>(first.Get());
    const auto* narrower = dynamic_cast<const FbxClassFilter*>(second.Get());
    // With a base class first and a derived class second, one test answers for both. In the
    // reverse order both tests run, with the same result. The raw pointer stays valid because
    // mSecond holds that filter.
    if (wider && narrower && narrower->ObjectClass().Inherits(wider->ObjectClass()))
        mNarrowerClass = narrower;
}

bool FbxAndFilter::Test(const FbxFilterTarget& target) const {
    if (mNarrowerClass) return mNarrowerClass->Test(target);
    return mFirst->Test(target) && mSecond->Test(target);
}

bool FbxAndFilter::Equals(const FbxObjectFilter& other) const {
    if (other.KindId() != KindId()) return false;
    const auto& pair = static_cast<const FbxAndFilter&>(other);
    return mFirst->Equals(*pair.mFirst.Get()) && mSecond->Equals(*pair.mSecond.Get());
}

bool FbxAndFilter::MayPassAnyExisting() const {
    // Yes does not promise a match: each part may have candidates while no single property passes
    // both.
    return mFirst->MayPassAnyExisting() && mSecond->MayPassAnyExisting();
}

int FbxObjectFilterCache::ByAddresses::Compare(const FilterPair& node, const FilterPair& key) {
    // (A, B) and (B, A) are separate keys. Addresses can serve as keys because the cache holds
    // both filters, so neither address is reused while its entry stands.
    const int byFirst = CompareAddresses(node.first, key.first);
    return byFirst != 0 ? byFirst : CompareAddresses(node.second, key.second);
}

FbxObjectFilterCache& FbxObjectFilterCache::Get() {
    FbxOwned<FbxObjectFilterCache>& slot = CacheSlot();
    if (!slot) {
        slot = FbxMakeOwned<FbxObjectFilterCache>();
        sMade = slot.get();
    }
    return *slot;
}

void FbxObjectFilterCache::Destroy() {
    // Runs the destructor, which clears sMade, so the inline path cannot reach the old cache.
    CacheSlot().reset();
}

FbxObjectFilterCache::~FbxObjectFilterCache() {
    // Gone at the end of the process too, not only through Destroy.
    if (sMade == this) sMade = nullptr;
    for (auto& node : mClassFilters) node.value->Release();
    // Gives back the three references Conjunction took for each entry. The property filter needs
    // no line here, as its handle releases it.
    for (auto& node : mConjunctions) {
        node.value->Release();
        const_cast<FbxObjectFilter*>(node.key.first)->Release();
        const_cast<FbxObjectFilter*>(node.key.second)->Release();
    }
}

FbxFilterHandle FbxObjectFilterCache::ClassFilter(FbxClassHandle objectClass) {
    for (const RecentClass& recent : mRecentClasses) {
        // The filter is tested first because an unused slot has a null info, which a null class
        // would otherwise match.
        if (recent.filter && recent.info == objectClass.Info())
            return FbxFilterHandle::Adopt(recent.filter->Retain());
    }
    if (auto* node = mClassFilters.Find(objectClass.Info())) {
        // Slots {B, A} become {C, B} when C is found in the map. A newly made filter enters the
        // slots only when it is asked for again.
        mRecentClasses[1] = mRecentClasses[0];
        mRecentClasses[0] = RecentClass{objectClass.Info(), node->value};
        return FbxFilterHandle::Adopt(node->value->Retain());
    }
    FbxFilterHandle created = FbxFilterHandle::Adopt(FbxNew<FbxClassFilter>(objectClass));
    mClassFilters.Insert(objectClass.Info(), created.Get());
    // The count goes from one to two here; detaching then leaves one reference to the map and one
    // to the caller.
    FbxFilterHandle forCaller = created;
    (void)created.Detach();  // the map's reference
    return forCaller;
}

FbxFilterHandle FbxObjectFilterCache::PropertyFilter() {
    if (mPropertyFilter.IsNull()) mPropertyFilter = FbxFilterHandle::Adopt(FbxNew<FbxPropertyFilter>());
    return mPropertyFilter;
}

FbxFilterHandle FbxObjectFilterCache::Conjunction(const FbxFilterHandle& first,
                                                  const FbxFilterHandle& second) {
    assert(!first.IsNull() && !second.IsNull());
    const FilterPair key{first.Get(), second.Get()};
    if (mLastConjunction && mLastPair.first == key.first && mLastPair.second == key.second)
        return FbxFilterHandle::Adopt(mLastConjunction->Retain());
    if (auto* node = mConjunctions.Find(key)) {
        mLastPair = key;
        mLastConjunction = node->value;
        return FbxFilterHandle::Adopt(node->value->Retain());
    }
    // The new filter's handles retain both parts, and the key retains them again. A class filter
    // first made for this pair thus ends with three references once the temporaries are gone:
    // class map, conjunction and key.
    FbxFilterHandle conjunction = FbxFilterHandle::Adopt(FbxNew<FbxAndFilter>(first, second));
    mConjunctions.Insert(key, conjunction.Get());
    // The cache's references: the value and both filters of its key.
    conjunction->Retain();
    first->Retain();
    second->Retain();
    return conjunction;
}

FbxFilterHandle FbxObjectFilterCache::ClassConjunction(FbxClassHandle first, FbxClassHandle second) {
    // A repeated pair skips the lookups of both class filters and of their conjunction.
    if (mLastClassConjunction && mLastClassPair[0] == first.Info() && mLastClassPair[1] == second.Info())
        return FbxFilterHandle::Adopt(mLastClassConjunction->Retain());
    FbxFilterHandle conjunction = Conjunction(ClassFilter(first), ClassFilter(second));
    mLastClassPair[0] = first.Info();
    mLastClassPair[1] = second.Info();
    // Stored without a reference: the conjunction map holds one until the cache is destroyed.
    mLastClassConjunction = conjunction.Get();
    return conjunction;
}

// A hit changes no count. On a miss the temporary handle drops its reference as the statement
// ends, so a new conjunction falls from two to one.
FbxObjectFilter* FbxObjectFilterCache::HeldClassConjunction(FbxClassHandle first, FbxClassHandle second) {
    if (mLastClassConjunction && mLastClassPair[0] == first.Info() && mLastClassPair[1] == second.Info())
        return mLastClassConjunction;
    // The maps keep the reference the handle gives back.
    return ClassConjunction(first, second).Get();
}

}  // namespace vuvuvu
