#pragma once
// Filters of the property at the other end of a connection: the objects of a
// class (derived classes included), every property that is not an object's root
// property, or the conjunction of two filters. Filters are counted and shared
// through a process-wide cache, so the same question always yields the same
// filter object and a connection point keeps one sub-point per question.

#include <cstdint>

#include "vuvuvu/base/containers/FbxRedBlackMap.h"
#include "vuvuvu/base/memory/FbxRefCounted.h"
#include "vuvuvu/objects/FbxClassHandle.h"
#include "vuvuvu/objects/FbxLinkFilter.h"

namespace vuvuvu {

class FbxFilterHandle;

// The property a filter is asked about: {table, id}, and the class of the
// object that owns the table (null when the table has no owner object).
struct FbxFilterTarget {
    const FbxPropertyTable* table = nullptr;
    int32_t id = -1;
    FbxClassHandle ownerClass;
};

class FbxObjectFilter : public FbxRefCounted<FbxObjectFilter> {
public:
    // The kind numbers a connection point compares before it compares filters.
    enum class Kind : int32_t {
        eAnd = 335544321,
        eClass = 335544323,
        eProperty = 335544325,
    };

    virtual int32_t KindId() const = 0;
    virtual bool Test(const FbxFilterTarget& target) const = 0;
    virtual bool Equals(const FbxObjectFilter& other) const = 0;
    // False only when no property that exists now could pass.
    virtual bool MayPassAnyExisting() const { return true; }
    virtual ~FbxObjectFilter() = default;

    // A new filter has one holder, its creator; the last release destroys it.
    FbxObjectFilter* Retain() {
        AddReference();
        return this;
    }

    // The face a connection point holds; its Retain and Release count on this filter.
    FbxLinkFilter* LinkFace() { return &mFace; }
    const FbxLinkFilter* LinkFace() const { return &mFace; }

    // The shared filters, each returned with one reference for the caller.
    static FbxFilterHandle ForClass(FbxClassHandle objectClass);
    static FbxFilterHandle AnyProperty();
    // A's test, then B's only when A accepts; (B, A) is another filter.
    static FbxFilterHandle Combine(const FbxFilterHandle& first, const FbxFilterHandle& second);
    // Combine(ForClass(first), ForClass(second)).
    static FbxFilterHandle ForClasses(FbxClassHandle first, FbxClassHandle second);
    // The same filter without a reference for the caller: the cache holds it until
    // it is destroyed, so it serves a walk that connects and destroys nothing.
    // Inline for the pair asked last: the walks over a hierarchy ask it for every node.
    static FbxObjectFilter* HeldForClasses(FbxClassHandle first, FbxClassHandle second);
    static void ReleaseRef(FbxFilterHandle& handle);

protected:
    FbxObjectFilter() : FbxRefCounted(1), mFace(this) {}

private:
    static FbxObjectFilter* HeldForClassesAnew(FbxClassHandle first, FbxClassHandle second);
    class Face final : public FbxLinkFilter {
    public:
        explicit Face(FbxObjectFilter* filter) : mFilter(filter) {}
        FbxLinkFilter* Retain() override;
        void Release() override;
        int32_t KindId() const override;
        bool Accepts(const FbxLinkPoint* peer) const override;
        bool AcceptsTyped(const FbxLinkPoint* peer, int32_t type) const override;
        bool MayAcceptAnyExisting() const override;
        bool IsSame(const FbxLinkFilter* other) const override;

        FbxObjectFilter* mFilter;
    };

    Face mFace;
};

// One counted reference to a filter, or null.
class FbxFilterHandle {
public:
    FbxFilterHandle() = default;
    // Takes over a reference the caller holds.
    static FbxFilterHandle Adopt(FbxObjectFilter* filter);
    FbxFilterHandle(const FbxFilterHandle& other);
    FbxFilterHandle(FbxFilterHandle&& other) noexcept;
    FbxFilterHandle& operator=(const FbxFilterHandle& other);
    FbxFilterHandle& operator=(FbxFilterHandle&& other) noexcept;
    ~FbxFilterHandle() { Release(); }

    FbxObjectFilter* Get() const { return mFilter; }
    FbxObjectFilter* operator->() const { return mFilter; }
    bool IsNull() const { return mFilter == nullptr; }
    // Gives the reference back and makes the handle null.
    void Release();
    // Makes the handle null and hands its reference to the caller.
    FbxObjectFilter* Detach();

private:
    FbxObjectFilter* mFilter = nullptr;
};

class FbxClassFilter final : public FbxObjectFilter {
public:
    explicit FbxClassFilter(FbxClassHandle objectClass) : mClass(objectClass) {}
    int32_t KindId() const override { return static_cast<int32_t>(Kind::eClass); }
    // An object (root property, id 0) whose owner is of the class or derives from it.
    bool Test(const FbxFilterTarget& target) const override;
    bool Equals(const FbxObjectFilter& other) const override;
    // False when the class registry tells that no object of the class or of a
    // class derived from it is alive.
    bool MayPassAnyExisting() const override;
    FbxClassHandle ObjectClass() const { return mClass; }

private:
    FbxClassHandle mClass;
};

class FbxPropertyFilter final : public FbxObjectFilter {
public:
    int32_t KindId() const override { return static_cast<int32_t>(Kind::eProperty); }
    // Every property except an object's root property.
    bool Test(const FbxFilterTarget& target) const override;
    bool Equals(const FbxObjectFilter& other) const override;
};

class FbxAndFilter final : public FbxObjectFilter {
public:
    FbxAndFilter(const FbxFilterHandle& first, const FbxFilterHandle& second);
    int32_t KindId() const override { return static_cast<int32_t>(Kind::eAnd); }
    bool Test(const FbxFilterTarget& target) const override;
    bool Equals(const FbxObjectFilter& other) const override;
    bool MayPassAnyExisting() const override;

private:
    FbxFilterHandle mFirst;
    FbxFilterHandle mSecond;
    // The second filter when both are class filters and its class derives from
    // the first's: whatever it passes the first passes too, so it answers alone
    // (objects and nodes, the walks over a hierarchy, ask this for every link).
    const FbxClassFilter* mNarrowerClass = nullptr;
};

// The process-wide cache; it holds one reference to every filter in it, the
// parts of a conjunction that key it included.
class FbxObjectFilterCache {
public:
    // Made on first use.
    static FbxObjectFilterCache& Get();
    // Releases what the cache holds and forgets it; the next Get makes a new
    // one. Filters still held elsewhere live on.
    static void Destroy();

    FbxObjectFilterCache() = default;
    ~FbxObjectFilterCache();
    FbxObjectFilterCache(const FbxObjectFilterCache&) = delete;
    FbxObjectFilterCache& operator=(const FbxObjectFilterCache&) = delete;

    FbxFilterHandle ClassFilter(FbxClassHandle objectClass);
    FbxFilterHandle PropertyFilter();
    FbxFilterHandle Conjunction(const FbxFilterHandle& first, const FbxFilterHandle& second);
    FbxFilterHandle ClassConjunction(FbxClassHandle first, FbxClassHandle second);
    // As ClassConjunction, held by the cache only.
    FbxObjectFilter* HeldClassConjunction(FbxClassHandle first, FbxClassHandle second);
    // The cache Get made, until Destroy; null before.
    static FbxObjectFilterCache* Made() { return sMade; }
    // HeldClassConjunction when the pair is the last one asked, else null.
    FbxObjectFilter* LastHeldClassConjunction(FbxClassHandle first, FbxClassHandle second) const {
        return mLastClassPair[0] == first.Info() && mLastClassPair[1] == second.Info() ? mLastClassConjunction
                                                                                       : nullptr;
    }

private:
    static inline FbxObjectFilterCache* sMade = nullptr;
    struct FilterPair {
        const FbxObjectFilter* first;
        const FbxObjectFilter* second;
    };
    struct ByAddresses {
        static int Compare(const FilterPair& node, const FilterPair& key);
    };

    FbxRedBlackMap<const FbxClassInfo*, FbxObjectFilter*> mClassFilters;
    FbxFilterHandle mPropertyFilter;
    // Each key's two filters are held by the cache as well as by the value.
    FbxRedBlackMap<FilterPair, FbxObjectFilter*, ByAddresses> mConjunctions;
    // The last answers, held through the maps: the walks over a hierarchy ask the
    // same few (objects, nodes, both) for every node.
    struct RecentClass {
        const FbxClassInfo* info = nullptr;
        FbxObjectFilter* filter = nullptr;
    };
    RecentClass mRecentClasses[2];
    FilterPair mLastPair{nullptr, nullptr};
    FbxObjectFilter* mLastConjunction = nullptr;
    // The last conjunction of two classes (a node's children and parents are
    // asked with objects and nodes), held through the maps.
    const FbxClassInfo* mLastClassPair[2] = {nullptr, nullptr};
    FbxObjectFilter* mLastClassConjunction = nullptr;
};

inline FbxObjectFilter* FbxObjectFilter::HeldForClasses(FbxClassHandle first, FbxClassHandle second) {
    if (const FbxObjectFilterCache* cache = FbxObjectFilterCache::Made()) {
        if (FbxObjectFilter* held = cache->LastHeldClassConjunction(first, second)) return held;
    }
    return HeldForClassesAnew(first, second);
}

}  // namespace vuvuvu
