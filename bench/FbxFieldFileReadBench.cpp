// Reading one scene (models with property blocks, meshes with large arrays) through
// the field file's read API, against the floor of loading the same blocks and decoding
// the same arrays with the block classes directly; and the text form of the same scene
// through the read API against the binary form. Prints the times and both ratios.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FbxBenchTiming.h"
#include "vuvuvu/base/FbxErrorState.h"
#include "vuvuvu/fileio/fieldfile/FbxFieldBlock.h"
#include "vuvuvu/fileio/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/fieldfile/FbxFieldValues.h"
#include "vuvuvu/fileio/fieldfile/FbxFileChannel.h"

namespace {

using namespace vuvuvu;

uint64_t Bits(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Every value of the scene through the read API, as a reader walks it.
uint64_t WalkApi(const std::string& path) {
    FbxErrorState status;
    FbxFieldFile file(FbxRecordWidth::eNarrow, status);
    file.SetVersion7Mode(true);
    if (!file.OpenProject(path.c_str(), nullptr, false, true, nullptr)) std::abort();
    uint64_t sum = 0;
    if (!file.OpenReadField("Objects") || !file.EnterReadBlock()) std::abort();
    while (file.OpenReadField("Model")) {
        sum += uint64_t(file.ReadInt64Value()) + file.ReadStringValue()[0] + file.ReadStringValue()[0];
        if (file.EnterReadBlock()) {
            sum += uint64_t(file.ReadIntField("Version", 0));
            if (file.OpenReadField("Properties70") && file.EnterReadBlock()) {
                while (file.OpenReadField("P")) {
                    for (int k = 0; k < 4; ++k) sum += uint64_t(file.ReadStringValue()[0]);
                    while (file.RemainingValueCount() > 0) sum += Bits(file.ReadDoubleValue());
                    file.CloseReadField();
                }
                file.LeaveReadBlock();
            }
            file.CloseReadField();
            file.LeaveReadBlock();
        }
        file.CloseReadField();
    }
    while (file.OpenReadField("Geometry")) {
        sum += uint64_t(file.ReadInt64Value()) + file.ReadStringValue()[0] + file.ReadStringValue()[0];
        if (file.EnterReadBlock()) {
            int32_t count = 0;
            for (const char* name : {"Vertices", "Normals"}) {
                if (file.OpenReadField(name)) {
                    const double* items = file.ReadDoubleArrayValue(count);
                    sum += uint64_t(count) + (count ? Bits(items[count - 1]) : 0);
                    file.CloseReadField();
                }
            }
            if (file.OpenReadField("PolygonVertexIndex")) {
                const int32_t* items = file.ReadIntArrayValue(count);
                sum += uint64_t(count) + (count ? uint64_t(items[count - 1]) : 0);
                file.CloseReadField();
            }
            file.LeaveReadBlock();
        }
        file.CloseReadField();
    }
    return sum;
}

FbxFieldValues* Occurrence(FbxFieldBlock* block, const char* name, int32_t i) {
    FbxFieldGroup* group = block->FindGroup(name);
    return group ? group->At(i) : nullptr;
}

FbxFieldBlock* Enter(FbxFieldBlock* block, FbxFieldValues* values) {
    if (!values || values->ChildOffset() == 0) return nullptr;
    FbxFieldBlock* child = block->OpenChildBlock(values->ChildOffset(), values->ChildEnd());
    if (!child->Load()) std::abort();
    return child;
}

// The same values with the block classes alone: the floor of the read API.
uint64_t WalkBlocks(const std::string& path) {
    FbxFileChannel channel;
    if (!channel.Open(path.c_str(), FbxOpenMode::eRead, true, 8)) std::abort();
    // The section starts where the header extension (right after the 27-byte header) ends.
    unsigned char end[4];
    if (channel.Seek(27) != 0 || channel.Read(end, 4) != 4) std::abort();
    int64_t sectionStart =
        int64_t(end[0]) | int64_t(end[1]) << 8 | int64_t(end[2]) << 16 | int64_t(end[3]) << 24;
    FbxFieldBlock root(&channel, sectionStart, true, false, FbxRecordWidth::eNarrow);
    if (!root.Load()) std::abort();
    uint64_t sum = 0;
    FbxFieldBlock* objects = Enter(&root, Occurrence(&root, "Objects", 0));
    FbxFieldGroup* models = objects->FindGroup("Model");
    for (int32_t m = 0; models && m < models->Count(); ++m) {
        FbxFieldValues* model = models->At(m);
        sum +=
            uint64_t(model->Int64At(0, false)) + model->StringAt(1, false)[0] + model->StringAt(2, false)[0];
        if (FbxFieldBlock* inside = Enter(objects, model)) {
            FbxFieldValues* version = Occurrence(inside, "Version", 0);
            sum += uint64_t(version ? version->IntAt(0, false) : 0);
            if (FbxFieldBlock* props = Enter(inside, Occurrence(inside, "Properties70", 0))) {
                FbxFieldGroup* ps = props->FindGroup("P");
                for (int32_t p = 0; ps && p < ps->Count(); ++p) {
                    FbxFieldValues* values = ps->At(p);
                    for (int k = 0; k < 4; ++k) sum += uint64_t(values->StringAt(k, false)[0]);
                    for (int k = 4; k < values->Count(); ++k) sum += Bits(values->DoubleAt(k, false));
                }
                inside->CloseChildBlock();
            }
            objects->CloseChildBlock();
        }
    }
    FbxFieldGroup* geometries = objects->FindGroup("Geometry");
    for (int32_t g = 0; geometries && g < geometries->Count(); ++g) {
        FbxFieldValues* geometry = geometries->At(g);
        sum += uint64_t(geometry->Int64At(0, false)) + geometry->StringAt(1, false)[0] +
               geometry->StringAt(2, false)[0];
        if (FbxFieldBlock* inside = Enter(objects, geometry)) {
            int32_t count = 0;
            for (const char* name : {"Vertices", "Normals"}) {
                if (FbxFieldValues* values = Occurrence(inside, name, 0)) {
                    const double* items = values->DoubleArrayAt(0, count, false);
                    sum += uint64_t(count) + (count ? Bits(items[count - 1]) : 0);
                }
            }
            if (FbxFieldValues* values = Occurrence(inside, "PolygonVertexIndex", 0)) {
                const int32_t* items = values->IntArrayAt(0, count, false);
                sum += uint64_t(count) + (count ? uint64_t(items[count - 1]) : 0);
            }
            objects->CloseChildBlock();
        }
    }
    return sum;
}

}  // namespace

int main() {
    const char* folder = std::getenv("TMPDIR");
    std::string base = std::string(folder && *folder ? folder : "/tmp") + "/vuvuvu-field-read-bench";
    std::string binary = base + ".fbx", text = base + "-ascii.fbx";
    std::string source = __FILE__;
    std::string script = source.substr(0, source.rfind("bench/")) + "tests/fixtures/fbxfieldfiles.py";
    std::string command = "python3 \"" + script + "\" --scene \"" + binary + "\" \"" + text + "\"";
    if (std::system(command.c_str()) != 0) return 1;

    uint64_t floorSum = 0, apiSum = 0, textSum = 0;
    double floor = bench::BestSeconds(5, floorSum, [&] { return WalkBlocks(binary); });
    double api = bench::BestSeconds(5, apiSum, [&] { return WalkApi(binary); });
    double textApi = bench::BestSeconds(5, textSum, [&] { return WalkApi(text); });
    std::printf("block-level walk, binary   %8.3f s\n", floor);
    std::printf("read API walk, binary      %8.3f s   ratio to block level %.2f (target <= 1.2)\n", api,
                api / floor);
    std::printf("read API walk, text form   %8.3f s   ratio to binary      %.2f (target <= 3)\n", textApi,
                textApi / api);
    if (floorSum != apiSum || apiSum != textSum) {
        std::printf("checksums differ: %llu %llu %llu\n", (unsigned long long)floorSum,
                    (unsigned long long)apiSum, (unsigned long long)textSum);
        return 1;
    }
    std::remove(binary.c_str());
    std::remove(text.c_str());
    return 0;
}
