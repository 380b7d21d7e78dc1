// The format registry with its built-in table, plug-in registration, and the FBX
// reader's factory with its probe table.

#include "vuvuvu/fileio/FbxFormatRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FbxTestReader.h"
#include "tests/support/FbxMemoryReadStream.h"
#include "vuvuvu/fileio/FbxBuiltInFormats.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu::format_registry_test {

using testing::TestReaderScript;

// Gives each test a manager of its own and the registry that belongs to it. Formats a test
// registers therefore go into that manager's registry and do not shift the ids another test
// expects. Only the manager is destroyed at the end, and mRegistry must not be used after that.
class FbxFormatRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        mManager = FbxObjectManager::Create();
        mRegistry = FbxFormatRegistry::Of(mManager);
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests use
        // mRegistry without checking it again.
        ASSERT_NE(mRegistry, nullptr);
    }
    void TearDown() override { mManager->Destroy(); }

    FbxObjectManager* mManager = nullptr;
    FbxFormatRegistry* mRegistry = nullptr;
};

// An entry's id is its place in the table, so this test pins the ids themselves: inserting or
// moving a built-in format changes the number of each one after it. The other tests rely on these
// numbers, such as 2 for the obj reader, 14 for zip and 15 for the first plug-in.
TEST_F(FbxFormatRegistryTest, TheBuiltInTableListsEveryReaderAndWriterInOrder) {
    const char* const readers[] = {"fbx", "dxf", "obj", "3ds", "dae", "abc", "bvh", "htr",
                                   "trc", "asf", "amc", "c3d", "aoa", "mcd", "zip"};
    // The loop reads through the entry pointers up to id 14 without a null check, so a wrong count
    // has to end the test first.
    ASSERT_EQ(mRegistry->GetReaderCount(), 15);
    for (int32_t id = 0; id < 15; ++id) {
        const FbxReaderEntry* entry = mRegistry->GetReaderEntry(id);
        EXPECT_STREQ(entry->extension, readers[id]);
        // Each built-in reader was registered alone and is thus the first of its own range. The
        // FBX writers below come in ranges of three.
        EXPECT_EQ(entry->firstId, id);
        EXPECT_TRUE(entry->builtIn);
        EXPECT_EQ(mRegistry->IsFbxReader(id), id == 0);
        // Only the FBX reader is built; the others cannot be made.
        EXPECT_EQ(entry->factory != nullptr, id == 0);
    }
    EXPECT_STREQ(mRegistry->GetReaderEntry(0)->description, "FBX (*.fbx)");
    EXPECT_STREQ(mRegistry->GetReaderEntry(14)->description, "(*.zip)");
    EXPECT_EQ(mRegistry->GetNativeReaderId(), 0);

    ASSERT_EQ(mRegistry->GetWriterCount(), 17);
    const char* const fbxWriters[] = {"FBX binary (*.fbx)",    "FBX ascii (*.fbx)",
                                      "FBX encrypted (*.fbx)", "FBX 6.0 binary (*.fbx)",
                                      "FBX 6.0 ascii (*.fbx)", "FBX 6.0 encrypted (*.fbx)"};
    // The six FBX writers are two ranges of three. Ids 0 to 2 have 0 as their first id and ids 3
    // to 5 have 3, so writer 4, the FBX 6.0 ascii one, answers 3.
    for (int32_t id = 0; id < 6; ++id) {
        const FbxWriterEntry* entry = mRegistry->GetWriterEntry(id);
        EXPECT_STREQ(entry->extension, "fbx");
        EXPECT_STREQ(entry->description, fbxWriters[id]);
        EXPECT_EQ(entry->firstId, id < 3 ? 0 : 3);
        EXPECT_TRUE(entry->isFbx);
    }
    EXPECT_STREQ(mRegistry->GetWriterEntry(16)->description, "Superfluo MCD (*.mcd)");
    EXPECT_FALSE(mRegistry->GetWriterEntry(6)->isFbx);
    EXPECT_TRUE(mRegistry->IsFbxWriter(16));
    EXPECT_FALSE(mRegistry->IsFbxWriter(17));
    EXPECT_EQ(mRegistry->GetNativeWriterId(), 0);
    // The FBX writers start at 0, the FBX 7 binary kind.
    EXPECT_EQ(mRegistry->WriterIdForExtension("fbx"), 0);
    // Letter case does not matter in the lookup: "MCD" gives writer 16, the one described with
    // "*.mcd".
    EXPECT_EQ(mRegistry->WriterIdForExtension("MCD"), 16);
}

// A lookup by file name can end in three ways: a known extension sets the id, an unknown or empty
// one sets -1, and a name without a dot leaves the id alone. The importer's own detection turns
// both failures into reader 0.
TEST_F(FbxFormatRegistryTest, ReaderIdsFollowTheTextAfterTheLastDot) {
    struct Case {
        const char* fileName;
        bool found;
        int32_t id;        // as FindReaderByExtension leaves it (it starts at 99)
        int32_t detected;  // what the importer picks
    };
    // Only the text after the last dot counts, so "scene.obj.fbx" gives 0 and "scene.fbx.obj"
    // gives 2.
    const Case cases[] = {
        {"scene.fbx", true, 0, 0},         {"SCENE.FBX", true, 0, 0},
        {"scene.Fbx", true, 0, 0},         {"scene.obj.fbx", true, 0, 0},
        {"scene.fbx.obj", true, 2, 2},     {"motion.C3D", true, 11, 11},
        {"archive.tar", false, -1, 0},     {"no_extension", false, 99, 0},
        {"folder.v2/scene", false, -1, 0},  // the last dot is the folder's
        {"scene.", false, -1, 0},
    };
    FbxImporter* importer = FbxImporter::Create(mManager, "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        // The id starts at 99 again for every case. No reader has that id, so an untouched
        // variable can be told from one that was set to -1.
        int32_t id = 99;
        EXPECT_EQ(mRegistry->FindReaderByExtension(c.fileName, id), c.found);
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(importer->DetectReaderFormat(c.fileName), c.detected);
    }
    int32_t id = 99;
    // A null name behaves like a name without a dot: false, with the id untouched.
    EXPECT_FALSE(mRegistry->FindReaderByExtension(nullptr, id));
    EXPECT_EQ(id, 99);
    EXPECT_EQ(mRegistry->ReaderIdForExtension("ZIP"), 14);
    // This lookup takes the extension without its dot, so ".fbx" matches nothing although "fbx" is
    // reader 0.
    EXPECT_EQ(mRegistry->ReaderIdForExtension(".fbx"), -1);
    EXPECT_EQ(importer->DetectWriterFormat("out.obj"), 7);
    // An unknown extension falls back to writer 0, the native one, just as detection of a reader
    // falls back to reader 0.
    EXPECT_EQ(importer->DetectWriterFormat("out.unknown"), 0);
}

TEST_F(FbxFormatRegistryTest, OnlyIdsOfEntriesWithAFactoryMakeReaders) {
    FbxImporter* importer = FbxImporter::Create(mManager, "");
    // The ids lie on both sides of each limit: -1 and 15 are just outside the table and have no
    // entry, while 1 and 14 have an entry without a factory. None of the four may give a reader.
    for (const int32_t id : {-1, 1, 14, 15}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(mRegistry->CreateReader(*mManager, *importer, id), nullptr);
        EXPECT_FALSE(mRegistry->IsFbxReader(id));
        EXPECT_EQ(mRegistry->GetReaderEntry(id) != nullptr, id >= 0 && id < 15);
    }
}

// A plug-in of two entries; the second is asked whether it is FBX and says so.
const void* DescribeTwoFormats(FbxFormatInfo request, int32_t index) {
    // The function answers with a pointer, so what it hands out is static and outlives the call. A
    // nullptr closes each list.
    static const char* const extensions[] = {"one", "two", nullptr};
    static const char* const descriptions[] = {"One (*.one)", "Two (*.two)", nullptr};
    static const uint8_t yes = 1;
    static const uint8_t other = 2;  // only a byte of 1 marks FBX
    // Entry 0 is given the byte 2 and entry 1 the byte 1, so of the readers registered as 15 and
    // 16 just 16 counts as FBX.
    return testing::AnswerFormatRequest(request, extensions, descriptions, index == 1 ? &yes : &other);
}

// The fill callbacks below capture nothing, so they record their calls in this one shared list. It
// lives as long as the program, which is why a test has to clear it before it counts on its
// content.
std::vector<std::string>& FillCalls() {
    static std::vector<std::string> calls;
    return calls;
}

// With 15 built-in readers the plug-in's two entries get the ids 15 and 16. Both keep 15 as their
// first id, from which an entry can work out its place within its plug-in: 16 - 15 = 1, the
// second.
TEST_F(FbxFormatRegistryTest, PluginsAppendEntriesThatKnowTheirPlaceAndFlag) {
    const FbxFormatRange range =
        mRegistry->RegisterReader(testing::MakeTestReader, DescribeTwoFormats, nullptr);
    EXPECT_EQ(range.firstId, 15);
    EXPECT_EQ(range.count, 2);
    EXPECT_FALSE(mRegistry->IsFbxReader(15));
    EXPECT_TRUE(mRegistry->IsFbxReader(16));
    EXPECT_EQ(mRegistry->GetReaderEntry(16)->firstId, 15);
    EXPECT_FALSE(mRegistry->GetReaderEntry(16)->builtIn);
    EXPECT_STREQ(mRegistry->GetReaderEntry(16)->description, "Two (*.two)");
    EXPECT_EQ(mRegistry->ReaderIdForExtension("TWO"), 16);

    // Without a describing function there is nothing to list, so no entry is added and the range
    // comes back as -1 with a count of 0.
    const FbxFormatRange none = mRegistry->RegisterReader(testing::MakeTestReader, nullptr, nullptr);
    EXPECT_EQ(none.firstId, -1);
    EXPECT_EQ(none.count, 0);

    TestReaderScript script;
    // The script is set before the reader is made and is a local of this test. It is declared
    // ahead of the reader, so it is destroyed after it.
    testing::CurrentTestScript() = &script;
    FbxImporter* importer = FbxImporter::Create(mManager, "");
    const FbxOwned<FbxFileReader> reader = mRegistry->CreateReader(*mManager, *importer, 16);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->GetFormatId(), 16);
    // The addresses are compared, not the contents: the reader has to report into the importer's
    // own status, or its errors would not reach the importer's caller.
    EXPECT_EQ(&reader->GetStatus(), &importer->GetStatus());
}

// A registry knows no format of its own: it starts with what it is handed.
TEST(FbxFormatRegistry, StartsWithTheFormatsItIsHanded) {
    // With no function to fill it the registry stays empty, and its native ids are -1 instead of a
    // 0 that would name an entry.
    const FbxFormatRegistry empty(nullptr);
    EXPECT_EQ(empty.GetReaderCount(), 0);
    EXPECT_EQ(empty.GetWriterCount(), 0);
    EXPECT_EQ(empty.GetNativeReaderId(), -1);
    EXPECT_EQ(empty.GetNativeWriterId(), -1);

    // The function handed to the constructor registers two readers and one writer. What it
    // registers counts as built in, and the same call made afterwards does not, which gives 2 + 1
    // = 3 readers of which the last is not built in.
    FbxFormatRegistry registry([](FbxFormatRegistry& filled) {
        filled.RegisterReader(testing::MakeTestReader, DescribeTwoFormats, nullptr);
        filled.RegisterWriter(nullptr, testing::DescribeTestFormat<true>, nullptr);
    });
    registry.RegisterReader(nullptr, testing::DescribeTestFormat<false>, nullptr);
    ASSERT_EQ(registry.GetReaderCount(), 3);
    EXPECT_STREQ(registry.GetReaderEntry(0)->extension, "one");
    EXPECT_TRUE(registry.GetReaderEntry(0)->builtIn);
    EXPECT_TRUE(registry.GetReaderEntry(1)->builtIn);
    EXPECT_FALSE(registry.GetReaderEntry(2)->builtIn);  // registered after
    EXPECT_EQ(registry.GetNativeReaderId(), 0);
    ASSERT_EQ(registry.GetWriterCount(), 1);
    EXPECT_TRUE(registry.GetWriterEntry(0)->builtIn);
    EXPECT_EQ(registry.GetNativeWriterId(), 0);
}

// The writer is registered first and must still be recorded last, so the order comes from the kind
// and the id and not from the time of registration. The reader with two entries is recorded twice,
// because its fill runs once for each entry.
TEST_F(FbxFormatRegistryTest, OptionsAreFilledByEveryReaderInIdOrderThenEveryWriter) {
    FillCalls().clear();
    mRegistry->RegisterWriter(nullptr, testing::DescribeTestFormat<false>,
                              [](FbxIOSettings&) { FillCalls().push_back("writer"); });
    mRegistry->RegisterReader(nullptr, testing::DescribeTestFormat<false>, [](FbxIOSettings& settings) {
        // The built-in FBX reader has filled its group by now.
        FillCalls().push_back(settings.FindOption("Import|AdvOptGrp|FileFormat|Fbx").IsValid()
                                  ? "reader after fbx"
                                  : "reader first");
    });
    mRegistry->RegisterReader(nullptr, DescribeTwoFormats,
                              [](FbxIOSettings&) { FillCalls().push_back("two"); });
    // Creating the settings object is what runs the fills; nothing here calls them directly.
    FbxIOSettings::Create(mManager, "IOSRoot");
    EXPECT_EQ(FillCalls(), (std::vector<std::string>{"reader after fbx", "two", "two", "writer"}));

    // Objects that are no settings are left alone.
    FillCalls().clear();
    // The fill accepts any object, so it has to find out by itself that this one is no settings
    // object and call nothing.
    FbxObject* plain = FbxObject::Create(mManager, "plain");
    mRegistry->FillReaderIOSettings(*plain);
    EXPECT_TRUE(FillCalls().empty());
}

// The factory's probes: each kind is a test reader of its own script.
class FbxReaderFactoryTest : public FbxFormatRegistryTest {
protected:
    // The reader makers are shared by the whole program, not held by the manager. Each is set to
    // null and the one it replaces is kept, so a test starts with no kind built and TearDown can
    // put the real ones back.
    void SetUp() override {
        FbxFormatRegistryTest::SetUp();
        for (int32_t kind = 0; kind < FbxBuiltInFormats::kReaderKindCount; ++kind) {
            mSaved[kind] = FbxBuiltInFormats::SetReaderMaker(FbxBuiltInFormats::ReaderKind(kind), nullptr);
        }
        // The makers are plain functions with no access to the fixture, so they find their scripts
        // through this static list. It is pointed at the current fixture's scripts before every
        // test, since those of the test before are gone.
        Scripts() = {&mScripts[0], &mScripts[1], &mScripts[2]};
    }
    // Putting the makers back matters for the tests that run later in the same program, which
    // would otherwise get these test readers or none at all.
    void TearDown() override {
        for (int32_t kind = 0; kind < FbxBuiltInFormats::kReaderKindCount; ++kind) {
            FbxBuiltInFormats::SetReaderMaker(FbxBuiltInFormats::ReaderKind(kind), mSaved[kind]);
        }
        FbxFormatRegistryTest::TearDown();
    }

    static std::vector<TestReaderScript*>& Scripts() {
        static std::vector<TestReaderScript*> scripts;
        return scripts;
    }
    // A maker is a plain function pointer and can carry no kind along. The template parameter
    // builds the kind into the function, so there is one function for each script.
    template <int Kind>
    static FbxOwned<FbxFileReader> Make(FbxObjectManager& manager, FbxImporter&, int32_t id,
                                        FbxErrorState& status) {
        return FbxMakeOwned<testing::FbxTestReader>(manager, id, status, *Scripts()[Kind]);
    }
    // Makes one kind available. The index must be 0 to 2, the range of both the local array and
    // the scripts.
    void Install(int32_t kind) {
        constexpr FbxFbxReaderMaker makers[] = {Make<0>, Make<1>, Make<2>};
        FbxBuiltInFormats::SetReaderMaker(FbxBuiltInFormats::ReaderKind(kind), makers[kind]);
    }

    TestReaderScript mScripts[3];
    // SetUp and TearDown index this array up to kReaderKindCount, so it has to grow with that
    // constant.
    FbxFbxReaderMaker mSaved[3] = {};
};

// Each kind has its own range of major versions: among those tried, kind 0 takes -1 and 5, kind 1
// takes 6, and kind 2 takes 7 and 8. Kind 3 does not exist and takes nothing. No major is taken by
// two kinds here, so the order of probing does not decide between them.
TEST_F(FbxReaderFactoryTest, EachKindAcceptsItsOwnMajorVersions) {
    struct Case {
        int32_t kind;
        int32_t major;
        bool accepted;
    };
    const Case cases[] = {{0, -1, true}, {0, 5, true},  {0, 6, false}, {1, 5, false},
                          {1, 6, true},  {1, 7, false}, {2, 6, false}, {2, 7, true},
                          {2, 8, true},  {2, 9, false}, {3, 7, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(FbxBuiltInFormats::IsReaderVersionAccepted(c.kind, c.major), c.accepted)
            << "kind " << c.kind << " major " << c.major;
    }
}

// A reader is probed by making it, opening the file and comparing the version it reports. The
// first kind to pass is then made a second time, and that new reader is the one returned. The test
// follows this by counting how many readers each script has made.
TEST_F(FbxReaderFactoryTest, TheFirstKindThatOpensTheFileAndAcceptsItsVersionIsMadeAfresh) {
    struct Case {
        const char* what;
        bool opens[3];
        int32_t majors[3];
        bool installed[3];
        int32_t winner;  // -1: none
    };
    // Opening alone is not enough. In the third case kind 0 opens the file but refuses major 6,
    // kind 1 would accept it but cannot open, and kind 2 refuses it again, so no reader comes out.
    const Case cases[] = {
        {"an FBX 7 file", {true, true, true}, {7, 7, 7}, {true, true, true}, 2},
        {"an FBX 5 file", {true, true, true}, {5, 5, 5}, {true, true, true}, 0},
        {"FBX 5 reads 6, FBX 6 cannot open", {true, false, true}, {6, 6, 6}, {true, true, true}, -1},
        {"FBX 5 reads 6, FBX 6 opens", {true, true, true}, {6, 6, 6}, {true, true, true}, 1},
        {"kinds not built are skipped", {true, true, true}, {7, 7, 7}, {false, false, true}, 2},
        {"no kind accepts major 9", {true, true, true}, {9, 9, 9}, {true, true, true}, -1},
        {"nothing built", {true, true, true}, {7, 7, 7}, {false, false, false}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int32_t kind = 0; kind < 3; ++kind) {
            // Script and maker are both reset, since counts or makers left by the case before
            // would falsify the numbers below.
            mScripts[kind] = TestReaderScript();
            mScripts[kind].opens = c.opens[kind];
            mScripts[kind].version[0] = c.majors[kind];
            FbxBuiltInFormats::SetReaderMaker(FbxBuiltInFormats::ReaderKind(kind), nullptr);
            if (c.installed[kind]) Install(kind);
        }
        FbxImporter* importer = FbxImporter::Create(mManager, "");
        // The qualified name calls the base class version directly and passes over the importer's
        // own Initialize.
        importer->FbxIOBase::Initialize("probe.fbx", 0, nullptr);  // only the name: the probes are tested
        importer->GetStatus().Clear();
        const FbxOwned<FbxFileReader> reader = mRegistry->CreateReader(*mManager, *importer, 0);
        EXPECT_EQ(reader != nullptr, c.winner >= 0);
        // For the FBX 7 file the counts are 1, 1 and 2: two failed probes, then a probe and the
        // final reader. For the FBX 5 file they are 2, 0 and 0, because kind 0 passes at once and
        // the later kinds are not tried.
        for (int32_t kind = 0; kind < 3; ++kind) {
            // The winner's probe and the fresh reader, nothing after it.
            const int32_t made = !c.installed[kind]                 ? 0
                                 : kind == c.winner                 ? 2
                                 : c.winner >= 0 && kind > c.winner ? 0
                                                                    : 1;
            EXPECT_EQ(mScripts[kind].readersMade, made) << "kind " << kind;
            for (const uint32_t flags : mScripts[kind].openFlags) EXPECT_EQ(flags, eFbxOpenPlain);
        }
        EXPECT_EQ(importer->GetStatus().KeepsHistory(), reader != nullptr);
        FbxObject::Destroy(importer);
    }
}

TEST_F(FbxReaderFactoryTest, StreamsAndBareImportersUseTheirOwnRoads) {
    // With major 7 everywhere only kind 2 can win, and kind 1 is not installed at all. Kind 0 is
    // there to show whether probing took place.
    for (TestReaderScript& script : mScripts) script.version[0] = 7;
    Install(0);
    Install(2);
    FbxImporter* importer = FbxImporter::Create(mManager, "");
    // Neither a name, nor a file object, nor a stream: an FBX 7 reader without probing.
    const FbxOwned<FbxFileReader> bare = mRegistry->CreateReader(*mManager, *importer, 0);
    ASSERT_NE(bare, nullptr);
    // Kind 0 comes first in any probing, so its count of 0 shows that none happened.
    EXPECT_EQ(mScripts[0].readersMade, 0);
    EXPECT_EQ(mScripts[2].readersMade, 1);
    EXPECT_TRUE(mScripts[2].openedNames.empty());

    // A stream is probed through each kind's stream open, then opened by the winner.
    const std::string bytes = "stream bytes";
    testing::FbxMemoryReadStream stream(bytes);
    ASSERT_TRUE(importer->InitializeByStream(&stream, nullptr, 0, nullptr));
    EXPECT_EQ(mScripts[0].readersMade, 1);  // FBX 5 refuses major 7
    // One reader came from the bare importer above; the stream adds a probe and the final reader,
    // which makes 3.
    EXPECT_EQ(mScripts[2].readersMade, 3);
    // Two opens for three readers: the one made for the bare importer was never opened.
    EXPECT_EQ(mScripts[2].openedNames, (std::vector<std::string>{"stream", "stream"}));
    EXPECT_EQ(importer->GetStream(), &stream);
}

}  // namespace vuvuvu::format_registry_test
