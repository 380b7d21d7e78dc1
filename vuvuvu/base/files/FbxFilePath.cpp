/*
 * Takes paths apart, joins, normalises and compares them as text, and hands the results to the
 * platform layer for work on folders and temporary files. The text work meets in NormaliseAs, with
 * an origin that decides whether a colon makes a root; the public functions fix that origin, and
 * the absolute forms first put a relative path behind the working folder. That folder is read
 * afresh at each call, so the same relative path can give another result after
 * ChangeWorkingFolder. An empty result often means refusal or failure, so callers here test for it
 * before they touch the disk.
 */
#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/base/files/internal/FbxPlainName.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"

namespace vuvuvu::FbxFilePath {

namespace {

// A backslash is a letter of a name here; stored paths lose theirs in FromStoredPath.
bool IsSeparator(char ch) {
    return ch == '/';
}

const char* OrEmpty(const char* path) {
    return path ? path : "";
}

// The system takes "//" as it takes "/": no network root here.
enum class RootKind { kNone, kHost, kDrive };

// A colon is a letter of a name here; only a path written on Windows has drive text.
enum class Origin { kSystem, kStored };

// The leading "/" is tested first, so a stored "/a:b" has the host root and its colon stays a
// letter, while a stored "C:/x" has a drive root. The text must not be null; callers pass it
// through OrEmpty or test it before.
RootKind RootKindOf(const char* path, Origin origin) {
    if (IsSeparator(path[0])) return RootKind::kHost;
    return origin == Origin::kStored && std::strchr(path, ':') ? RootKind::kDrive : RootKind::kNone;
}

// Gives -1 when there is no separator, so that adding 1 yields the start of the file name in
// either case.
int32_t LastSeparator(const char* text) {
    int32_t last = -1;
    for (int32_t i = 0; text[i]; ++i) {
        if (IsSeparator(text[i])) last = i;
    }
    return last;
}

// A part of a path as offset and length into the source text, which must stay unchanged until the
// parts are copied out.
struct Span {
    int32_t start;
    int32_t length;
};

bool EndsWithSeparator(const FbxCharString& text) {
    return !text.IsEmpty() && IsSeparator(text.Text()[text.Length() - 1]);
}

FbxCharString NormaliseAs(const char* path, Origin origin);
FbxCharString AbsoluteAs(const char* path, Origin origin);

// The path as the system should see it: normalised, "." for a relative path that
// normalises to nothing.
FbxCharString HostPath(const char* path) {
    FbxCharString normalised = Normalise(path);
    // "a/.." normalises to nothing and means the working folder, so it becomes ".". "/.." also
    // gives nothing, but because it climbs above its root; it stays empty, so that a refused path
    // does not turn into the working folder.
    if (normalised.IsEmpty() && path && *path && HasNoRoot(path)) normalised = ".";
    return normalised;
}

// The path made absolute as a scene stores it, keeping a closing separator: a path
// ending with one names a folder.
FbxCharString FullPathOf(const char* path) {
    FbxCharString full = AbsoluteAs(path, Origin::kStored);
    size_t length = std::strlen(OrEmpty(path));
    // Normalising drops the closing separator, so "/a/b/" comes back as "/a/b". Without putting it
    // back, RelativeFolderPath would take "b" for a file name instead of a folder to step through.
    if (length > 0 && IsSeparator(path[length - 1]) && !full.IsEmpty() && !EndsWithSeparator(full)) {
        full.AppendChar('/');
    }
    return full;
}

bool IsHostAbsolute(const FbxCharString& path) {
    return path.Text()[0] == '/';
}

// The host's own folder names end with '/' only; a backslash there is a name's byte.
void CloseHostFolder(FbxCharString& folder) {
    if (folder.IsEmpty() || folder.Text()[folder.Length() - 1] != '/') folder.AppendChar('/');
}

// The working folder, however long; false (and empty) when it cannot be read.
bool ReadWorkingFolder(FbxCharString& folder) {
    folder.Clear();
    // The room doubles from 256 bytes up to 16 MiB. A plain failure ends the search at once; any
    // other answer short of success leads to another try with twice the room.
    for (size_t room = 256; room <= (size_t{1} << 24); room *= 2) {
        FbxOwnedBlock<char> buffer(static_cast<char*>(FbxAllocMemory(room)));
        const platform::FolderRead read = platform::GetWorkingFolder(buffer.get(), room);
        if (read == platform::FolderRead::eRead) {
            folder.AssignText(buffer.get());
            return true;
        }
        if (read == platform::FolderRead::eFailed) return false;
    }
    return false;
}

bool HasNoRootAs(const char* path, Origin origin) {
    return path && RootKindOf(path, origin) == RootKind::kNone;
}

// The name's origin decides whether it stands alone; the folder is one of this system.
FbxCharString CombineAs(const char* folder, const char* name, bool normalise, Origin nameOrigin) {
    // Built in the library's own text, whose memory the read's bound counts
    // (FbxJoinedPath is for names on this host, as the journal keeps them).
    FbxCharString joined;
    // Once a folder stands in front, the joined text counts as a path of this system, so a colon
    // in the folder's name is not taken for drive text. Only a name that stands alone keeps its
    // own origin.
    Origin origin = Origin::kSystem;
    const char* folderText = OrEmpty(folder);
    if (!HasNoRootAs(OrEmpty(name), nameOrigin) || !*folderText) {
        joined = OrEmpty(name);
        origin = nameOrigin;
    } else {
        joined = folderText;
        // A folder that already ends with "/" gets no second one: "/" and "a" give "/a".
        if (!IsSeparator(folderText[std::strlen(folderText) - 1])) joined.AppendChar('/');
        joined.AppendText(name);
    }
    return normalise ? NormaliseAs(joined.Text(), origin) : joined;
}

// Works in two passes: the first collects the parts that remain, the second writes them into one
// block. "a/./b//../c" keeps "a", drops ".", adds "b", removes it again at "..", adds "c" and
// gives "a/c".
FbxCharString NormaliseAs(const char* path, Origin origin) {
    const char* text = OrEmpty(path);
    size_t textLength = std::strlen(text);
    // Offsets and lengths are kept as int32_t, so a text too long for them is refused with the
    // same empty result as an empty path.
    if (textLength == 0 || textLength > INT32_MAX - 8) return FbxCharString();
    const RootKind kind = RootKindOf(text, origin);
    FbxDynArray<Span> names;
    int32_t climbs = 0;
    int32_t driveEnd = -1;
    for (int32_t i = 0; text[i];) {
        if (IsSeparator(text[i])) {
            ++i;
            continue;
        }
        int32_t start = i;
        while (text[i] && !IsSeparator(text[i])) ++i;
        int32_t length = i - start;
        if (length == 1 && text[start] == '.') continue;
        // The first part of a drive path is kept apart from the names, so that a later ".." cannot
        // remove it: a stored "C:/x/../y.png" gives "C:/y.png".
        if (kind == RootKind::kDrive && driveEnd < 0) {
            driveEnd = i;  // the drive text runs from the path's start to here
            continue;
        }
        if (length == 2 && text[start] == '.' && text[start + 1] == '.') {
            if (names.Count() > 0) {
                names.RemoveAt(names.Count() - 1);
            } else {
                // Counted only when no name is left to remove, so every remaining climb belongs
                // before all the remaining names: "a/../../b" gives one climb and then "b",
                // written as "../b".
                ++climbs;
            }
            continue;
        }
        names.Append(Span{start, length});
    }

    // A rooted path that climbs too far is refused rather than cut off at the root: "/../a" gives
    // the empty text and not "/a".
    if (kind != RootKind::kNone && climbs > 0) return FbxCharString();
    // One block sized up front: paths may hold many thousands of parts.
    const int32_t driveLength = kind == RootKind::kDrive && driveEnd > 0 ? driveEnd : 0;
    // Counts the drive text, 2 bytes that cover the root's "/", 3 for each "../", and each name
    // with its separator. For "../a" that is 2 + 3 + 2 = 7, while at most 5 are written. The
    // 64-bit sum keeps many parts from overflowing it.
    uint64_t length = static_cast<uint64_t>(driveLength) + 2 + static_cast<uint64_t>(climbs) * 3;
    for (const Span& name : names) length += static_cast<uint64_t>(name.length) + 1;
    FbxOwnedBlock<char> owned(static_cast<char*>(FbxAllocBytes(length + 1)));
    char* const block = owned.get();
    char* out = block;
    if (kind == RootKind::kDrive) {
        std::memcpy(out, text, static_cast<size_t>(driveLength));
        out += driveLength;
        *out++ = '/';
    } else if (kind == RootKind::kHost) {
        *out++ = '/';
    }
    // Marks where the root ends, so that only a separator written after it is taken off below:
    // "/a/" becomes "/a", but a bare "/" stays whole.
    const char* rootEnd = out;
    for (int32_t i = 0; i < climbs; ++i) {
        std::memcpy(out, "../", 3);
        out += 3;
    }
    for (const Span& name : names) {
        std::memcpy(out, text + name.start, static_cast<size_t>(name.length));
        out += name.length;
        *out++ = '/';
    }
    if (out > rootEnd) --out;  // the separator after the last part
    FbxCharString result = FbxCharString::FromBuffer(block, static_cast<int32_t>(out - block));
    return result;
}

FbxCharString AbsoluteAs(const char* path, Origin origin) {
    // A null path does not count as rootless and so comes out empty, whereas an empty path is
    // rootless and gives the working folder.
    if (!HasNoRootAs(path, origin)) return NormaliseAs(path, origin);
    FbxCharString joined;
    if (!ReadWorkingFolder(joined)) joined = TemporaryFolder();
    if (!EndsWithSeparator(joined)) joined.AppendChar('/');
    joined.AppendText(path);
    // The working folder belongs to this system, so the joined path is normalised as such even for
    // a stored path; a colon in the folder's name must not become a drive root.
    return Normalise(joined.Text());
}

}  // namespace

FbxCharString FromStoredPath(const char* stored) {
    FbxCharString path(OrEmpty(stored));
    path.ReplaceEvery("\\", "/");
    return path;
}

FbxCharString FolderPart(const char* path) {
    const char* text = OrEmpty(path);
    int32_t last = LastSeparator(text);
    // Both "x" and "/x" give the empty text here, so a caller that must tell the root from no
    // folder has to look at the path itself, as ResolvedOf does.
    return last < 0 ? FbxCharString() : FbxCharString::FromBuffer(text, last);
}

FbxCharString FileNamePart(const char* path, bool withExtension) {
    const char* name = OrEmpty(path) + (LastSeparator(OrEmpty(path)) + 1);
    if (withExtension) return FbxCharString(name);
    const char* dot = std::strrchr(name, '.');
    // Only the last extension goes: "a.tar.gz" gives "a.tar", and ".profile" gives the empty text.
    return dot ? FbxCharString::FromBuffer(name, static_cast<int32_t>(dot - name)) : FbxCharString(name);
}

FbxCharString ExtensionPart(const char* path) {
    const char* text = OrEmpty(path);
    const char* dot = std::strrchr(text, '.');
    // The last dot may sit in a folder's name: in "a.b/c" the separator follows it, so there is no
    // extension.
    if (!dot || LastSeparator(text) > dot - text) return FbxCharString();
    return FbxCharString(dot + 1);
}

bool StoredHasNoRoot(const char* stored) {
    return HasNoRootAs(stored, Origin::kStored);
}

bool HasNoRoot(const char* path) {
    return HasNoRootAs(path, Origin::kSystem);
}

FbxCharString RootPart(const char* path) {
    const char* text = OrEmpty(path);
    if (RootKindOf(text, Origin::kStored) == RootKind::kDrive) {
        const char* colon = std::strrchr(text, ':');
        // Upper case lets RelativeFolderPath find "c:" and "C:" to be the same root.
        return FbxCharString::FromBuffer(text, static_cast<int32_t>(colon - text + 1)).UpperCaseCopy();
    }
    return FbxCharString();
}

FbxCharString FolderBelowRoot(const char* path) {
    FbxCharString folder = FolderPart(path);
    if (folder.IsEmpty()) {
        folder = WorkingFolder();
    } else {
        folder.AppendChar('/');
    }
    // For "C:/a/x.png" the folder text is "C:/a/" and the root "C:", which leaves "/a/". The
    // leading separator matters, since SplitAtSeparators does not store what comes before the
    // first one.
    return folder.SliceFrom(static_cast<int32_t>(RootPart(path).Length()));
}

// The parts point into the text itself, so it must outlive them and stay unchanged. "/a/b/" stores
// "a", "b" and an empty last part, and returns 2.
int32_t SplitAtSeparators(char* text, FbxDynArray<char*>& parts) {
    int32_t separators = 0;
    for (char* cursor = text; cursor && *cursor; ++cursor) {
        if (!IsSeparator(*cursor)) continue;
        *cursor = '\0';
        parts.Append(cursor + 1);
        ++separators;
    }
    // Gives -1 for a text without separators; the loops in RelativeFolderPath then simply do not
    // run.
    return separators - 1;
}

FbxCharString Combine(const char* folder, const char* name, bool normalise) {
    return CombineAs(folder, name, normalise, Origin::kSystem);
}

FbxCharString CombineStored(const char* folder, const char* stored) {
    return CombineAs(folder, stored, true, Origin::kStored);
}

FbxCharString WithClosingSeparator(const char* path) {
    FbxCharString folder(OrEmpty(path));
    if (!folder.IsEmpty() && !EndsWithSeparator(folder)) folder.AppendChar('/');
    return folder;
}

FbxCharString SwapExtension(const char* path, const char* extension) {
    const char* text = OrEmpty(path);
    int32_t nameStart = LastSeparator(text) + 1;
    // The dot is searched from the file name on, so "a.d/scene" with ".fbm" gives "a.d/scene.fbm"
    // and the folder's dot is left alone.
    const char* dot = std::strrchr(text + nameStart, '.');
    int32_t keep = dot ? static_cast<int32_t>(dot - text) : static_cast<int32_t>(std::strlen(text));
    FbxCharString result = FbxCharString::FromBuffer(text, keep);
    result.AppendText(OrEmpty(extension));
    return result;
}

FbxCharString Normalise(const char* path) {
    return NormaliseAs(path, Origin::kSystem);
}

FbxCharString NormaliseStored(const char* stored) {
    return NormaliseAs(stored, Origin::kStored);
}

FbxCharString AbsoluteOf(const char* path) {
    return AbsoluteAs(path, Origin::kSystem);
}

FbxCharString AbsoluteOfStored(const char* stored) {
    return AbsoluteAs(stored, Origin::kStored);
}

FbxCharString ResolvedOf(const char* path) {
    // The system opens a relative path from the folder it works in, however long the
    // whole path: one no call takes, or a working folder that cannot be read, would
    // lose a file that the path as given opens.
    const FbxCharString asGiven(OrEmpty(path));
    const bool relative = HasNoRoot(asGiven.Text());
    FbxCharString given = asGiven;
    if (relative) {
        FbxCharString joined;
        if (!ReadWorkingFolder(joined)) return asGiven;
        // Joined without normalising, because ".." has to reach ResolveFolder as written: after a
        // link it leads elsewhere than removing the part before it would.
        given = Combine(joined.Text(), given.Text(), false);
    }
    const FbxCharString name = FileNamePart(given.Text(), true);
    // Such a last part names no entry that could be kept as given, so the whole path is made
    // absolute as text instead.
    if (name.IsEmpty() || name == "." || name == "..") return AbsoluteOf(path);
    FbxCharString folder = FolderPart(given.Text());
    // FolderPart gives the empty text for an entry of the root, such as "/in.fbx".
    if (folder.IsEmpty()) folder = "/";
    FbxOwnedBlock<char> resolved(static_cast<char*>(FbxAllocMemory(platform::kResolvedPathRoom)));
    const bool found = platform::ResolveFolder(folder.Text(), resolved.get());
    FbxCharString whole = found ? Combine(resolved.get(), name.Text(), true) : AbsoluteOf(path);
    // The limit is tested on the finished path, since resolving links can make it longer than the
    // one given.
    if (relative && whole.Length() >= platform::kPathRoom) return asGiven;
    return whole;
}

// From "/a/b/s.fbx" to "/a/c/t.png" the folders are "a", "b" and "a", "c". One is common, so there
// is one "../" for "b", then "c/", then the file name: "../c/t.png".
FbxCharString RelativeFolderPath(const char* from, const char* to) {
    FbxCharString fullFrom = FullPathOf(from);
    FbxCharString fullTo = FullPathOf(to);
    if (RootPart(fullFrom.Text()) != RootPart(fullTo.Text())) return fullTo;

    FbxCharString belowFrom = FolderBelowRoot(fullFrom.Text());
    FbxCharString belowTo = FolderBelowRoot(fullTo.Text());
    // Both lists point into belowFrom and belowTo, which must not be changed or released before
    // the result is built.
    FbxDynArray<char*> partsFrom;
    FbxDynArray<char*> partsTo;
    int32_t countFrom = SplitAtSeparators(belowFrom.Data(), partsFrom);
    int32_t countTo = SplitAtSeparators(belowTo.Data(), partsTo);
    // Names compare exactly: the host's file names are case-sensitive.
    int32_t common = 0;
    while (common < countFrom && common < countTo && std::strcmp(partsFrom[common], partsTo[common]) == 0) {
        ++common;
    }
    FbxCharString result;
    for (int32_t i = common; i < countFrom; ++i) result.AppendText("../");
    for (int32_t i = common; i < countTo; ++i) {
        result.AppendText(partsTo[i]);
        result.AppendChar('/');
    }
    result.AppendString(FileNamePart(fullTo.Text(), true));
    return result;
}

FbxCharString RelativeFilePath(const char* from, const char* file) {
    FbxCharString folder = FolderPart(file);
    if (folder.IsEmpty()) folder = WorkingFolder();
    // The closing separator makes RelativeFolderPath count the last part as a folder and leaves
    // its file name empty; the real name is joined on afterwards. When both lie in the same
    // folder, the relative part is empty and the name stands alone.
    folder.AppendChar('/');
    FbxCharString relative = RelativeFolderPath(from, folder.Text());
    return Combine(relative.Text(), FileNamePart(file, true).Text(), true);
}

bool StaysInsideFolder(const char* folder, const char* name) {
    if (!folder || !*folder || !name || !*name) return false;
    FbxCharString base = AbsoluteOf(folder);
    if (base.IsEmpty()) return false;
    // A name without a root is put behind the folder before "..": with "/out", "../x" becomes "/x"
    // and fails the comparison below, while "a/../b" becomes "/out/b" and passes.
    FbxCharString target =
        StoredHasNoRoot(name) ? AbsoluteOf(Combine(base.Text(), name, false).Text()) : AbsoluteOfStored(name);
    // The closing "/" keeps "/outside/x" from matching the folder "/out". It also makes the base
    // longer than the folder's own path, so a name that resolves to the folder itself fails the
    // length test, as does an empty target.
    if (!EndsWithSeparator(base)) base.AppendChar('/');
    return target.Length() > base.Length() && std::strncmp(target.Text(), base.Text(), base.Length()) == 0;
}

bool FolderExists(const char* path) {
    platform::FileStatus status;
    return platform::StatPath(HostPath(path).Text(), status) && status.isFolder;
}

bool MakeFolders(const char* path) {
    if (!path || !*path) return false;
    FbxCharString full = AbsoluteOf(path);
    // The full path is empty when it climbs above the root, and nothing is made then.
    if (!IsHostAbsolute(full)) return false;
    // A file in the folder's place is no folder.
    if (FolderExists(full.Text())) return true;
    // Each level is created by its full path, so the working folder is never changed.
    for (int32_t i = 1; full.Text()[i]; ++i) {
        if (full.Text()[i] != '/') continue;
        // For "/a/b/c" the loop handles "/a/" and "/a/b/"; no separator follows the last level, so
        // that one is made after the loop.
        FbxCharString prefix = full.HeadChars(i + 1);
        // The second look for the folder covers one that another process made between the test and
        // the attempt; that counts as success.
        if (!platform::PathExists(prefix.Text()) && !platform::MakeFolder(prefix.Text()) &&
            !FolderExists(prefix.Text())) {
            return false;
        }
    }
    return platform::MakeFolder(full.Text()) || FolderExists(full.Text());
}

bool DeleteFolderTree(const char* path) {
    if (!path || std::strlen(path) < 2) return false;
    FbxCharString host = HostPath(path);
    // Tested after normalising, because a longer path can still mean the root: "/a/.." becomes
    // "/", the one normalised host path that ends with a separator.
    if (host.IsEmpty() || EndsWithSeparator(host)) return false;
    return platform::RemoveFolderTree(host.Text());
}

FbxCharString WorkingFolder() {
    FbxCharString folder;
    ReadWorkingFolder(folder);
    return folder;
}

void ChangeWorkingFolder(const char* path) {
    platform::SetWorkingFolder(HostPath(path).Text());
}

FbxCharString TemporaryFolder() {
    FbxCharString folder(platform::GetTemporaryFolder());
    CloseHostFolder(folder);
    return folder;
}

FbxCharString UniqueTempName(const char* folder, const char* prefix) {
    FbxCharString path = folder && *folder ? HostPath(folder) : FbxCharString();
    // A folder that was given but climbs above its root also comes out empty, and so falls back to
    // the temporary folder.
    if (path.IsEmpty()) path = TemporaryFolder();
    CloseHostFolder(path);
    path.AppendText(prefix ? prefix : "");
    path.AppendText("XXXXXX");
    // The call is given the path's own buffer, and that same text is returned as the new file's
    // name.
    std::FILE* file = platform::CreateUniqueTempFile(path.Data());
    if (!file) return FbxCharString();
    // Only the stream is closed; the empty file stays on disk to hold the name, and removing it is
    // left to the caller.
    std::fclose(file);
    return path;
}

}  // namespace vuvuvu::FbxFilePath

namespace vuvuvu {

bool FbxIsPlainName(const char* name, size_t length) {
    return platform::IsPlainName(name, length);
}

// The result is a view into the caller's text and lives no longer than it. A path ending with "/"
// has an empty leaf.
std::string_view FbxLeafOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Unlike FolderPart, this tells the root from no folder: "/x" gives "/", "a/x" gives "a", and "x"
// gives an empty view.
std::string_view FbxFolderOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    // An entry of the root is in "/", not in the working folder.
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace vuvuvu
