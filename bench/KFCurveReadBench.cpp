// Reading keyed curves from a binary field file: 200 curves of 50,000 keys
// (10 M keys in all, attributes in runs of 500 keys) read through KFCurve::Retrieve
// into reused curves, against the floor of reading the same records' arrays through
// the field file and copying the decoded arrays into flat storage, in the same run.
// Both open the file afresh each time. Times are processor time; the walks take
// turns, and the ratio (ours / floor, target at most 2) is per repetition, printed
// as median and range. The floor runs the library's field-file reading (so says the
// output): the ratio is the curve store's cost above it.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "FbxBenchTiming.h"
#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"

namespace {

using namespace vuvuvu;

constexpr int kCurves = 200;
constexpr int kKeys = 50000;
constexpr int kRun = 500;
constexpr int kRepetitions = 7;
constexpr int32_t kFileVersion = 7500;

void FillCurve(KFCurve& curve, int seed) {
    curve.ReserveKeys(kKeys, true);
    int64_t time = 0;
    KFCurveKeyAttributeContents contents = {};
    for (int k = 0; k < kKeys; ++k) {
        curve.FillKey(k, FbxTimeValue(time), static_cast<float>((k * 7 + seed) % 1000) * 0.01f);
        time += FbxTimeValue::kTicksPerSecond / 30;
        if (k % kRun == 0) {
            contents = {k % 1000 == 0 ? 0x408u : 0x2108u, static_cast<float>(k % 97), 0.25f,
                        3333u | 3333u << 16, 0};
        }
        curve.KeySetAttribute(k, contents);
    }
    // Each run of keys shares its first key's attribute.
    curve.ShareIdenticalAttributes(0, kKeys);
}

std::string WriteFile(const std::vector<FbxOwned<KFCurve>>& curves) {
    const std::string path = "/tmp/vuvuvu-kfcurve-read-bench-" + std::to_string(std::time(nullptr)) + ".fbx";
    FbxErrorState status;
    FbxFieldFile file(FbxRecordWidth::eWide, status);
    file.SetVersion7Mode(true);
    file.SetCompressArrays(false);
    if (!file.CreateFileFromName(path.c_str(), FbxFieldFile::WriterKind::FbxWriter, kFileVersion, true, false,
                                 nullptr)) {
        std::abort();
    }
    for (const FbxOwned<KFCurve>& curve : curves) {
        file.BeginWriteField("Curve");
        file.BeginWriteBlock();
        curve->Store(file, false, false, KFCurve::kLatestKeyVersion);
        file.EndWriteBlock();
        file.EndWriteField();
    }
    if (!file.Close()) std::abort();
    return path;
}

struct FlatCurve {
    std::vector<int64_t> times;
    std::vector<float> values;
    std::vector<uint32_t> flags;
    std::vector<float> data;
    std::vector<uint32_t> runs;
};

template <typename T>
void CopyArray(FbxFieldFile& file, const char* name, const T* (FbxFieldFile::*read)(int32_t&),
               std::vector<T>& out) {
    if (!file.OpenReadField(name)) std::abort();
    int32_t count = 0;
    const T* items = (file.*read)(count);
    out.resize(count);
    std::memcpy(out.data(), items, sizeof(T) * count);
    file.CloseReadField();
}

uint64_t Floor(const std::string& path, std::vector<FlatCurve>& flat) {
    FbxErrorState status;
    FbxFieldFile file(FbxRecordWidth::eWide, status);
    file.SetVersion7Mode(true);
    if (!file.OpenFileForRead(path.c_str(), nullptr, false, true, nullptr)) std::abort();
    uint64_t sum = 0;
    for (FlatCurve& curve : flat) {
        if (!file.OpenReadField("Curve") || !file.EnterReadBlock()) std::abort();
        sum += static_cast<uint64_t>(file.ReadDoubleField("Default", 0.0));
        sum += static_cast<uint64_t>(file.ReadIntField("KeyVer", 0));
        CopyArray(file, "KeyTime", &FbxFieldFile::ReadInt64ArrayValue, curve.times);
        CopyArray(file, "KeyValueFloat", &FbxFieldFile::ReadFloatArrayValue, curve.values);
        CopyArray(file, "KeyAttrFlags", &FbxFieldFile::ReadUIntArrayValue, curve.flags);
        CopyArray(file, "KeyAttrDataFloat", &FbxFieldFile::ReadFloatArrayValue, curve.data);
        CopyArray(file, "KeyAttrRefCount", &FbxFieldFile::ReadUIntArrayValue, curve.runs);
        sum += static_cast<uint64_t>(curve.times.back()) + curve.flags.size() + curve.runs.size();
        file.LeaveReadBlock();
        file.CloseReadField();
    }
    return sum;
}

uint64_t Ours(const std::string& path, std::vector<FbxOwned<KFCurve>>& curves) {
    FbxErrorState status;
    FbxFieldFile file(FbxRecordWidth::eWide, status);
    file.SetVersion7Mode(true);
    if (!file.OpenFileForRead(path.c_str(), nullptr, false, true, nullptr)) std::abort();
    uint64_t sum = 0;
    for (FbxOwned<KFCurve>& curve : curves) {
        if (!file.OpenReadField("Curve") || !file.EnterReadBlock()) std::abort();
        if (!curve->Retrieve(file, false, false) || status.IsError()) std::abort();
        sum += static_cast<uint64_t>(curve->GetKeyTime(curve->CountKeys() - 1).Ticks()) + curve->CountKeys();
        file.LeaveReadBlock();
        file.CloseReadField();
    }
    return sum;
}

}  // namespace

int main() {
    KFCurve::InitKeyPools();
    std::string path;
    {
        std::vector<FbxOwned<KFCurve>> source;
        for (int c = 0; c < kCurves; ++c) {
            source.push_back(KFCurve::Create());
            FillCurve(*source.back(), c);
        }
        path = WriteFile(source);
    }
    std::vector<FbxOwned<KFCurve>> curves;
    for (int c = 0; c < kCurves; ++c) curves.push_back(KFCurve::Create());
    std::vector<FlatCurve> flat(kCurves);

    // Once each first, so both read from the page cache and reuse their storage.
    uint64_t floorSum = Floor(path, flat);
    uint64_t oursSum = Ours(path, curves);
    std::vector<double> floorTimes, oursTimes, ratios;
    for (int r = 0; r < kRepetitions; ++r) {
        const double floor = bench::ProcessSeconds(floorSum, [&] { return Floor(path, flat); });
        const double ours = bench::ProcessSeconds(oursSum, [&] { return Ours(path, curves); });
        floorTimes.push_back(floor);
        oursTimes.push_back(ours);
        ratios.push_back(ours / floor);
    }
    std::remove(path.c_str());
    int64_t keys = 0;
    for (const FbxOwned<KFCurve>& curve : curves) keys += curve->CountKeys();
    const bench::Spread f = bench::SpreadOf(floorTimes), o = bench::SpreadOf(oursTimes),
                        q = bench::SpreadOf(ratios);
    std::printf("%d curves, %lld keys, %d repetitions (median [min, max]); checksums %llu %llu\n", kCurves,
                static_cast<long long>(keys), kRepetitions, static_cast<unsigned long long>(floorSum),
                static_cast<unsigned long long>(oursSum));
    std::printf("  floor, arrays copied out      %7.3f s [%.3f, %.3f]  (through the library's field file)\n",
                f.median, f.low, f.high);
    std::printf("  KFCurve::Retrieve             %7.3f s [%.3f, %.3f]\n", o.median, o.low, o.high);
    std::printf("  ratio (target <= 2)           %7.3f [%.3f, %.3f]\n", q.median, q.low, q.high);
    return 0;
}
