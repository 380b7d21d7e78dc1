#pragma once
// The memory the mesh pass may hold. Every input is held to 64 x its size plus
// 256 MiB (the line); a file of a few hundred kilobytes can name tens of millions
// of triangles, whose indices alone would pass it. The pass counts the scene's
// mesh arrays it reads (points, corners and polygon records, at the sizes the
// reader keeps them) and charges each list it makes or grows before the
// allocation, giving back what it frees; a charge past the line ends the run with
// an ExtractionError instead. Valid meshes are charged what they take, so the
// files of any mesh within the line come out as before.

#include <cstdint>

namespace vuvuvu {
class FbxMesh;
class FbxScene;
}  // namespace vuvuvu

namespace tarvik {

// 64 x the input's size + 256 MiB, the run's account's line
// (vuvuvu::FbxMemoryAccount::LimitForFileSize), saturating.
uint64_t MemoryLine(uint64_t inputBytes);

// What a mesh keeps of its points, corners and polygon records, and of those it
// was converted from.
uint64_t MeshArrayBytes(const vuvuvu::FbxMesh& mesh);

// What cutting the scene's meshes into triangles builds beside them, from their
// polygon sizes alone: per new corner its index, its share of the per-triangle
// source list and polygon record, and its item of each layer array mapped by
// polygon vertex (per new triangle for those mapped by polygon); a polygon past
// the triangulator's size takes its strip's positions too. Meshes made of
// triangles already, or that cannot be cut, build nothing.
uint64_t TriangulationBytes(const vuvuvu::FbxScene& scene);
// Whether the scene's meshes and what their cut builds stay within the line.
bool TriangulationFitsInput(const vuvuvu::FbxScene& scene, uint64_t inputBytes);

class ExtractionBudget {
public:
    explicit ExtractionBudget(uint64_t limit) : mLimit(limit) {}

    // Throws ExtractionError ("model past the memory the file allows") when the bytes
    // would take what is held past the limit; nothing is charged then.
    void Charge(uint64_t bytes);
    void Give(uint64_t bytes) { mHeld -= bytes < mHeld ? bytes : mHeld; }
    uint64_t Held() const { return mHeld; }
    uint64_t Limit() const { return mLimit; }

private:
    uint64_t mLimit;
    uint64_t mHeld = 0;
};

}  // namespace tarvik
