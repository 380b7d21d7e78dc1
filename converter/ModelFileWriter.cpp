/*
 * Turns a finished conversion context into two outputs: a packed binary model and a readable
 * summary of the same data. The context is only read, so extraction and weight normalization must
 * already be done. The binary is written front to back with each list's count ahead of its items,
 * since a reader has no other way to find where a list ends. The summary is built in memory and
 * written only after the binary has finished without error.
 */
#include "converter/ModelFileWriter.h"

#include <bit>
#include <cstdint>

#include "converter/ConsoleLines.h"
#include "converter/ConversionRecords.h"
#include "converter/OutputFile.h"

namespace tarvik {

namespace {

// The file stores counts as int32, so a size above 2147483647 would wrap to a wrong value here;
// nothing is checked at this point, and the limit has to be kept when the lists are filled.
int32_t Count32(size_t size) {
    return static_cast<int32_t>(size);
}

// Fields are copied one by one, so the file's order (uv before normal) does not depend on how the
// struct is laid out. 16 words of 4 bytes give the 64-byte record.
void PutVertex(OutputFile& file, const ModelVertex& vertex) {
    const uint32_t words[16] = {
        std::bit_cast<uint32_t>(vertex.position[0]),   std::bit_cast<uint32_t>(vertex.position[1]),
        std::bit_cast<uint32_t>(vertex.position[2]),   std::bit_cast<uint32_t>(vertex.uv[0]),
        std::bit_cast<uint32_t>(vertex.uv[1]),         std::bit_cast<uint32_t>(vertex.normal[0]),
        std::bit_cast<uint32_t>(vertex.normal[1]),     std::bit_cast<uint32_t>(vertex.normal[2]),
        std::bit_cast<uint32_t>(vertex.boneIndex[0]),  std::bit_cast<uint32_t>(vertex.boneIndex[1]),
        std::bit_cast<uint32_t>(vertex.boneIndex[2]),  std::bit_cast<uint32_t>(vertex.boneIndex[3]),
        std::bit_cast<uint32_t>(vertex.boneWeight[0]), std::bit_cast<uint32_t>(vertex.boneWeight[1]),
        std::bit_cast<uint32_t>(vertex.boneWeight[2]), std::bit_cast<uint32_t>(vertex.boneWeight[3]),
    };
    file.PutWords(words, 16);
}

void PutModel(OutputFile& file, const ConversionContext& context) {
    file.PutInt32(context.meshCount);
    file.PutInt32(context.polygonCount);
    // Taken from the list itself, so the count matches the records that follow.
    file.PutInt32(Count32(context.vertices.size()));
    for (const ModelVertex& vertex : context.vertices) PutVertex(file, vertex);
    file.PutInt32(Count32(context.indices.size()));
    file.PutWords(context.indices.data(), context.indices.size());
    file.PutInt32(Count32(context.meshes.size()));
    for (const MeshEntry& mesh : context.meshes) {
        // Texts vary in length and get no padding: "Body" takes 4 + 4 bytes, so entries can only
        // be read in sequence.
        file.PutText(mesh.materialName);
        file.PutText(mesh.textureName);
        file.PutInt32(mesh.polygonCount);
    }
    file.PutInt32(Count32(context.bones.size()));
    for (const BoneEntry& bone : context.bones) {
        file.PutText(bone.name);
        file.PutInt32(bone.parentIndex);
        // No count precedes the matrix; it must hold exactly 16 values or a reader loses its
        // place.
        file.PutWords(bone.matrix.data(), bone.matrix.size());
    }
}

void AppendCountLine(std::string& text, std::string_view key, int64_t value) {
    text.append(key).append(":").append(std::to_string(value)).append("\n");
}

// Gives lines such as "Mesh[skin]:skin.png". Both texts end at their first NUL here, while the
// binary keeps all their bytes.
void AppendNamedLine(std::string& text, std::string_view key, std::string_view name, std::string_view value) {
    text.append(key)
        .append("[")
        .append(TextUpToNul(name))
        .append("]:")
        .append(TextUpToNul(value))
        .append("\n");
}

}  // namespace

std::string ModelSummaryText(const ConversionContext& context) {
    std::string text;
    AppendCountLine(text, "VertexCount", context.vertexCount);
    AppendCountLine(text, "PolygonCount", context.polygonCount);
    AppendCountLine(text, "MeshCount", context.meshCount);
    AppendCountLine(text, "MaterialCount", Count32(context.materials.Size()));
    for (const MaterialMap::Entry& material : context.materials)
        AppendNamedLine(text, "Material", material.first, material.second);
    for (const MeshEntry& mesh : context.meshes)
        AppendNamedLine(text, "Mesh", mesh.materialName, mesh.textureName);
    for (const BoneEntry& bone : context.bones)
        text.append("Bone:").append(TextUpToNul(bone.name)).append("\n");
    return text;
}

bool WriteModelFile(const ConversionContext& context, const std::string& modelPath, OutputSet& outputs) {
    if (context.meshCount <= 0) {
        PrintLine({"Not 3DModel File. Skip Convert"});
        outputs.Skip(modelPath);
        outputs.Skip(modelPath + ".txt");
        return true;
    }
    OutputFile file;
    if (!StartOutput(file, outputs, modelPath)) return false;
    // The put calls report nothing; a failed write is remembered and surfaces in FinishOutput.
    PutModel(file, context);
    if (!FinishOutput(file, modelPath)) return false;
    return WriteSummaryFile(outputs, modelPath + ".txt", ModelSummaryText(context));
}

}  // namespace tarvik
