// Class-filtered sources of a long list: a question about a class of which no
// object is alive is answered without a walk, and the answer must stay the one a
// walk gives while objects of the class, of a derived class or of a run-time class
// come and go.

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/FbxTestClasses.h"
#include "vuvuvu/objects/FbxCollection.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu {
namespace {

template <int Tag>
class Kind : public FbxObject {
public:
    static FbxClassHandle ClassId;
    using FbxObject::FbxObject;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<Kind>(manager, name, source);
    }
    FbxClassHandle GetClassHandle() const override { return ClassId; }
};
template <int Tag>
FbxClassHandle Kind<Tag>::ClassId;

using Filler = Kind<0>;
using Wanted = Kind<1>;
using WantedChild = Kind<2>;  // derives from Wanted
using Maker = Kind<3>;        // lends its allocator to run-time classes

const FbxClassRow kLiveClassRows[] = {
    {kOwn, &Filler::ClassId, "TestLiveFiller", &FbxObject::ClassId, Filler::Allocate, nullptr, nullptr,
     nullptr},
    {kOwn, &Wanted::ClassId, "TestLiveWanted", &FbxObject::ClassId, Wanted::Allocate, nullptr, nullptr,
     nullptr},
    {kOwn, &WantedChild::ClassId, "TestLiveWantedChild", &Wanted::ClassId, WantedChild::Allocate, nullptr,
     nullptr, nullptr},
    {kOwn, &Maker::ClassId, "TestLiveMaker", &FbxObject::ClassId, Maker::Allocate, nullptr, nullptr, nullptr},
};
const FbxClassRowSet kLiveClassSet = {"objects-live-class-test", kLiveClassRows, {}};
const FbxTestClassRegistrar kLiveClassRegistrar(kLiveClassSet);

// More members than the list length from which the filter is asked first.
constexpr int32_t kFillers = 5000;

class FbxObjectFilterLiveClassTest : public ::testing::Test {
protected:
    void SetUp() override {
        mManager = FbxObjectManager::Create();
        mHub = FbxCollection::Create(mManager, "hub");
        for (int32_t i = 0; i < kFillers; ++i) Make(Filler::ClassId, "filler");
    }
    void TearDown() override { mManager->Destroy(); }

    FbxObject* Make(FbxClassHandle objectClass, const char* name) {
        FbxObject* object = mManager->CreateObjectOfClass(objectClass, name);
        mHub->AttachSourceObject(object);
        return object;
    }

    // The hub's sources of the class, in list order.
    std::vector<FbxObject*> SourcesOf(FbxClassHandle objectClass) const {
        const FbxFilterHandle filter = FbxObjectFilter::ForClass(objectClass);
        std::vector<FbxObject*> found;
        const int32_t count = mHub->RootProperty().GetSourceObjectCount(filter);
        for (int32_t i = 0; i < count; ++i) found.push_back(mHub->RootProperty().GetSourceObject(filter, i));
        return found;
    }

    FbxObjectManager* mManager = nullptr;
    FbxCollection* mHub = nullptr;
};

TEST_F(FbxObjectFilterLiveClassTest, AnAnswerAskedBeforeAnyObjectFollowsTheObjectsThatCome) {
    ASSERT_EQ(Wanted::ClassId.InstanceCount(), 0);
    EXPECT_TRUE(SourcesOf(Wanted::ClassId).empty());

    FbxObject* wanted = Make(Wanted::ClassId, "wanted");
    FbxObject* child = Make(WantedChild::ClassId, "child");
    EXPECT_EQ(SourcesOf(Wanted::ClassId), (std::vector<FbxObject*>{wanted, child}));
    EXPECT_EQ(SourcesOf(WantedChild::ClassId), (std::vector<FbxObject*>{child}));

    FbxObject::Destroy(wanted);
    EXPECT_EQ(SourcesOf(Wanted::ClassId), (std::vector<FbxObject*>{child}));
    EXPECT_EQ(static_cast<int32_t>(SourcesOf(Filler::ClassId).size()), kFillers);
}

TEST_F(FbxObjectFilterLiveClassTest, ObjectsOfDerivedAndRunTimeClassesAreSeenOnTheFirstQuestion) {
    // A run-time class makes its objects with its parent's allocator, so they are
    // counted under the parent.
    const FbxClassHandle runTime =
        mManager->AddClassRecord("TestLiveRunTimeKind", Maker::ClassId, Maker::Allocate, nullptr, nullptr);
    ASSERT_TRUE(runTime);
    FbxObject* made = Make(runTime, "made");
    ASSERT_EQ(made->GetRuntimeClassHandle(), runTime);
    FbxObject* child = Make(WantedChild::ClassId, "child");

    EXPECT_EQ(SourcesOf(runTime), (std::vector<FbxObject*>{made}));
    EXPECT_EQ(SourcesOf(Maker::ClassId), (std::vector<FbxObject*>{made}));
    EXPECT_EQ(SourcesOf(Wanted::ClassId), (std::vector<FbxObject*>{child}));
}

TEST_F(FbxObjectFilterLiveClassTest, ObjectsThatLivedAndWentLeaveNothingBehind) {
    FbxObject::Destroy(Make(Wanted::ClassId, "gone"));
    EXPECT_TRUE(SourcesOf(Wanted::ClassId).empty());
    FbxObject* later = Make(Wanted::ClassId, "later");
    EXPECT_EQ(SourcesOf(Wanted::ClassId), (std::vector<FbxObject*>{later}));
}

}  // namespace
}  // namespace vuvuvu
