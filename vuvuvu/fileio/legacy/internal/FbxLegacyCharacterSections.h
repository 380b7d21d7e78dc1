#pragma once
// Characters of FBX 6 and FBX 5 files: the link blocks that tie a skeleton's nodes to
// the character's link slots, their offsets and rotation limits, and, in early FBX 5
// files, the "CHARACTER" sections with their control sets and "PARAM" filter
// settings. The section readers work on a small context so tests drive them on
// fixture files; the dispatch rows and the FBX 5 section walk build it from a reader.

#include <cstdint>
#include <functional>

namespace vuvuvu {

class FbxCharacter;
class FbxFieldFile;
class FbxFileReaderV5;
class FbxFileReaderV6;
class FbxNode;
class FbxObject;
class FbxScene;
struct FbxLegacyObjectRecord;

struct FbxLegacyCharacterContext {
    explicit FbxLegacyCharacterContext(FbxFieldFile& fieldFile) : file(fieldFile) {}

    FbxFieldFile& file;
    // FBX 5 files of the early layout: links name their node ("MODEL"), characters
    // carry their input, filter set and control set.
    bool earlyLayout = false;
    // The node of a name (without class prefix) in the FBX 5 node name table; none
    // finds nothing.
    std::function<FbxNode*(const char*)> findNode;
    // The format's property block of the current block into the object.
    std::function<bool(FbxObject&)> readProperties;

    FbxNode* FindNode(const char* name) const { return findNode ? findNode(name) : nullptr; }
};

// The body of an FBX 6 character in the current block.
void ReadLegacyCharacterV6(const FbxLegacyCharacterContext& context, FbxCharacter& character);
// The body of an FBX 5 character in the current block, with its input: type 0 an
// actor, 1 a character (index among the scene's characters), 2 its control-set plug;
// -1 for an index the file does not give.
void ReadLegacyCharacterV5(const FbxLegacyCharacterContext& context, FbxCharacter& character,
                           int32_t& inputType, int32_t& inputIndex);
// The "CHARACTER" sections of an early-layout FBX 5 file at the current block: the
// characters made in the scene, then each one's control-set plug ("<name>_Ctrl")
// and input connected. Nothing for a file of the later layout.
void ReadLegacyCharacterSectionsV5(const FbxLegacyCharacterContext& context, FbxScene& scene);

// The dispatch rows: a character the scene made, read and named for connections.
void FbxV6ReadCharacter(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
void FbxV5ReadCharacter(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record);
// The FBX 5 document read's step: the section walk above with the reader's tables.
void FbxV5ReadCharacterSections(FbxFileReaderV5& reader, FbxScene& scene);

}  // namespace vuvuvu
