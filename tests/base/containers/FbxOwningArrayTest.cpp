/*
 * Tests an array that owns the objects it lists by watching when those objects end. Each Noted
 * writes to a shared log from its destructor, Make wraps one in an owner, and Ids reads the
 * present order, so a test can tell an object that was handed over from one that was destroyed.
 * Objects hold the log by reference, so each test declares it before the array and it outlives
 * them.
 */
#include "vuvuvu/base/containers/FbxOwningArray.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "vuvuvu/base/memory/FbxMemory.h"

namespace vuvuvu {
namespace owning_array_test {

// An object that notes its end in a shared log, and may look at the array that
// lists it while it goes.
struct Noted {
    Noted(std::vector<int>& log, int id, const FbxOwningArray<Noted>* lister = nullptr)
        : log(log), id(id), lister(lister) {}
    // With a lister the log gets the negated count: 0 means the list was already empty, -2 that
    // two objects were still listed.
    ~Noted() { log.push_back(lister ? -lister->Count() : id); }

    std::vector<int>& log;
    int id;
    const FbxOwningArray<Noted>* lister;
};

FbxOwningArray<Noted>::Owned Make(std::vector<int>& log, int id) {
    return FbxOwningArray<Noted>::Owned(FbxNew<Noted>(log, id));
}

std::vector<int> Ids(const FbxOwningArray<Noted>& array) {
    std::vector<int> ids;
    for (const Noted* item : array) ids.push_back(item->id);
    return ids;
}

// Acts as exhausted memory for growth only: creating an object still succeeds, so the failure
// falls on the array.
void* RefusingRealloc(void*, size_t) {
    return nullptr;
}

TEST(FbxOwningArrayTest, EndsWhatItStillListsInOrder) {
    std::vector<int> log;
    {
        FbxOwningArray<Noted> array;
        for (int id = 1; id <= 3; ++id) EXPECT_EQ(array.Append(Make(log, id)), id - 1);
        // Starting from {1, 2, 3}, 4 goes in ahead of the item at index 1, giving {1, 4, 2, 3}.
        EXPECT_EQ(array.InsertAt(1, Make(log, 4)), 1);
        EXPECT_EQ(array.InsertAt(99, Make(log, 5)), 4);  // past the end appends
        EXPECT_EQ(Ids(array), (std::vector<int>{1, 4, 2, 3, 5}));
        EXPECT_TRUE(log.empty());
    }
    EXPECT_EQ(log, (std::vector<int>{1, 4, 2, 3, 5}));
}

TEST(FbxOwningArrayTest, TakingHandsOverAndDestroyingEnds) {
    std::vector<int> log;
    FbxOwningArray<Noted> array;
    for (int id = 1; id <= 3; ++id) array.Append(Make(log, id));

    FbxOwningArray<Noted>::Owned taken = array.TakeAt(1);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->id, 2);
    EXPECT_TRUE(log.empty());
    // Taking 2 left {1, 3}, so index 0 now ends object 1 and 3 stays.
    EXPECT_TRUE(array.DestroyAt(0));
    EXPECT_EQ(log, (std::vector<int>{1}));
    EXPECT_EQ(Ids(array), (std::vector<int>{3}));

    // Indexes outside the array change nothing.
    for (int32_t index : {-1, 1, 7}) {
        EXPECT_EQ(array.TakeAt(index), nullptr) << index;
        EXPECT_FALSE(array.DestroyAt(index)) << index;
    }
    EXPECT_EQ(array.Count(), 1);
    EXPECT_EQ(log, (std::vector<int>{1}));
}

TEST(FbxOwningArrayTest, AnObjectItCannotListEnds) {
    std::vector<int> log;
    FbxOwningArray<Noted> array;
    // The call takes ownership even when it refuses the index, so the object ends instead of
    // leaking.
    EXPECT_EQ(array.InsertAt(-1, Make(log, 1)), -1);
    EXPECT_EQ(log, (std::vector<int>{1}));

    array.Append(Make(log, 2));  // capacity 1: the next append must grow
    // Starts as a copy of the current handlers, so everything but realloc keeps working.
    FbxMemoryHandlers refusing = FbxGetMemoryHandlers();
    refusing.realloc = &RefusingRealloc;
    const FbxMemoryHandlers previous = FbxGetMemoryHandlers();
    FbxSetMemoryHandlers(refusing);
    // EXPECT_THROW catches the exception, so the line that restores the handlers is reached; a
    // refusing realloc left in place would break later growth.
    EXPECT_THROW(array.Append(Make(log, 3)), std::bad_alloc);
    FbxSetMemoryHandlers(previous);
    EXPECT_EQ(Ids(array), (std::vector<int>{2}));
    EXPECT_EQ(log, (std::vector<int>{1, 3}));

    // Room made ahead cannot fail afterwards.
    array.ReserveOneMore();
    FbxSetMemoryHandlers(refusing);
    EXPECT_NO_THROW(array.Append(Make(log, 4)));
    FbxSetMemoryHandlers(previous);
    EXPECT_EQ(Ids(array), (std::vector<int>{2, 4}));
}

TEST(FbxOwningArrayTest, ObjectsFindTheirListEmptyWhileTheyGo) {
    std::vector<int> log;
    FbxOwningArray<Noted> array;
    for (int id = 1; id <= 2; ++id)
        array.Append(FbxOwningArray<Noted>::Owned(FbxNew<Noted>(log, id, &array)));
    // Had the objects ended while still listed, the log would hold negative counts instead of
    // zeros.
    array.Clear();
    EXPECT_EQ(log, (std::vector<int>{0, 0}));  // each saw a count of 0, no dangling neighbour
    EXPECT_TRUE(array.IsEmpty());
}

TEST(FbxOwningArrayTest, MovingCarriesOwnershipAndReleasingAllHandsItOver) {
    std::vector<int> log;
    FbxOwningArray<Noted> first;
    first.Append(Make(log, 1));
    FbxOwningArray<Noted> second(std::move(first));
    EXPECT_TRUE(first.IsEmpty());
    EXPECT_EQ(Ids(second), (std::vector<int>{1}));

    FbxOwningArray<Noted> third;
    third.Append(Make(log, 2));
    third = std::move(second);  // the object third held ends
    EXPECT_EQ(log, (std::vector<int>{2}));
    EXPECT_EQ(Ids(third), (std::vector<int>{1}));

    // The plain array does not end its items, so from here the test itself must delete the object.
    FbxDynArray<Noted*> plain = third.ReleaseAll();
    EXPECT_TRUE(third.IsEmpty());
    ASSERT_EQ(plain.Count(), 1);
    EXPECT_EQ(log, (std::vector<int>{2}));
    FbxDelete(plain[0]);
    EXPECT_EQ(log, (std::vector<int>{2, 1}));
}

TEST(FbxOwningArrayTest, BlocksGoThroughTheFreeDeleter) {
    // AddressSanitizer reports a block that is not freed, or freed the wrong way.
    FbxOwningArray<char, FbxFreeDeleter> texts;
    for (const char* text : {"a", "bb", "ccc"}) texts.Append(FbxOwnedBlock<char>(FbxStrDup(text)));
    EXPECT_EQ(std::string(texts[2]), "ccc");
    // Shrinking may move the list of pointers, but the texts they point to must survive it.
    texts.ShrinkToFit();
    EXPECT_TRUE(texts.DestroyAt(0));
    EXPECT_EQ(std::string(texts[0]), "bb");
}

}  // namespace owning_array_test
}  // namespace vuvuvu
