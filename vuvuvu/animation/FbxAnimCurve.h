#pragma once
// Animation curves: the scene objects holding one keyed float function of time.
// FbxAnimCurve is the interface every caller uses; FbxAnimCurveKFCurve, the only
// concrete curve, wraps one keyed curve store. Registration makes creating an
// FbxAnimCurve yield an FbxAnimCurveKFCurve, which reports the FbxAnimCurve class,
// so class filters by FbxAnimCurve find every curve.
//
// Queries never fail loudly: without a store or for an index outside the keys
// they answer the defaults documented with each operation.

#include <cstdint>

#include "vuvuvu/animation/FbxAnimCurveKey.h"
#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/base/time/FbxTimeValue.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/scenegraph/FbxAnimChannelEditors.h"

namespace vuvuvu {

// The abstract curve part: the cached extrapolation (store codes 1 to 5, counts
// with -1 for no limit), which the store holds a copy of.
class FbxAnimCurveBase : public FbxObject {
public:
    static FbxClassHandle ClassId;

    FbxAnimCurveBase(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}
    FbxClassHandle GetClassHandle() const override { return ClassId; }
    void BuildPropertyTable(const FbxObject* source) override;
    FbxObject& CopyFrom(const FbxObject& other) override;

    int32_t GetPreExtrapolation() const { return mPreMode; }
    int32_t GetPreExtrapolationCount() const { return mPreCount; }
    int32_t GetPostExtrapolation() const { return mPostMode; }
    int32_t GetPostExtrapolationCount() const { return mPostCount; }

protected:
    int32_t mPreMode = 1;
    int32_t mPreCount = 0;
    int32_t mPostMode = 1;
    int32_t mPostCount = 0;
};

class FbxAnimCurve : public FbxAnimCurveBase, public FbxAnimCurveKeyEditor {
public:
    static FbxClassHandle ClassId;
    static constexpr int64_t kNoTime = INT64_MAX;

    static FbxAnimCurve* Create(FbxObjectManager* manager, const char* name);
    // A curve in the object's manager, connected as a source of its root property.
    static FbxAnimCurve* CreateConnectedTo(FbxObject* object, const char* name);

    FbxAnimCurve(FbxObjectManager* manager, const char* name) : FbxAnimCurveBase(manager, name) {}
    FbxClassHandle GetClassHandle() const override { return ClassId; }

    virtual void RemoveAllKeys() = 0;
    int32_t KeyCount() const override = 0;
    // Index 0 to the key count; the count appends. False when the time would
    // not lie strictly between the neighbours' times.
    virtual bool ReplaceCurveKey(int32_t index, const FbxAnimCurveKey& key) = 0;
    virtual FbxTimeValue KeyTime(int32_t index) const = 0;
    virtual void SetKeyTime(int32_t index, FbxTimeValue time) = 0;
    virtual float Evaluate(FbxTimeValue time, int32_t* last = nullptr) = 0;
    virtual float EvaluateAtKeyIndex(double index) const = 0;
    virtual bool GetKeySpan(FbxTimeSpan& span) const = 0;
    virtual void PushExtrapolation() = 0;
    virtual void ReserveKeys(int32_t count) = 0;
    void BeginKeyEdit() override = 0;
    void EndKeyEdit() override = 0;
    virtual void SetKey(int32_t index, FbxTimeValue time, float value, int32_t interpolation,
                        int32_t tangentMode = eKFTangentAuto, float data0 = 0.0f, float data1 = 0.0f,
                        int32_t weightedMode = 0, float weight0 = 1.0f / 3.0f, float weight1 = 1.0f / 3.0f,
                        float velocity0 = 0.0f, float velocity1 = 0.0f) = 0;
    virtual double FindKeyIndex(FbxTimeValue time, int32_t* last = nullptr) const = 0;
    virtual void SetTcbKey(int32_t index, FbxTimeValue time, float value, float tension, float continuity,
                           float bias) = 0;
    virtual int32_t KeyInterpolation(int32_t index) const = 0;
    virtual void SetKeyInterpolation(int32_t index, int32_t interpolation) = 0;
    virtual int32_t KeyConstantMode(int32_t index) const = 0;
    virtual int32_t KeyTangentMode(int32_t index, bool includeOverrides = false) const = 0;
    virtual void SetKeyConstantMode(int32_t index, int32_t mode) = 0;
    virtual void SetKeyTangentMode(int32_t index, int32_t mode) = 0;
    virtual FbxAnimCurveKey GetKey(int32_t index) const = 0;
    virtual float KeyValue(int32_t index) const = 0;
    virtual void SetKeyValue(int32_t index, float value) = 0;
    virtual void AddToKeyValue(int32_t index, float delta) = 0;
    virtual void MultiplyKeyValue(int32_t index, float factor) = 0;
    virtual void MultiplyKeyTangents(int32_t index, float factor) = 0;
    virtual void SetKeyBreak(int32_t index, bool on) = 0;
    virtual bool KeyBreak(int32_t index) const = 0;
    virtual float KeyLeftDerivative(int32_t index) const = 0;
    virtual float KeyLeftAuto(int32_t index, bool applyClamp = false) const = 0;
    virtual KeyTangentRecord KeyLeftTangentRecord(int32_t index) const = 0;
    virtual float KeyRightDerivative(int32_t index) const = 0;
    virtual float KeyRightAuto(int32_t index, bool applyClamp = false) const = 0;
    virtual KeyTangentRecord KeyRightTangentRecord(int32_t index) const = 0;
    virtual bool IsKeyLeftWeighted(int32_t index) const = 0;
    virtual bool IsKeyRightWeighted(int32_t index) const = 0;
    virtual float KeyLeftWeight(int32_t index) const = 0;
    virtual float KeyRightWeight(int32_t index) const = 0;
    virtual float KeyLeftVelocity(int32_t index) const = 0;
    virtual float KeyRightVelocity(int32_t index) const = 0;
    virtual float EvaluateLeftDerivative(FbxTimeValue time, int32_t* last = nullptr) const = 0;
    virtual float EvaluateRightDerivative(FbxTimeValue time, int32_t* last = nullptr) const = 0;
    // Same class only: the object part, the extrapolation, then the store's
    // contents (with its keys when asked).
    virtual void CopyCurve(const FbxAnimCurve& other, bool withKeys) = 0;
    // The value of the float property this curve drives (destination n), else
    // the store's static value, else 0.
    virtual float ChannelValue(int32_t destinationIndex = 0) const = 0;
    virtual bool SetChannelValue(float value, int32_t destinationIndex = 0) = 0;
    // Pushes the cached extrapolation first, so the store handed out agrees.
    virtual KFCurve* GetKFCurve() = 0;
    // Index 0 to count-1 only.
    virtual bool ReplaceKey(int32_t index, const FbxAnimCurveKeyImplementation& key) = 0;
    // A key already at that time is replaced; -1 for a key without a record.
    virtual int32_t AddCurveKey(FbxTimeValue time, const FbxAnimCurveKey* key, int32_t* last = nullptr) = 0;
    virtual int32_t AddKey(FbxTimeValue time, const FbxAnimCurveKeyImplementation& key,
                           int32_t* last = nullptr) = 0;
    // A cubic auto key valued 0.
    virtual int32_t AddKeyAtTime(FbxTimeValue time, int32_t* last = nullptr) = 0;
    // A key that keeps the curve's shape; at an existing key's time its index.
    virtual int32_t InsertKey(FbxTimeValue time, int32_t* last = nullptr) = 0;
    virtual bool RemoveKey(int32_t index) = 0;
    virtual bool RemoveKeyRange(int32_t first, int32_t last) = 0;
    virtual bool ScaleAllValues(float factor) = 0;
    virtual bool ScaleAllValuesAndTangents(float factor) = 0;
    // Index 0 to the key count (the left side after the last key).
    virtual void SetKeyLeftDerivative(int32_t index, float derivative) = 0;
    virtual void SetKeyRightDerivative(int32_t index, float derivative) = 0;
    virtual void SetKeyLeftTangentRecord(int32_t index, const KeyTangentRecord& record,
                                         bool force = false) = 0;
    virtual void SetKeyRightTangentRecord(int32_t index, const KeyTangentRecord& record,
                                          bool force = false) = 0;
    virtual void SetKeyLeftWeight(int32_t index, float weight, bool adjustTangent = false) = 0;
    virtual void SetKeyRightWeight(int32_t index, float weight, bool adjustTangent = false) = 0;
    // Key version 4007 with legacy set, else 4009.
    virtual bool StoreToFile(FbxFieldFile& file, bool legacy = false) = 0;
    // The store's extrapolation read from the file becomes the curve's.
    virtual bool RetrieveFromFile(FbxFieldFile& file) = 0;

    // What unit conversion asks of a curve.
    void ScaleKeyValue(int32_t key, float factor) override { MultiplyKeyValue(key, factor); }
    void ScaleKeyTangents(int32_t key, float factor) override { MultiplyKeyTangents(key, factor); }

    void SetPreExtrapolation(int32_t mode);
    void SetPreExtrapolationCount(int32_t count);
    void SetPostExtrapolation(int32_t mode);
    void SetPostExtrapolationCount(int32_t count);
};

class FbxAnimCurveKFCurve final : public FbxAnimCurve {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);

    FbxAnimCurveKFCurve(FbxObjectManager* manager, const char* name) : FbxAnimCurve(manager, name) {}
    // Reports the class it stands in for.
    FbxClassHandle GetClassHandle() const override { return FbxAnimCurve::ClassId; }
    void BuildPropertyTable(const FbxObject* source) override;
    void TearDown(bool recursive) override;
    FbxObject& CopyFrom(const FbxObject& other) override;

    void RemoveAllKeys() override;
    int32_t KeyCount() const override { return mStore ? mStore->CountKeys() : 0; }
    bool ReplaceCurveKey(int32_t index, const FbxAnimCurveKey& key) override;
    FbxTimeValue KeyTime(int32_t index) const override;
    void SetKeyTime(int32_t index, FbxTimeValue time) override;
    float Evaluate(FbxTimeValue time, int32_t* last = nullptr) override {
        return mStore ? mStore->ValueAtTime(time, last) : 0.0f;
    }
    float EvaluateAtKeyIndex(double index) const override;
    bool GetKeySpan(FbxTimeSpan& span) const override;
    void PushExtrapolation() override;
    void ReserveKeys(int32_t count) override;
    void BeginKeyEdit() override;
    void EndKeyEdit() override;
    void SetKey(int32_t index, FbxTimeValue time, float value, int32_t interpolation,
                int32_t tangentMode = eKFTangentAuto, float data0 = 0.0f, float data1 = 0.0f,
                int32_t weightedMode = 0, float weight0 = 1.0f / 3.0f, float weight1 = 1.0f / 3.0f,
                float velocity0 = 0.0f, float velocity1 = 0.0f) override;
    double FindKeyIndex(FbxTimeValue time, int32_t* last = nullptr) const override;
    void SetTcbKey(int32_t index, FbxTimeValue time, float value, float tension, float continuity,
                   float bias) override;
    int32_t KeyInterpolation(int32_t index) const override;
    void SetKeyInterpolation(int32_t index, int32_t interpolation) override;
    int32_t KeyConstantMode(int32_t index) const override;
    int32_t KeyTangentMode(int32_t index, bool includeOverrides = false) const override;
    void SetKeyConstantMode(int32_t index, int32_t mode) override;
    void SetKeyTangentMode(int32_t index, int32_t mode) override;
    FbxAnimCurveKey GetKey(int32_t index) const override;
    float KeyValue(int32_t index) const override;
    void SetKeyValue(int32_t index, float value) override;
    void AddToKeyValue(int32_t index, float delta) override;
    void MultiplyKeyValue(int32_t index, float factor) override;
    void MultiplyKeyTangents(int32_t index, float factor) override;
    void SetKeyBreak(int32_t index, bool on) override;
    bool KeyBreak(int32_t index) const override;
    float KeyLeftDerivative(int32_t index) const override;
    float KeyLeftAuto(int32_t index, bool applyClamp = false) const override;
    KeyTangentRecord KeyLeftTangentRecord(int32_t index) const override;
    float KeyRightDerivative(int32_t index) const override;
    float KeyRightAuto(int32_t index, bool applyClamp = false) const override;
    KeyTangentRecord KeyRightTangentRecord(int32_t index) const override;
    bool IsKeyLeftWeighted(int32_t index) const override;
    bool IsKeyRightWeighted(int32_t index) const override;
    float KeyLeftWeight(int32_t index) const override;
    float KeyRightWeight(int32_t index) const override;
    float KeyLeftVelocity(int32_t index) const override;
    float KeyRightVelocity(int32_t index) const override;
    float EvaluateLeftDerivative(FbxTimeValue time, int32_t* last = nullptr) const override;
    float EvaluateRightDerivative(FbxTimeValue time, int32_t* last = nullptr) const override;
    void CopyCurve(const FbxAnimCurve& other, bool withKeys) override;
    float ChannelValue(int32_t destinationIndex = 0) const override;
    bool SetChannelValue(float value, int32_t destinationIndex = 0) override;
    KFCurve* GetKFCurve() override;
    bool ReplaceKey(int32_t index, const FbxAnimCurveKeyImplementation& key) override;
    int32_t AddCurveKey(FbxTimeValue time, const FbxAnimCurveKey* key, int32_t* last = nullptr) override;
    int32_t AddKey(FbxTimeValue time, const FbxAnimCurveKeyImplementation& key,
                   int32_t* last = nullptr) override;
    int32_t AddKeyAtTime(FbxTimeValue time, int32_t* last = nullptr) override;
    int32_t InsertKey(FbxTimeValue time, int32_t* last = nullptr) override;
    bool RemoveKey(int32_t index) override;
    bool RemoveKeyRange(int32_t first, int32_t last) override;
    bool ScaleAllValues(float factor) override;
    bool ScaleAllValuesAndTangents(float factor) override;
    void SetKeyLeftDerivative(int32_t index, float derivative) override;
    void SetKeyRightDerivative(int32_t index, float derivative) override;
    void SetKeyLeftTangentRecord(int32_t index, const KeyTangentRecord& record, bool force = false) override;
    void SetKeyRightTangentRecord(int32_t index, const KeyTangentRecord& record, bool force = false) override;
    void SetKeyLeftWeight(int32_t index, float weight, bool adjustTangent = false) override;
    void SetKeyRightWeight(int32_t index, float weight, bool adjustTangent = false) override;
    bool StoreToFile(FbxFieldFile& file, bool legacy = false) override;
    bool RetrieveFromFile(FbxFieldFile& file) override;

    // Each stores one cached field, then pushes all four into the store.
    void StorePreExtrapolationMode(int32_t mode);
    void StorePreRepetitionCount(int32_t count);
    void StorePostExtrapolationMode(int32_t mode);
    void StorePostRepetitionCount(int32_t count);
    // Takes the store over, destroying the one held unless it is the same.
    void ReplaceKFCurve(FbxOwned<KFCurve> store);
    // The store without pushing, for readers that only look.
    const KFCurve* Store() const { return mStore.get(); }

private:
    bool HasKey(int32_t index) const { return mStore && index >= 0 && index < mStore->CountKeys(); }
    // Writes a key's record at index 0 to count (count appends, growing the room
    // when none was reserved). False for an index outside that, a time out of
    // order, or no room.
    bool PutRecordAt(int32_t index, int64_t time, float value, const KFCurveKeyAttributeContents& contents,
                     bool checkOrder, bool allowAppend);

    FbxOwned<KFCurve> mStore;
};

}  // namespace vuvuvu
