// The FBX 7 reader's Definitions and Objects sections over 1,000,000 "AnimationCurveNode"
// records of five "P" records each (a compound "d" and its numbers X, Y, Z, W), with a
// class template, in a 64-bit binary file the library's field writer makes.
//
// Timed in the same run, taking turns: ours reads Definitions and Objects into a
// scene; the floor walks the same records through the same read API, taking texts
// in place as ours does, then creates the same objects in the scene, keeps them by id
// and sets the same properties directly. Both must end with the same objects and
// values. Each run starts from a fresh manager; the median ratio of the runs is
// reported with its spread. Times are processor time.
// Ratio = ours / floor. The floor runs the library's field-file reading and makes
// library objects (so says the output): the ratio is the section reader's cost
// above both, not against a plain floor.

#include <benchmark/benchmark.h>

#include "bench/FbxBenchRatio.h"
#include "bench/FbxBenchTempFile.h"
#include "bench/FbxReaderV7BenchSession.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7.h"
#include "vuvuvu/fileio/records/internal/FbxObjectTypeList.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace {

using namespace vuvuvu;

constexpr int32_t kNodeCount = 1000000;
constexpr const char* kAxes[] = {"X", "Y", "Z", "W"};
constexpr int kRuns = 5;

void WriteP(FbxFieldFile& file, const char* name, const char* type, const char* flags, const double* value) {
    file.BeginWriteField("P");
    file.WriteStringValue(name);
    file.WriteStringValue(type);
    file.WriteStringValue("");
    file.WriteStringValue(flags);
    if (value) file.WriteDoubleValue(*value);
    file.EndWriteField();
}

void WriteNodeProperties(FbxFieldFile& file, int32_t k) {
    file.BeginWriteField("Properties70");
    file.BeginWriteBlock();
    WriteP(file, "d", "Compound", "", nullptr);
    for (int32_t axis = 0; axis < 4; ++axis) {
        const double value = double(k % 1000) + axis;
        const std::string name = std::string("d|") + kAxes[axis];
        WriteP(file, name.c_str(), "Number", "A", &value);
    }
    file.EndWriteBlock();
    file.EndWriteField();
}

bool WriteScene(const std::string& path) {
    FbxErrorState status;
    FbxFieldFile file(FbxRecordWidth::eWide, status);
    file.SetVersion7Mode(true);
    if (!file.CreateFileFromName(path.c_str(), FbxFieldFile::WriterKind::FbxWriter, 7500, true, false,
                                 nullptr))
        return false;
    file.BeginWriteField("Definitions");
    file.BeginWriteBlock();
    file.BeginWriteField("ObjectType");
    file.WriteStringValue("AnimationCurveNode");
    file.BeginWriteBlock();
    file.WriteIntField("Count", kNodeCount);
    file.BeginWriteField("PropertyTemplate");
    file.WriteStringValue("FbxAnimCurveNode");
    file.BeginWriteBlock();
    file.BeginWriteField("Properties70");
    file.BeginWriteBlock();
    WriteP(file, "d", "Compound", "", nullptr);
    file.EndWriteBlock();
    file.EndWriteField();
    file.EndWriteBlock();
    file.EndWriteField();
    file.EndWriteBlock();
    file.EndWriteField();
    file.EndWriteBlock();
    file.EndWriteField();
    file.BeginWriteField("Objects");
    file.BeginWriteBlock();
    for (int32_t k = 0; k < kNodeCount; ++k) {
        file.BeginWriteField("AnimationCurveNode");
        file.WriteInt64Value(1000 + k);
        file.WriteStringValue("AnimCurveNode::T");
        file.WriteStringValue("");
        file.BeginWriteBlock();
        WriteNodeProperties(file, k);
        file.EndWriteBlock();
        file.EndWriteField();
    }
    file.EndWriteBlock();
    file.EndWriteField();
    return file.Close();
}

// What both sides must end with: the sum of every node's "d|W".
double SumOfW(FbxScene& scene) {
    double sum = 0.0;
    for (int32_t i = 0; i < scene.GetSourceObjectCount(); ++i) {
        const FbxObject* object = scene.GetSourceObject(i);
        if (!object->IsA(FbxAnimCurveNode::ClassId)) continue;
        sum += object->RootProperty().FindByPath("d|W", "|", FbxNameMatch::eExact).GetDouble();
    }
    return sum;
}

using Session = bench::ReaderV7Session;

// Processor time: on a shared machine the wall clock mostly measures the others.
template <typename Body>
double Seconds(Body body) {
    const auto now = [] {
        timespec time{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
        return double(time.tv_sec) + 1e-9 * double(time.tv_nsec);
    };
    const double start = now();
    body();
    return now() - start;
}

double ReadOurs(const std::string& path, double& sum) {
    Session session(path);
    FbxObjectTypeList types;
    const double seconds = Seconds([&] {
        session.reader->ReadDefinitions(session.scene, types);
        session.reader->ReadObjectsSection(session.scene, types, nullptr);
    });
    sum = SumOfW(*session.scene);
    return seconds;
}

// The same walk through the read API, then the same objects made by hand, found again
// by id and given the same properties.
double ReadFloor(const std::string& path, double& sum) {
    Session session(path);
    FbxFieldFile& file = *session.reader->GetFieldFile();
    FbxObjectManager& manager = *session.manager;
    const double seconds = Seconds([&] {
        std::vector<double> values;
        values.reserve(size_t(kNodeCount) * 4);
        std::vector<int64_t> ids;
        ids.reserve(size_t(kNodeCount));
        std::unordered_map<int64_t, FbxObject*> byId;
        byId.reserve(size_t(kNodeCount));
        int32_t nodes = 0;
        if (file.OpenReadField("Definitions")) {
            if (file.EnterReadBlock()) {
                while (file.OpenReadField("ObjectType")) file.CloseReadField();
                file.LeaveReadBlock();
            }
            file.CloseReadField();
        }
        if (file.OpenReadField("Objects") && file.EnterReadBlock()) {
            while (file.OpenReadField("AnimationCurveNode")) {
                ids.push_back(file.ReadInt64Value());
                file.ReadStoredText();
                file.ReadStringView();
                if (file.EnterReadBlock()) {
                    if (file.OpenReadField("Properties70") && file.EnterReadBlock()) {
                        const int32_t count = file.CountFields("P");
                        for (int32_t i = 0; i < count; ++i) {
                            if (!file.OpenReadFieldAt("P", i)) continue;
                            for (int v = 0; v < 4; ++v) file.ReadStringView();
                            if (i > 0) values.push_back(file.ReadDoubleValue());
                            file.CloseReadField();
                        }
                        file.LeaveReadBlock();
                        file.CloseReadField();
                    }
                    file.LeaveReadBlock();
                }
                file.CloseReadField();
                ++nodes;
            }
            file.LeaveReadBlock();
            file.CloseReadField();
        }
        for (int32_t k = 0; k < nodes; ++k) {
            FbxObject* node = manager.CreateObjectOfClass(FbxAnimCurveNode::ClassId, "T");
            byId.emplace(ids[size_t(k)], node);
            const FbxPropertyRef root = node->RootProperty();
            root.BeginBatch();
            const FbxPropertyRef compound =
                FbxPropertyRef::CreateDynamic(node, FbxCompoundDataType, "d", "", true, nullptr);
            for (int32_t axis = 0; axis < 4; ++axis) {
                const FbxPropertyRef channel =
                    FbxPropertyRef::FindOrCreate(compound, FbxNumberDataType, kAxes[axis], "", true, nullptr);
                channel.SetFlag(0x2, true);
                channel.SetValueTyped(&values[size_t(k) * 4 + axis], FbxValueType::Number, true);
            }
            root.EndBatch();
            session.scene->AttachSourceObject(node);
        }
    });
    sum = SumOfW(*session.scene);
    return seconds;
}

void BM_Fbx7DefinitionsAndObjects(benchmark::State& state) {
    const std::string path = bench::RunOwnTempPath("vuvuvu-bench-fbx7-objects", ".fbx");
    if (!WriteScene(path)) {
        state.SkipWithError("the benchmark file could not be written");
        return;
    }
    for (auto _ : state) {
        bench::MeasureReadsInTurns(state, kRuns, path, &ReadOurs, &ReadFloor,
                                   [](double sum) { return sum != 0.0; });
    }
    std::filesystem::remove(path);
    state.counters["nodes"] = kNodeCount;
    state.SetLabel("floor uses the library's field-file read API and library objects");
}
BENCHMARK(BM_Fbx7DefinitionsAndObjects)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
