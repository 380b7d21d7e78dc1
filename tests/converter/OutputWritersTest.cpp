// The model and animation writers on contexts laid out by hand: exact bytes from
// the tests' own encoder, the summaries, the skip cases, and failed writes that
// must leave no partial file behind.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "converter/AnimationFileWriter.h"
#include "converter/ConversionRecords.h"
#include "converter/ModelFileWriter.h"
#include "converter/OutputFile.h"
#include "tests/base/files/FbxTempFolder.h"
#include "tests/converter/ExtractionTestSupport.h"

namespace tarvik::extraction_test {
namespace {

// The names in a folder, whatever they are (a new file left behind shows here).
std::set<std::string> NamesInOutputFolder(const std::filesystem::path& folder) {
    // The iterator does not descend, so a subfolder shows as one name and its contents stay out.
    // Using a set makes the result independent of the order in which the file system returns
    // entries.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename());
    return names;
}

// Two meshes sharing one material, a vertex with influences and two bones.
ConversionContext TwoMeshModel() {
    ConversionContext context;
    ModelVertex plain;
    plain.position[0] = 1.5f;
    plain.uv[1] = 1.0f;
    ModelVertex skinned = plain;
    skinned.position[1] = -2.0f;
    skinned.boneIndex[0] = 1;
    skinned.boneWeight[0] = 1.0f;
    // Set to a value other than zero although the expected bytes in WritesEveryFieldInOrder have
    // no place for it: this field stays in memory and is not part of the file.
    skinned.vertexIndex = 1;
    context.vertices = {plain, skinned};
    context.indices = {0, 1, 0, 1, 0, 1};
    // Both meshes name the material "stone" but different textures. The material table holds one
    // entry for that name, so the summary counts one material while each mesh still lists its own
    // texture.
    context.meshes = {{"stone", "stone.dds", 1}, {"stone", "Texture1.dds", 1}};
    context.materials.InsertAbsent("stone", "stone.dds");
    BoneEntry root{"root", -1, {}};
    BoneEntry arm{"arm", 0, {}};
    // The arm's matrix runs 0, 0.5, 1 up to 7.5, values a float holds exactly, while the root's
    // stays zero. Swapped bones or reordered elements would therefore change the bytes.
    for (int i = 0; i < 16; ++i) arm.matrix[size_t(i)] = float(i) * 0.5f;
    context.bones = {root, arm};
    // The counts are set by hand and must be kept in step with the vectors above: six indices make
    // two triangles, one for each mesh. A changed mesh or vertex needs its count changed here and
    // in the expected bytes and summary of the tests that use this model.
    context.meshCount = 2;
    context.vertexCount = 2;
    context.polygonCount = 2;
    context.skeletonCount = 2;
    return context;
}

// The expected bytes are built field by field with the tests' own encoder, so a change of field
// order, width or count in the writer shows as a difference instead of being mirrored by shared
// code.
TEST(ModelFileWriter, WritesEveryFieldInOrder) {
    const vuvuvu::testing_support::TempFolder outputs;
    const ConversionContext context = TwoMeshModel();
    ByteEncoder expected;
    // Three counts open the file. The vertices follow with no count of their own, unlike the
    // indices, meshes and bones, which each have one directly in front.
    expected.Int32(2).Int32(2).Int32(2);
    for (const ModelVertex& v : context.vertices) {
        for (float f : v.position) expected.Float(f);
        for (float f : v.uv) expected.Float(f);
        for (float f : v.normal) expected.Float(f);
        for (int32_t b : v.boneIndex) expected.Int32(b);
        for (float w : v.boneWeight) expected.Float(w);
    }
    expected.Int32(6);
    for (int32_t i : {0, 1, 0, 1, 0, 1}) expected.Int32(i);
    // A mesh is its material name, its texture and its polygon count, here one triangle each.
    expected.Int32(2).Text("stone").Text("stone.dds").Int32(1).Text("stone").Text("Texture1.dds").Int32(1);
    // A bone is its name, the index of its parent and sixteen floats. The root has no parent and
    // carries -1; the arm carries 0, the root's place in this list.
    expected.Int32(2).Text("root").Int32(-1);
    for (int i = 0; i < 16; ++i) expected.Float(0.0f);
    expected.Text("arm").Int32(0);
    for (int i = 0; i < 16; ++i) expected.Float(float(i) * 0.5f);

    const std::string path = outputs.File("scene.fbx.bin");
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(WriteModelFileInPlace(context, path));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Start Convert " + path + "\nOutput Textfile.\n");
    EXPECT_EQ(ReadFileBytes(path), expected.Bytes());
    // The summary lies beside the model under the same name with ".txt" added. It is compared
    // whole, so the order of its lines counts as well.
    EXPECT_EQ(ReadFileText(path + ".txt"),
              "VertexCount:2\nPolygonCount:2\nMeshCount:2\nMaterialCount:1\nMaterial[stone]:stone.dds\n"
              "Mesh[stone]:stone.dds\nMesh[stone]:Texture1.dds\nBone:root\nBone:arm\n");
}

TEST(ModelFileWriter, SummaryNamesStopAtNulAndHaveNoLengthLimit) {
    ConversionContext context = TwoMeshModel();
    const std::string longName(2000, 'n');
    // The length is passed explicitly because a string built from the bare literal would already
    // end at the NUL, and the test would then not reach the writer's own handling of it.
    context.bones[0].name = std::string("ro\0ot", 5);
    context.bones[1].name = longName;
    const std::string text = ModelSummaryText(context);
    // The line breaks around the names make this a match of whole lines: text after the NUL, or a
    // long name cut short of its 2000 characters, would break it.
    EXPECT_NE(text.find("\nBone:ro\nBone:" + longName + "\n"), std::string::npos);
}

TEST(ModelFileWriter, NoMeshWritesNothingAndSucceeds) {
    const vuvuvu::testing_support::TempFolder outputs;
    // A context left at its defaults has no mesh. That counts as success with a message, so a file
    // without a model does not fail a conversion.
    ConversionContext context;
    const std::string path = outputs.File("empty.bin");
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(WriteModelFileInPlace(context, path));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Not 3DModel File. Skip Convert\n");
    EXPECT_FALSE(FileExists(path));
    EXPECT_FALSE(FileExists(path + ".txt"));
}

// A missing folder on the way, or a folder of the output's name: refused before
// "Start Convert", the folder left as it is.
TEST(ModelFileWriter, FileThatCannotBeCreatedFails) {
    const vuvuvu::testing_support::TempFolder outputs;
    const std::string folder = outputs.File("scene.bin");
    std::filesystem::create_directory(folder);
    // The first path fails for want of its parent folder, the second because a folder already
    // holds the name. Both must report the system's reason and print no start line.
    for (const auto& [path, reason] :
         {std::pair{outputs.File("missing-folder/scene.bin"), "No such file or directory"},
          std::pair{folder, "Is a directory"}}) {
        SCOPED_TRACE(path);
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(WriteModelFileInPlace(TwoMeshModel(), path));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Failed Convert " + path + ": " + reason + "\n");
    }
    // Still empty after the refusal, so the writer did not put a file inside the folder that has
    // the output's name.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// 30 frames of two bones, each frame's matrix numbered by bone and frame.
ConversionContext ThirtyFrames() {
    ConversionContext context;
    context.frameCount = 30;
    for (int b = 0; b < 2; ++b) {
        BoneTrack track;
        for (int f = 0; f < 30; ++f) {
            Matrix4f m{};
            // Each float is unique and exact: bone 0 ends at 29 * 16 + 15 = 479 and bone 1 starts
            // at 1000. A frame or track written out of place cannot pass for another.
            for (int i = 0; i < 16; ++i) m[size_t(i)] = float(b * 1000 + f * 16 + i);
            track.frames.push_back(m);
        }
        context.tracks.push_back(track);
    }
    return context;
}

TEST(AnimationFileWriter, WritesFramesTrackByTrack) {
    const vuvuvu::testing_support::TempFolder outputs;
    const ConversionContext context = ThirtyFrames();
    ByteEncoder expected;
    // The frame count and the track count open the file, and each track then repeats its own
    // number of frames before its matrices.
    expected.Int32(30).Int32(2);
    for (int b = 0; b < 2; ++b) {
        expected.Int32(30);
        for (int f = 0; f < 30; ++f)
            for (int i = 0; i < 16; ++i) expected.Float(float(b * 1000 + f * 16 + i));
    }
    // Checks the encoder's layout against a sum done by hand: 8 bytes of header, then two tracks
    // of 4 + 30 * 16 * 4 = 1924 bytes, together 3856.
    ASSERT_EQ(expected.Bytes().size(), 3856u);
    const std::string path = outputs.File("scene.fbx.anm");
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(WriteAnimationFileInPlace(context, path));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Start Convert " + path + "\nOutput Textfile.\n");
    EXPECT_EQ(ReadFileBytes(path), expected.Bytes());
    EXPECT_EQ(ReadFileText(path + ".txt"), "NumFrame:30\nNumBone:2\n");
}

TEST(AnimationFileWriter, FramesWithoutTracksAndNoFrames) {
    const vuvuvu::testing_support::TempFolder outputs;
    ConversionContext context;
    // Frames alone make an animation: with no track the file is still written and is just the two
    // counts, eight bytes.
    context.frameCount = 12;
    const std::string path = outputs.File("stack-only.anm");
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(WriteAnimationFileInPlace(context, path));
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(ReadFileBytes(path), ByteEncoder().Int32(12).Int32(0).Bytes());
    EXPECT_EQ(ReadFileText(path + ".txt"), "NumFrame:12\nNumBone:0\n");

    // The frame count alone decides the skip. With zero frames the writer succeeds, says so and
    // creates nothing under the new name.
    context.frameCount = 0;
    const std::string skipped = outputs.File("no-frames.anm");
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(WriteAnimationFileInPlace(context, skipped));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Not Animation File. Skip Convert\n");
    EXPECT_FALSE(FileExists(skipped));
}

// Runs a writer in a child process whose files may not grow past limitBytes;
// true when the writer succeeded. Its console lines come back through a pipe,
// which the size limit does not touch.
template <typename Writer>
bool WriteUnderSizeLimit(Writer writer, rlim_t limitBytes, std::string& console) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return false;
    // Text still buffered in stdout would be copied into the child by fork and flushed a second
    // time, into the pipe, where it would spoil the console text compared later.
    std::fflush(stdout);
    // The limit is set in a child because it holds for the whole process, and a lowered hard limit
    // cannot be raised again without privilege. In the test process it would hit the later tests
    // too.
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        dup2(pipeEnds[1], STDOUT_FILENO);
        // Past the limit a write fails with EFBIG instead of stopping the process.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{limitBytes, limitBytes};
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool written = writer();
        // _exit does not flush stdio, so without this the writer's last lines would be lost.
        std::fflush(stdout);
        // Leaves without exit handlers or destructors, so the copies of the test framework's state
        // and of the temporary folder are not torn down by the child; the parent still needs the
        // folder for its checks.
        _exit(written ? 0 : 1);
    }
    // The parent's copy of the write end has to go, or the read below would wait forever for an
    // end of file after the child is done.
    close(pipeEnds[1]);
    console.clear();
    char buffer[256];
    // The pipe is drained before waitpid. In the other order a child with more output than the
    // pipe holds would block on its write while the parent waits for it to end.
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        console.append(buffer, size_t(got));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal also makes this function return false, which the callers expect
    // of a failed write. This check keeps a crash from passing as one.
    EXPECT_TRUE(WIFEXITED(status));
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(OutputWriters, FailedWritesReportAndLeaveNoPartialFile) {
    const vuvuvu::testing_support::TempFolder outputs;
    const ConversionContext model = TwoMeshModel();
    const ConversionContext animation = ThirtyFrames();
    std::string console;

    const std::string modelPath = outputs.File("small.bin");
    // The two bone matrices alone take 128 bytes, so a limit of 100 stops the model file itself,
    // before the summary is begun; the console shows no "Output Textfile." line.
    EXPECT_FALSE(WriteUnderSizeLimit([&] { return WriteModelFileInPlace(model, modelPath); }, 100, console));
    EXPECT_EQ(console, "Start Convert " + modelPath + "\nFailed Convert " + modelPath + ": File too large\n");
    EXPECT_FALSE(FileExists(modelPath));
    EXPECT_FALSE(FileExists(modelPath + ".txt"));

    const std::string animationPath = outputs.File("small.anm");
    // The animation takes 3856 bytes, well past the limit of 1000.
    EXPECT_FALSE(WriteUnderSizeLimit([&] { return WriteAnimationFileInPlace(animation, animationPath); },
                                     1000, console));
    EXPECT_EQ(console,
              "Start Convert " + animationPath + "\nFailed Convert " + animationPath + ": File too large\n");
    EXPECT_FALSE(FileExists(animationPath));

    // The model file fits, its summary does not (materials are listed there only):
    // the earlier pair stays as it was.
    ConversionContext listed = model;
    listed.materials.InsertAbsent(std::string(1000, 'm'), "unused.dds");
    const std::string keptPath = outputs.File("kept.bin");
    ::testing::internal::CaptureStdout();
    // Written without a limit first, to give the earlier pair that the failing run below must
    // leave alone.
    ASSERT_TRUE(WriteModelFileInPlace(listed, keptPath));
    ::testing::internal::GetCapturedStdout();
    const std::vector<unsigned char> whole = ReadFileBytes(keptPath);
    // The limit below is the model's exact size, which lets the model through. Only a summary
    // longer than that is stopped by it, so the long material name has to outweigh the model.
    ASSERT_GT(ModelSummaryText(listed).size(), whole.size());
    EXPECT_FALSE(
        WriteUnderSizeLimit([&] { return WriteModelFileInPlace(listed, keptPath); }, whole.size(), console));
    EXPECT_EQ(console, "Start Convert " + keptPath + "\nOutput Textfile.\nFailed Convert " + keptPath +
                           ".txt: File too large\n");
    EXPECT_EQ(ReadFileBytes(keptPath), whole);
    EXPECT_EQ(ReadFileText(keptPath + ".txt"), ModelSummaryText(listed));
    // The folder is shared by all three failures above, so this also shows that none of them left
    // a file under some temporary name.
    EXPECT_EQ(NamesInOutputFolder(outputs.Path()), (std::set<std::string>{"kept.bin", "kept.bin.txt"}));
}

// Every entry below a folder, links not followed: a link by its target, a file by
// its bytes.
std::map<std::string, std::string> EntriesUnder(const std::filesystem::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = std::filesystem::relative(entry.path(), folder).string();
        // Links are tested first because is_directory follows them: a link to a folder would
        // otherwise be recorded as a folder, and a replaced link could not be told from one still
        // in place.
        if (entry.is_symlink()) {
            entries[name] = "link to " + std::filesystem::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            entries[name] = "folder";
        } else {
            const std::vector<unsigned char> bytes = ReadFileBytes(entry.path().string());
            // Built from the byte range, so zero bytes in a binary output are kept and the
            // comparison covers the whole file.
            entries[name] = std::string(bytes.begin(), bytes.end());
        }
    }
    return entries;
}

// What may already hold an output's name: links out of the output folder (to a
// file, to nothing, to a folder), a second name of a file outside, a plain file.
// The outputs take the names and nothing outside changes.
TEST(OutputWriters, AnOutputReplacesWhatHoldsItsNameNeverWhatThatNames) {
    const vuvuvu::testing_support::TempFolder outputs;
    enum class Planted { eLinkToFile, eDanglingLink, eLinkToFolder, eHardLink, ePlainFile };
    struct Case {
        const char* label;
        Planted planted;
    };
    const Case cases[] = {
        {"link to a file outside", Planted::eLinkToFile},
        {"dangling link", Planted::eDanglingLink},
        {"link to a folder", Planted::eLinkToFolder},
        {"second name of a file outside", Planted::eHardLink},
        {"plain file", Planted::ePlainFile},
    };
    namespace fs = std::filesystem;
    const ConversionContext context = TwoMeshModel();
    const std::string summary = ModelSummaryText(context);
    // Written to a name nothing held before, this gives the bytes that each case must end with.
    const std::string reference = outputs.File("reference.bin");
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(WriteModelFileInPlace(context, reference));
    ::testing::internal::GetCapturedStdout();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        vuvuvu::testing_support::TempFolder root;
        const fs::path out = root.Path() / "out";
        const fs::path outside = root.Path() / "outside";
        fs::create_directories(out);
        fs::create_directories(outside / "folder");
        const std::string path = (out / "scene.fbx.bin").string();
        // The same obstacle is planted at the model's name and at the summary's, since each of the
        // two files has to replace what it finds.
        for (const std::string leaf : {"scene.fbx.bin", "scene.fbx.bin.txt"}) {
            const fs::path name = out / leaf;
            const fs::path victim = outside / leaf;
            // The temporary stream closes at the end of this statement, so the bytes are on disk
            // before a link is made to the file or the folder is listed.
            std::ofstream(victim) << "precious";
            switch (c.planted) {
                case Planted::eLinkToFile:
                    fs::create_symlink(victim, name);
                    break;
                case Planted::eDanglingLink:
                    // The target does not exist, so a writer that followed the link would create
                    // it, and the listing of the outside folder would gain an entry.
                    fs::create_symlink(outside / ("absent." + leaf), name);
                    break;
                case Planted::eLinkToFolder:
                    // Unlike a real folder at the output's name, which is refused, a link to one
                    // is replaced like any other link.
                    fs::create_symlink(outside / "folder", name);
                    break;
                case Planted::eHardLink:
                    // Both names share one file, so writing into it in place would change the
                    // outside one too. Only a new file taking over the name leaves the other as it
                    // was.
                    fs::create_hard_link(victim, name);
                    break;
                case Planted::ePlainFile:
                    std::ofstream(name) << "an older output";
                    break;
            }
        }
        const std::map<std::string, std::string> before = EntriesUnder(outside);

        ::testing::internal::CaptureStdout();
        EXPECT_TRUE(WriteModelFileInPlace(context, path));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Start Convert " + path + "\nOutput Textfile.\n");
        EXPECT_EQ(EntriesUnder(outside), before);
        // A link would be listed by its target, so equality here means that both names are now
        // plain files with the full contents and that nothing else remains beside them.
        EXPECT_EQ(EntriesUnder(out),
                  (std::map<std::string, std::string>{{"scene.fbx.bin", ReadFileText(reference)},
                                                      {"scene.fbx.bin.txt", summary}}));
    }
}

// A write that fails leaves the name it was to take as it was: a link there stays,
// the file it names whole.
TEST(OutputWriters, AFailedOutputLeavesALinkAtItsNameAndWhatItNames) {
    namespace fs = std::filesystem;
    vuvuvu::testing_support::TempFolder root;
    const fs::path victim = root.Path() / "victim.anm";
    std::ofstream(victim) << "precious";
    fs::create_directories(root.Path() / "out");
    const std::string path = (root.Path() / "out" / "small.anm").string();
    fs::create_symlink(victim, path);
    const ConversionContext animation = ThirtyFrames();
    std::string console;
    EXPECT_FALSE(
        WriteUnderSizeLimit([&] { return WriteAnimationFileInPlace(animation, path); }, 1000, console));
    EXPECT_EQ(console, "Start Convert " + path + "\nFailed Convert " + path + ": File too large\n");
    EXPECT_EQ(ReadFileText(victim.string()), "precious");
    // The name is still there as a link, and no partly written file lies next to it.
    EXPECT_EQ(NamesInOutputFolder(root.Path() / "out"), std::set<std::string>{"small.anm"});
    EXPECT_EQ(fs::read_symlink(path), victim);
}

// A run's files take their names together: a name it skips loses an earlier run's
// file, and a name it cannot take leaves the earlier run's files as they were.
TEST(OutputSet, TakesTheNamesTogetherOrLeavesTheEarlierOnes) {
    namespace fs = std::filesystem;
    const vuvuvu::testing_support::TempFolder reference;
    // These names differ from those in the cases below. The contents can still be compared because
    // neither writer puts its output path into its files.
    const std::string referenceModel = reference.File("model.bin");
    const std::string referenceAnimation = reference.File("animation.anm");
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(WriteModelFileInPlace(TwoMeshModel(), referenceModel));
    ASSERT_TRUE(WriteAnimationFileInPlace(ThirtyFrames(), referenceAnimation));
    ::testing::internal::GetCapturedStdout();
    const std::string model = ReadFileText(referenceModel);
    const std::string modelSummary = ReadFileText(referenceModel + ".txt");
    const std::string animation = ReadFileText(referenceAnimation);
    const std::string animationSummary = ReadFileText(referenceAnimation + ".txt");

    struct Case {
        const char* label;
        bool withMesh;
        bool withFrames;
        const char* folderBeforeCommit;  // a folder that takes this name meanwhile
        bool committed;
        std::map<std::string, std::string> left;
    };
    // The last three cases separate a needed name from a skipped one. A folder at the animation's
    // name makes the commit fail, and even the model's files keep their earlier text. A folder at
    // the model's name is harmless when there is no mesh: it stays, the animation is committed,
    // and only the earlier model summary goes.
    const Case cases[] = {
        {"no animation",
         true,
         false,
         nullptr,
         true,
         {{"scene.fbx.bin", model}, {"scene.fbx.bin.txt", modelSummary}}},
        {"no mesh",
         false,
         true,
         nullptr,
         true,
         {{"scene.fbx.anm", animation}, {"scene.fbx.anm.txt", animationSummary}}},
        {"both",
         true,
         true,
         nullptr,
         true,
         {{"scene.fbx.bin", model},
          {"scene.fbx.bin.txt", modelSummary},
          {"scene.fbx.anm", animation},
          {"scene.fbx.anm.txt", animationSummary}}},
        {"a folder at the animation's name",
         true,
         true,
         "scene.fbx.anm",
         false,
         {{"scene.fbx.bin", "earlier scene.fbx.bin"},
          {"scene.fbx.bin.txt", "earlier scene.fbx.bin.txt"},
          {"scene.fbx.anm", "folder"},
          {"scene.fbx.anm.txt", "earlier scene.fbx.anm.txt"}}},
        {"a folder at the model's name",
         true,
         true,
         "scene.fbx.bin",
         false,
         {{"scene.fbx.bin", "folder"},
          {"scene.fbx.bin.txt", "earlier scene.fbx.bin.txt"},
          {"scene.fbx.anm", "earlier scene.fbx.anm"},
          {"scene.fbx.anm.txt", "earlier scene.fbx.anm.txt"}}},
        {"a folder at a skipped name",
         false,
         true,
         "scene.fbx.bin",
         true,
         {{"scene.fbx.bin", "folder"},
          {"scene.fbx.anm", animation},
          {"scene.fbx.anm.txt", animationSummary}}},
    };
    const char* const names[] = {"scene.fbx.bin", "scene.fbx.bin.txt", "scene.fbx.anm", "scene.fbx.anm.txt"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const vuvuvu::testing_support::TempFolder folder;
        // All four names start out held by an earlier run, each with its own text, so a file that
        // was kept, replaced or removed can be told apart afterwards.
        for (const char* name : names) folder.Write(name, std::string("earlier ") + name);
        ConversionContext context = c.withMesh ? TwoMeshModel() : ConversionContext();
        const ConversionContext frames = ThirtyFrames();
        if (c.withFrames) {
            context.frameCount = frames.frameCount;
            context.tracks = frames.tracks;
        }
        // One set takes the files of both writers. They report success before any name changes
        // hands, and Commit then decides for all of them together.
        OutputSet outputs;
        ::testing::internal::CaptureStdout();
        // Called in the cases without a mesh as well: the skip still has to reach the set, because
        // Commit removes the earlier run's files under the skipped names.
        ASSERT_TRUE(WriteModelFile(context, folder.File("scene.fbx.bin"), outputs));
        ASSERT_TRUE(WriteAnimationFile(context, folder.File("scene.fbx.anm"), outputs));
        ::testing::internal::GetCapturedStdout();
        // The folder appears only after both writers have succeeded, so it is Commit that meets it
        // and not the check made when an output is first created.
        if (c.folderBeforeCommit) {
            fs::remove(folder.Path() / c.folderBeforeCommit);
            fs::create_directory(folder.Path() / c.folderBeforeCommit);
        }
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(outputs.Commit(), c.committed);
        // The failure text is built only when a failure is expected; those cases name a folder,
        // while the pointer is null in most of the others.
        EXPECT_EQ(
            ::testing::internal::GetCapturedStdout(),
            c.committed ? "" : "Failed Convert " + folder.File(c.folderBeforeCommit) + ": Is a directory\n");
        // The whole tree is compared, so leftovers of a commit, finished or undone, would show
        // here too.
        EXPECT_EQ(EntriesUnder(folder.Path()), c.left);
    }
}

}  // namespace
}  // namespace tarvik::extraction_test
