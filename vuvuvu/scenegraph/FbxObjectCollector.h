#pragma once
// Walks a node hierarchy depth first and keeps the nodes a test accepts. The
// concrete collector finds what repeats: nodes whose names were met before (the
// reader lists them), and, when asked, the materials, textures and videos of each
// node's geometry met before or present in a reference scene. Every list borrows
// its objects.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/containers/FbxRedBlackMap.h"

namespace vuvuvu {

class FbxNode;
class FbxObject;
class FbxScene;

class FbxObjectCollectorBase {
public:
    FbxObjectCollectorBase() = default;
    FbxObjectCollectorBase(const FbxObjectCollectorBase&) = delete;
    FbxObjectCollectorBase& operator=(const FbxObjectCollectorBase&) = delete;
    virtual ~FbxObjectCollectorBase() = default;

    // Frees the lists.
    virtual void Reset() = 0;
    // Appends the object to the result when Collect accepts it, then does the
    // same for its child nodes, each before the next, depth first.
    virtual void Walk(FbxObject* object);
    virtual bool Collect(FbxObject* object) = 0;

    const FbxDynArray<FbxObject*>& Result() const { return mResult; }

protected:
    FbxObject* mRoot = nullptr;  // of the current walk
    FbxDynArray<FbxObject*> mResult;
};

class FbxObjectCollector : public FbxObjectCollectorBase {
public:
    // The options SetFlag sets, by index.
    enum class Check : int32_t {
        eNodes = 0,
        eMaterials = 1,
        eTextures = 2,
        eVideos = 3,
    };

    // The reference scene may be null; only the node check is on.
    explicit FbxObjectCollector(const FbxScene* referenceScene = nullptr);

    // An index outside 0 to 3 changes nothing.
    void SetFlag(int32_t index, bool value);
    // Walks the root and answers the result list.
    const FbxDynArray<FbxObject*>& Run(FbxObject* root);

    void Reset() override;
    // Runs all four checks on the node and accepts it when any matched.
    bool Collect(FbxObject* object) override;

    // What each check met, and what it found repeated; the reader reads the
    // matched nodes.
    const FbxDynArray<FbxObject*>& Seen(Check check) const { return mLists[Index(check)].seen; }
    const FbxDynArray<FbxObject*>& Matched(Check check) const { return mLists[Index(check)].matched; }
    const FbxDynArray<FbxObject*>& MatchedNodes() const { return Matched(Check::eNodes); }

private:
    static constexpr int32_t kCheckCount = 4;
    static int32_t Index(Check check) { return static_cast<int32_t>(check); }

    // The seen list with indexes of its names and objects, so a scene of many
    // nodes is checked in n log n.
    struct Lists {
        FbxDynArray<FbxObject*> seen;
        FbxDynArray<FbxObject*> matched;
        FbxRedBlackMap<FbxCharString, FbxNoValue> seenNames;
        FbxRedBlackMap<const FbxObject*, FbxNoValue> seenObjects;
    };

    bool CheckCandidate(Check check, FbxObject* candidate);
    bool InReferenceScene(Check check, const char* name) const;
    bool CheckMaterials(FbxNode& node, FbxObject& geometry);
    bool CheckLayerItems(Check check, FbxObject& geometry);

    bool mChecks[kCheckCount] = {true, false, false, false};
    Lists mLists[kCheckCount];
    const FbxScene* mReferenceScene;
};

}  // namespace vuvuvu
