#pragma once
// The import options that turn parts of a read off, one list for FBX 7, 6 and 5
// files: each is on unless the settings say otherwise.

#include <cstdint>
#include <span>

namespace vuvuvu {

class FbxIOSettings;

struct FbxReadSwitches {
    enum Switch : int32_t {
        eAnimation,
        eAudio,
        eShape,
        eNormal,
        eBinormal,
        eTangent,
        eVertexColor,
        ePolygroup,
        eSmoothing,
        eUserData,
        eVisibility,
        eEdgeCrease,
        eVertexCrease,
        eHole,
        eCalculateLegacyShapeNormal,
        eLink,
        eConstraint,
        eExtractEmbeddedData,
        eMaterial,
        eTexture,
        kSwitchCount,
    };

    // Every switch on.
    constexpr FbxReadSwitches() {
        for (bool& one : on) one = true;
    }
    // Every switch off: a reader's own before its first document read loads them.
    static constexpr FbxReadSwitches AllOff() {
        FbxReadSwitches switches;
        for (bool& one : switches.on) one = false;
        return switches;
    }

    // A switch beside the option that turns it off, tied by name rather than by place.
    struct Row {
        Switch which;
        const char* path;
    };
    // The readers' table: each switch once, in any order.
    static std::span<const Row> Rows();
    static constexpr bool NamesEachSwitchOnce(std::span<const Row> rows) {
        int32_t seen[kSwitchCount] = {};
        for (const Row& row : rows) {
            if (row.which < 0 || row.which >= kSwitchCount || seen[row.which]++) return false;
        }
        for (const int32_t times : seen) {
            if (times != 1) return false;
        }
        return true;
    }

    bool operator[](Switch which) const { return on[which]; }
    bool& operator[](Switch which) { return on[which]; }

    // What the settings say of each switch of the rows; all on without settings.
    static FbxReadSwitches FromSettings(const FbxIOSettings* settings, std::span<const Row> rows = Rows());
    // The import option of a switch.
    static const char* PathOf(Switch which);

    bool on[kSwitchCount];
};

}  // namespace vuvuvu
