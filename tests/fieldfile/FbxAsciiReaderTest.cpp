#include "vuvuvu/fieldfile/internal/FbxAsciiReader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vuvuvu/fieldfile/FbxMemoryFile.h"
#include "vuvuvu/fieldfile/internal/FbxFileChannel.h"

namespace vuvuvu {
namespace {

// Records what a block holds as "name=", "value=" and "child=" lines; a value quoted
// with more beside its quotes ends with " (quoted with more)".
class RecordingSink : public FbxAsciiBlockSink {
public:
    void StartOccurrence(const char* name, int64_t length) override {
        events.push_back("name=" + std::string(name, size_t(length)));
    }
    void AppendValue(const char* text, int64_t length, bool quotedWithMore) override {
        events.push_back("value=" + std::string(text, size_t(length)) +
                         (quotedWithMore ? " (quoted with more)" : ""));
    }
    void SetChildOffset(int64_t offset) override { events.push_back("child=" + std::to_string(offset)); }

    std::vector<std::string> events;
};

// A channel over text held in memory.
struct TextChannel {
    explicit TextChannel(std::string text)
        : bytes(std::move(text)), file(bytes.data(), int64_t(bytes.size())) {
        channel.Attach(&file);
    }
    std::string bytes;
    FbxMemoryFile file;
    FbxFileChannel channel;
};

// A block other than the text's first starts right after its opening brace, one level down.
std::vector<std::string> Load(TextChannel& text, int64_t start = 0, FbxAsciiBlockExtents* extents = nullptr,
                              bool* whole = nullptr) {
    RecordingSink sink;
    const bool loaded = FbxLoadAsciiBlock(&text.channel, start, start == 0 ? 0 : 1, extents, sink);
    if (whole) *whole = loaded;
    return sink.events;
}

std::vector<std::string> Load(const std::string& text) {
    TextChannel channel(text);
    return Load(channel);
}

std::string Offset(const std::string& text, const std::string& before) {
    return std::to_string(text.find(before) + before.size());
}

// The gathering steps over plain characters many at a time: a quote, brace or line end
// is found wherever it stands in a long run, and a statement kept across blocks holds
// nothing of the block before.
TEST(FbxAsciiReaderTest, SpecialCharactersAnywhereInLongRuns) {
    FbxAsciiStatement kept;
    for (size_t at = 0; at < 40; ++at) {
        SCOPED_TRACE(at);
        const std::string pad(at, 'x');
        for (const char* special : {"\"q r\"", "{\n}", "\r", "\n"}) {
            std::string text = "A: " + pad + std::string(special) + "y,\"" + pad + "&quot;\"\nB: 1\n";
            std::vector<std::string> expected;
            {
                TextChannel channel(text);
                RecordingSink sink;
                FbxLoadAsciiBlock(&channel.channel, 0, 0, nullptr, sink);
                expected = sink.events;
            }
            TextChannel channel(text);
            RecordingSink sink;
            FbxLoadAsciiBlock(&channel.channel, 0, 0, nullptr, sink, &kept);
            EXPECT_EQ(sink.events, expected);
            ASSERT_GE(expected.size(), 3u);
            EXPECT_EQ(expected.back(), "value=1");
            EXPECT_EQ(expected[expected.size() - 3], "value=" + pad + "\"");
        }
    }
}

// A kept statement holds on to the room a large array's text grew, up to a bound,
// across the small blocks between arrays, so the next array grows nothing; a large
// block parsed into a sink has had its values copied out, and its room goes back.
TEST(FbxAsciiReaderTest, LargeRoomIsKeptForArraysAndGivenBackAfterABlock) {
    const size_t kept = size_t(FbxAsciiStatement::kKeptCapacity);
    TextChannel small("A: 1\n");
    // Text that would grow a room of its own past the kept room, read into the array's.
    TextChannel large("A: \"" + std::string(kept / 2, 'x') + "\"\n");
    const std::pair<size_t, bool> arrays[] = {{kept, true},
                                              {size_t(FbxAsciiStatement::kArrayRoomCapacity), false}};
    for (const auto& [past, keeps] : arrays) {
        SCOPED_TRACE(past);
        std::string values = "a: ";
        std::string piece;
        for (int k = 0; k < 1024; ++k) piece += "0.125,";
        while (values.size() <= past) values += piece;
        TextChannel array(values + "1}");

        FbxAsciiStatement statement;
        statement.Read(&array.channel, 0, 1, nullptr);
        const char* room = statement.Text();
        RecordingSink sink;
        EXPECT_TRUE(FbxLoadAsciiBlock(&small.channel, 0, 0, nullptr, sink, &statement));
        EXPECT_EQ(statement.Text(), keeps ? room : nullptr);
        if (keeps) {
            statement.Read(&array.channel, 0, 1, nullptr);
            EXPECT_EQ(statement.Text(), room);
            EXPECT_EQ(statement.Length(), int64_t(values.size()) + 1);
            EXPECT_TRUE(FbxLoadAsciiBlock(&large.channel, 0, 0, nullptr, sink, &statement));
            EXPECT_EQ(statement.Text(), nullptr);
            ASSERT_EQ(sink.events.size(), 4u);
            EXPECT_EQ(sink.events[3].size(), kept / 2 + 6);  // "value=" and the whole text
        }
        EXPECT_TRUE(FbxLoadAsciiBlock(&small.channel, 0, 0, nullptr, sink, &statement));
        EXPECT_EQ(sink.events.back(), "value=1");
    }
}

TEST(FbxAsciiReaderTest, VersionLines) {
    struct Case {
        const char* line;
        bool accepted;
        int32_t version;
    };
    const Case cases[] = {
        {"; FBX 7.4.0 project file\n", true, 7400},
        {"; FBX 7.5.0 project file", true, 7500},
        {";FBX 7.7.12 Project File\r\n", true, 7712},
        {"; FBX 6.1 project file", true, 6100},
        {"; Filmbox 2.7 project file", true, 2001},
        {"; Filmbox 1.5 project file", true, 1000},
        {"; Filmbox 4.5 project file", true, 4050},
        {"; Filmbox 4.1 project file", true, 4001},
        {"; Filmbox 5.2 project file", true, 5200},
        {"; FBX 4.5 project file", true, 4500},
        {"; FBX 0.0.0 project file", true, 0},
        {"; FBX 7.9.99 project file", true, 7999},
        {"; FBX 7.10.0 project file", false, 0},
        {"; FBX 7.4.100 project file", false, 0},
        {"; FBX -7.4.0 project file", false, 0},
        {"# FBX 7.4.0 project file", false, 0},
        {"; FBX 7,4,0 project file", false, 0},
        {"; FBX 7.4.0 project files", false, 0},
        {"; FBX 7.4.0 scene file", false, 0},
        {"; FBX 7.4.0 project", false, 0},
        {"; FBX 99999999999.4.0 project file", false, 0},
        {"; FBX 2147483.4.0 project file", false, 0},
        {"; FBX 2147482.4.0 project file", true, 2147482400},
        {"Razerod FBX Binary  ", false, 0},
        {"", false, 0},
        // Only the first 63 characters count: "file" falls beyond them here.
        {";                                                    FBX 7.4.0 project file", false, 0},
    };
    for (const Case& c : cases) {
        int32_t version = -1;
        EXPECT_EQ(FbxParseAsciiVersionLine(c.line, version), c.accepted) << c.line;
        if (c.accepted) {
            EXPECT_EQ(version, c.version) << c.line;
        }
    }
}

TEST(FbxAsciiReaderTest, CheckHeaderReturnsToTheLineStart) {
    TextChannel text("; FBX 7.3.0 project file\nA: 1\n");
    int32_t version = 0;
    EXPECT_TRUE(FbxCheckAsciiHeader(&text.channel, version));
    EXPECT_EQ(version, 7300);
    EXPECT_EQ(text.channel.Tell(), 0);
}

TEST(FbxAsciiReaderTest, RecordsAndValues) {
    struct Case {
        std::string text;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"Vertices: 1,2.5,-3\n", {"name=Vertices", "value=1", "value=2.5", "value=-3"}},
        {"A: \"\",7\n", {"name=A", "value=", "value=7"}},
        {"A: \"x{y}\", \"a;b\"\n", {"name=A", "value=x{y}", "value=a;b"}},
        {"A: 1\n; comment { with a brace\n   ;indented comment\nB: 2\n",
         {"name=A", "value=1", "name=B", "value=2"}},
        {"A: 1\nA: 2\na: 3\n", {"name=A", "value=1", "name=A", "value=2", "name=a", "value=3"}},
        {"A: \"&quot;q&quot;&lf;&cr;&amp;&quot\"\n", {"name=A", "value=\"q\"\n\r&amp;&quot"}},
        {"Lcl Translation: 1\n", {"name=Lcl Translation", "value=1"}},
        {"\"odd: name\": 1\n", {"name=odd: name", "value=1"}},
        {"A: 1,\n\t\t2,\n\t\t3\n", {"name=A", "value=1", "value=2", "value=3"}},
        {"A: 1\r\nB: \"x\"\r\n", {"name=A", "value=1", "name=B", "value=x"}},
        {"A: 1,2", {"name=A", "value=1", "value=2"}},
        // The file's own '@' separates values as a comma does and marks nothing.
        {"A: 12@ , 5\nB: 34@\n", {"name=A", "value=12", "value=", "value=5", "name=B", "value=34"}},
        // Values before any name belong to the unnamed field.
        {"7, 8\n", {"name=", "value=7", "value=8"}},
        // Text before an opening quote or after a closing quote up to the separator is
        // dropped, and the value is told so; blanks beside the quotes are no more.
        {"A: \"x\"yz, 2\n", {"name=A", "value=x (quoted with more)", "value=2"}},
        {"A: ab\"7.0\",\"1\"x,\"\"y\n",
         {"name=A", "value=7.0 (quoted with more)", "value=1 (quoted with more)",
          "value= (quoted with more)"}},
        {"A:  \"1\" , \"2\"\t,\"3\"\n", {"name=A", "value=1", "value=2", "value=3"}},
        // A comma after the name is none between values, as writers write "Content: ,"
        // before the first chunk; two commas hold an empty value, in its place.
        {"A: ,,3\n", {"name=A", "value=", "value=3"}},
        {"A: 1, ,\n,3\n", {"name=A", "value=1", "value=", "value=", "value=3"}},
        // Blanks inside a value are its own.
        {"A: 2 3 , 4\n", {"name=A", "value=2 3", "value=4"}},
        // A quoted text ends with its line, and one that no quote closes is told so.
        {"A: \"open\nB: 2\n", {"name=A", "value=open (quoted with more)", "name=B", "value=2"}},
        {"A: 1,\"0.3125\r\n", {"name=A", "value=1", "value=0.3125 (quoted with more)"}},
        {"N\xc3\xa9: \"\xe2\x82\xac\"\n", {"name=N\xc3\xa9", "value=\xe2\x82\xac"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Load(c.text), c.events) << c.text;
    }
}

TEST(FbxAsciiReaderTest, NestedBlocksBecomeChildOffsets) {
    const std::string text =
        "Objects:  {\n"
        "\tModel: 1, \"Cube\" {\n"
        "\t\tVersion: 232\n"
        "\t\tInner: {\n\t\t\tDeep: \"}\"\n\t\t}\n"
        "\t}\n"
        "\tVertices: *3 {\n\t\ta: 0.5,1,2\n\t}\n"
        "\tEmpty:  {\n\t}\n"
        "}\n"
        "Takes: 2\n";
    TextChannel channel(text);
    EXPECT_EQ(Load(channel), (std::vector<std::string>{"name=Objects", "child=" + Offset(text, "Objects:  {"),
                                                       "name=Takes", "value=2"}));
    int64_t objects = std::stoll(Offset(text, "Objects:  {"));
    EXPECT_EQ(Load(channel, objects),
              (std::vector<std::string>{"name=Model", "value=1", "value=Cube",
                                        "child=" + Offset(text, "\"Cube\" {"), "name=Vertices", "value=*3",
                                        "child=" + Offset(text, "*3 {"), "name=Empty",
                                        "child=" + Offset(text, "Empty:  {")}));
    int64_t model = std::stoll(Offset(text, "\"Cube\" {"));
    EXPECT_EQ(Load(channel, model), (std::vector<std::string>{"name=Version", "value=232", "name=Inner",
                                                              "child=" + Offset(text, "Inner: {")}));
    int64_t array = std::stoll(Offset(text, "*3 {"));
    EXPECT_EQ(Load(channel, array), (std::vector<std::string>{"name=a", "value=0.5", "value=1", "value=2"}));
    EXPECT_EQ(Load(channel, std::stoll(Offset(text, "Empty:  {"))), std::vector<std::string>{});
}

// A block the file ends inside fails to load, wherever the cut falls in it, though the
// sink has seen what was there. A section's root ends with the file, but not while one
// of its blocks is open nor inside one of its statements: in a name, a value or a
// quoted text, or before the brace or values a name announces (a colon right before
// the line end announces them still, as the brace may stand on the next line; "Name: "
// is an empty record as the writer writes it). Right after a closing brace or a line
// end it reads as a shorter file; a comment and a final Ctrl-Z count as blanks there.
// Remembered extents give the same answers.
TEST(FbxAsciiReaderTest, BlocksTheFileEndsInsideFailToLoad) {
    const std::string text = "A: {\n\tB: 1 {\n\t\tC: 2\n";
    TextChannel channel(text);
    FbxAsciiBlockExtents extents(int64_t(text.size()));
    for (FbxAsciiBlockExtents* known : {static_cast<FbxAsciiBlockExtents*>(nullptr), &extents, &extents}) {
        bool whole = true;
        EXPECT_EQ(Load(channel, 0, known, &whole),
                  (std::vector<std::string>{"name=A", "child=" + Offset(text, "A: {")}));
        EXPECT_FALSE(whole);
        whole = true;
        EXPECT_EQ(Load(channel, std::stoll(Offset(text, "A: {")), known, &whole),
                  (std::vector<std::string>{"name=B", "value=1", "child=" + Offset(text, "B: 1 {")}));
        EXPECT_FALSE(whole);
        whole = true;
        EXPECT_EQ(Load(channel, std::stoll(Offset(text, "B: 1 {")), known, &whole),
                  (std::vector<std::string>{"name=C", "value=2"}));
        EXPECT_FALSE(whole);
    }

    const struct {
        std::string text;
        bool whole;
    } roots[] = {
        {"A: 1\nB: {\n\tC: {\n\t}\n}\n", true},
        {"A: 1,2\n", true},
        {"A: 1,\n    2\r\n", true},
        {"A: {\n}", true},
        {"A: {\n} ", true},
        {"A: {\n}\nB: 1\n; a comment without its line end", true},
        {"A: {\n} ; end of file", true},
        {"A: {\n};end of file", true},
        {"A: {\n}\nB: 1 ; end of file\n", true},
        {"A: {\n}\n\x1A", true},
        {"A: {\n}\x1A", true},
        {"A: {\n} ; end of file\x1A", true},
        {"A: 1\r\n\x1A", true},
        {"A: {\n}\n; a comment\x1A", true},
        {"", true},
        {"\n\n", true},
        // Braces quoted or in a comment open nothing.
        {"A: \"{\"\n; {\nB: 2\n", true},
        {"A: {\n}\nConne", false},
        {"A: {\n}\nConnections:", false},
        {"A: {\n}\nConnections:  ", false},
        {"A: {\n}\nTakes:\n", false},
        {"A: {\n}\nTakes:\r\n\r\n", false},
        {"Empty:\n", false},
        {"Empty: \n", true},
        {"A: 1 ; a comment", false},
        {"A: \"x ; y\"", false},
        {"A: 1\x1A", false},
        {"Model: \"Model::Bo", false},
        {"Model: \"Model::Box\" ", false},
        {"A: 1,2", false},
        {"A: 1,\n", false},
        {"A: 1,\n    2", false},
        // A comma or colon inside a quote, closed or left open to the line's end, is text.
        {"A: \"a,\n", true},
        {"A: 1,\"a,\r\n", true},
        {"A: \"a:\n", true},
        {"A: \"a\" \"b,\n", true},
        {"A: \"a,\"\n", true},
        {"A: \"a\",\n", false},
        {"A: \"a\"\"b\",\n", false},
        {"A: \"a,", false},
        {"A: \"{\"\n; {\nB: 2", false},
        // A stray closing brace ends the root; what follows is not read.
        {"}\nA: {\n", true},
        {"A: {\n", false},
        {"A: {\n\tB: {\n\t}\n", false},
        {"A: 1 {\n\tB: \"}\"\n", false},
        {"A: {\n}\nB: {\n\tC: {\n}\n", false},
    };
    for (const auto& c : roots) {
        TextChannel root(c.text);
        bool whole = !c.whole;
        Load(root, 0, nullptr, &whole);
        EXPECT_EQ(whole, c.whole) << c.text;
    }
    // The final Ctrl-Z is no value.
    EXPECT_EQ(Load("A: 1\n\x1A"), (std::vector<std::string>{"name=A", "value=1"}));
}

// A block's own scan starts mid-line, as its parent's scan was at the brace: a ';' right
// after the brace is text there, not a comment that hides the closing brace.
TEST(FbxAsciiReaderTest, AChildScanStartsAsItsParentSawTheBrace) {
    const std::string text = "A: 1 {;}\nB: 2\n";
    TextChannel channel(text);
    EXPECT_EQ(Load(channel), (std::vector<std::string>{"name=A", "value=1", "child=" + Offset(text, "A: 1 {"),
                                                       "name=B", "value=2"}));
    for (const std::string& event : Load(channel, std::stoll(Offset(text, "A: 1 {")))) {
        EXPECT_EQ(event.find("B"), std::string::npos) << event;
    }

    // Each child taking its later siblings for its own would make a walk that enters
    // every child visit 2^40 blocks.
    std::string lines;
    for (int i = 0; i < 40; ++i) lines += "A: { ;}\n";
    TextChannel many(lines);
    std::vector<std::string> root = Load(many);
    ASSERT_EQ(root.size(), 80u);
    for (size_t k = 1; k < root.size(); k += 2) {
        for (const std::string& event : Load(many, std::stoll(root[k].substr(6)))) {
            EXPECT_EQ(event.find("A"), std::string::npos) << event;
        }
    }
}

TEST(FbxAsciiReaderTest, UnescapeAscii) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"&quot;", "\""}, {"a&lf;b&cr;c", "a\nb\rc"}, {"&&quot;&", "&\"&"},
        {"&quo", "&quo"}, {"plain", "plain"},         {"&lf;&lf;", "\n\n"},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        int64_t length = FbxAsciiParser::UnescapeAscii(text.data(), int64_t(text.size()));
        EXPECT_EQ(text.substr(0, size_t(length)), c.out) << c.in;
    }
}

TEST(FbxAsciiReaderTest, FindsTheFirstTopLevelRecordOnly) {
    const struct {
        std::string text;
        bool found;
    } cases[] = {
        {"; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n\tFBXVersion: 7400\n}\nA: 1\n", true},
        {"fbxheaderextension:  {\n}\n", false},
        {"A: 1\nFBXHeaderExtension:  {\n}\n", false},
        {"FBXHeaderExtension: 1\n", false},
        {"Other: {\n}\nFBXHeaderExtension:  {\n}\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        TextChannel channel(c.text);
        int64_t child = -1;
        EXPECT_EQ(FbxFindAsciiSection(&channel.channel, 0, "FBXHeaderExtension", nullptr, child), c.found)
            << c.text;
        if (c.found) {
            EXPECT_EQ(child, std::stoll(Offset(c.text, "FBXHeaderExtension:  {")));
        }
    }
}

// Each level holds a value and a block big enough to be remembered.
std::string DeepText(int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) {
        text.append("L").append(std::to_string(i)).append(": ").append(300, '1').append(" {\n");
    }
    text += "Leaf: 7\n";
    for (int i = 0; i < levels; ++i) text += "}\n";
    return text;
}

TEST(FbxAsciiReaderTest, RememberedExtentsGiveTheSameBlocks) {
    const std::string text = DeepText(40) + "After: 1\n";
    TextChannel channel(text);
    FbxAsciiBlockExtents extents(int64_t(text.size()));
    int64_t plainStart = 0, fastStart = 0;
    for (int level = 0; level <= 40; ++level) {
        std::vector<std::string> plain = Load(channel, plainStart);
        std::vector<std::string> fast = Load(channel, fastStart, &extents);
        ASSERT_EQ(plain, fast) << "level " << level;
        if (level == 0) {
            EXPECT_GT(extents.Count(), 30);
        }
        if (level < 40) {
            ASSERT_GE(plain.size(), 3u);
            plainStart = fastStart = std::stoll(plain[2].substr(6));
        }
    }
    // Loading the root again steps over the whole nest.
    EXPECT_EQ(Load(channel, 0, &extents).back(), "value=1");
}

// Counts the bytes a scan pulls from the file.
class CountingFile : public FbxMemoryFile {
public:
    using FbxMemoryFile::FbxMemoryFile;
    uint64_t Read(void* buffer, uint64_t count) override {
        uint64_t n = FbxMemoryFile::Read(buffer, count);
        bytesRead += n;
        return n;
    }
    uint64_t bytesRead = 0;
};

TEST(FbxAsciiReaderTest, WalkingDownDeepNestsReadsEachByteAFewTimes) {
    std::string unterminated;
    for (int i = 0; i < 3000; ++i) unterminated.append("L: ").append(300, '7').append(" {\n");
    for (const std::string& text : {DeepText(3000), unterminated}) {
        const bool closed = text[text.size() - 2] == '}';
        CountingFile file(text.data(), int64_t(text.size()));
        FbxFileChannel channel;
        channel.Attach(&file);
        FbxAsciiBlockExtents extents(int64_t(text.size()));
        int64_t start = 0;
        for (int level = 0; level < kFbxAsciiMaxBlockDepth; ++level) {
            RecordingSink sink;
            const bool whole = FbxLoadAsciiBlock(&channel, start, level, &extents, sink);
            EXPECT_EQ(whole, closed) << level;
            ASSERT_EQ(sink.events.size(), 3u) << level;
            start = std::stoll(sink.events[2].substr(6));
        }
        // Each block reads its own line and a chunk beyond; nothing scans the rest again,
        // nor, in the unterminated nest, looks for a closing brace the file lacks.
        EXPECT_LT(file.bytesRead, 2 * text.size() + uint64_t(kFbxAsciiMaxBlockDepth) * (1 << 16));
    }
}

TEST(FbxAsciiReaderTest, HostileTextEndsBounded) {
    // 10,000 levels: the root sees one record, and the walk down stays cheap.
    const std::string deep = DeepText(10000);
    TextChannel channel(deep);
    FbxAsciiBlockExtents extents(int64_t(deep.size()));
    int64_t start = 0;
    for (int level = 0; level < kFbxAsciiMaxBlockDepth; ++level) {
        RecordingSink sink;
        FbxLoadAsciiBlock(&channel.channel, start, level, &extents, sink);
        ASSERT_EQ(sink.events.size(), 3u);
        start = std::stoll(sink.events[2].substr(6));
    }

    const std::string hostile[] = {
        std::string(100000, '{'),           std::string(100000, '}'),
        "A: \"" + std::string(100000, 'x'), "A: " + std::string(50000, '@') + std::string(50000, ','),
        std::string(20000, '"') + "{",      std::string(100000, ' ') + "x",
        std::string("A: 1\0\0\0B: 2", 12),
    };
    for (const std::string& text : hostile) {
        TextChannel hostileChannel(text);
        FbxAsciiBlockExtents hostileExtents(int64_t(text.size()));
        RecordingSink sink;
        FbxLoadAsciiBlock(&hostileChannel.channel, 0, 0, &hostileExtents, sink);
        EXPECT_LE(sink.events.size(), text.size());
    }

    // Many blanks between words with no colon: lookahead must not go quadratic. The
    // words and their blanks are one value.
    std::string words;
    for (int i = 0; i < 200000; ++i) words += "w ";
    EXPECT_EQ(Load(words).size(), 2u);
}

TEST(FbxAsciiReaderTest, HugeToken) {
    // One 100 MB value: gathered whole, handed over once.
    struct SizeSink : FbxAsciiBlockSink {
        void StartOccurrence(const char*, int64_t) override { ++names; }
        void AppendValue(const char*, int64_t length, bool) override { sizes.push_back(length); }
        void SetChildOffset(int64_t) override {}
        int names = 0;
        std::vector<int64_t> sizes;
    } sink;
    const int64_t tokenBytes = 100 << 20;
    TextChannel channel("A: " + std::string(size_t(tokenBytes), '9') + "\n");
    FbxLoadAsciiBlock(&channel.channel, 0, 0, nullptr, sink);
    EXPECT_EQ(sink.names, 1);
    EXPECT_EQ(sink.sizes, std::vector<int64_t>{tokenBytes});
}

// Counting an array's values without a parse answers only where a parse would give the
// same count: for every short text over the characters that matter to the tokens, after
// names and lead-ins that do and do not make the plain form. An empty value between two
// commas and numbers that blanks alone join into one value count as the parse counts them.
TEST(FbxAsciiReaderTest, BareArrayCountIsTheParsesCount) {
    struct CountSink : FbxAsciiBlockSink {
        void StartOccurrence(const char*, int64_t) override { ++names; }
        void AppendValue(const char*, int64_t, bool) override { ++values; }
        void SetChildOffset(int64_t) override {}
        int64_t names = 0;
        int64_t values = 0;
    };
    const std::string characters("1e-.,: \t\n\r\"&@x;{}\0", 19);
    const char* const leads[] = {"a:",  " \n\ta:", "a: 1,", "a:\n-1 ", "a:1e", "\r\na:1",
                                 "a :", "b:",      ",a:",   ";c\na:",  "a:a:", "a: 1 2"};
    FbxAsciiStatement statement;
    int64_t answered = 0;
    auto check = [&](const std::string& text) {
        // Read one level down, as an array's block is, up to the brace that closes it.
        TextChannel channel(text + "}");
        statement.Read(&channel.channel, 0, 1, nullptr);
        int64_t bare = -2;
        if (!FbxCountBareArrayValues(statement, bare)) return;
        ++answered;
        CountSink sink;
        FbxAsciiParser parser;
        parser.Parse(statement, sink);
        ASSERT_EQ(bare, sink.names > 1 ? -1 : sink.values) << '"' << text << '"';
    };
    std::string body;
    for (const char* lead : leads) {
        for (int64_t length = 0, codes = 1; length <= 3; ++length, codes *= 19) {
            for (int64_t code = 0; code < codes; ++code) {
                body.clear();
                for (int64_t k = 0, rest = code; k < length; ++k, rest /= 19)
                    body += characters[size_t(rest % 19)];
                check(lead + body);
            }
        }
    }
    EXPECT_GT(answered, 0);

    // The forms writers give arrays are the ones counted without a parse.
    const struct {
        const char* text;
        int64_t count;
    } plain[] = {{"a: 1,2,3", 3}, {"\n\t\ta: 1.5,-2e+3,\n\t\t4\n\t", 3}, {"a: ", 0}, {"a: 1 2,,3,", 3}};
    // Long texts are counted many characters at a time: a run across any boundary is
    // one value, so are numbers that blanks join there, a comma after a comma holds an
    // empty value there too, and a character of another form anywhere sends the text to
    // the parse. Both with blanks and breaks all along and as writers write, single
    // commas only, where the count takes another way.
    std::string spaced = "a: ", written = "a:";
    for (int k = 0; k < 40; ++k) {
        spaced += std::string(size_t(k % 7), ' ') + "-1.5e+" + std::to_string(k) + ",\n\t";
        written += (k ? "," : "") + std::to_string(k * 7919 % 10007) + (k % 3 ? ".25" : "E-2");
    }
    for (const std::string& longText : {spaced, written}) {
        for (size_t at = 0; at <= longText.size(); ++at) {
            for (const char* insert : {"", "x", "0", ",", "\"", " 7", ", ,"}) {
                const std::string text = longText.substr(0, at) + insert + longText.substr(at);
                TextChannel channel(text + "}");
                statement.Read(&channel.channel, 0, 1, nullptr);
                int64_t bare = -2;
                const bool answered = FbxCountBareArrayValues(statement, bare);
                EXPECT_EQ(answered, *insert == '\0' || (at > 1 && *insert != 'x' && *insert != '"')) << text;
                if (!answered) continue;
                CountSink sink;
                FbxAsciiParser parser;
                parser.Parse(statement, sink);
                ASSERT_EQ(bare, sink.names > 1 ? -1 : sink.values) << text;
            }
        }
    }

    // One line long enough that the per-character sums of the count fill many times
    // over, and wrap where they are not folded into the count in time: a value every
    // other character (single digits, as writers write small indices) and every
    // character (empty values between commas), some thousands of values.
    for (const char* repeated : {"1,", ","}) {
        for (const int64_t characters : {int64_t(16 * 255 + 1), int64_t(16 * 256 + 3), int64_t(70000)}) {
            std::string text = "a: ";
            while (int64_t(text.size()) < characters) text += repeated;
            text += "1";
            TextChannel channel(text + "}");
            statement.Read(&channel.channel, 0, 1, nullptr);
            int64_t bare = -2;
            ASSERT_TRUE(FbxCountBareArrayValues(statement, bare)) << repeated << " " << characters;
            CountSink sink;
            FbxAsciiParser parser;
            parser.Parse(statement, sink);
            EXPECT_EQ(bare, sink.values) << repeated << " " << characters;
            EXPECT_GT(bare, characters / 3) << repeated << " " << characters;
        }
    }

    for (const auto& array : plain) {
        TextChannel channel(std::string(array.text) + "}");
        statement.Read(&channel.channel, 0, 1, nullptr);
        int64_t count = -1;
        EXPECT_TRUE(FbxCountBareArrayValues(statement, count)) << array.text;
        EXPECT_EQ(count, array.count) << array.text;
    }
}

}  // namespace
}  // namespace vuvuvu
