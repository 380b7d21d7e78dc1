/*
 * Keeps a blend mode and an alpha for each texture connected to a layered texture, matched to the
 * connections by position. Connection events maintain the match: a new source gets a default
 * record, and a departing one takes its record with it. The setters change existing records and
 * refuse positions without one. Code that alters the records must keep their order in step with
 * the texture sources.
 */
#include "vuvuvu/geometry/FbxLayeredTexture.h"

#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu {

constinit FbxClassHandle FbxLayeredTexture::ClassId;

namespace {

FbxFilterHandle TextureFilter() {
    return FbxObjectFilter::ForClass(FbxTexture::ClassId);
}

}  // namespace

FbxObject* FbxLayeredTexture::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxLayeredTexture>(manager, name, source);
}

FbxLayeredTexture* FbxLayeredTexture::Create(FbxObjectManager* manager, const char* name) {
    return manager ? static_cast<FbxLayeredTexture*>(manager->CreateObjectOfClass(ClassId, name)) : nullptr;
}

int32_t FbxLayeredTexture::TextureSourceCount() const {
    return RootProperty().GetSourceObjectCount(TextureFilter());
}

FbxObject* FbxLayeredTexture::TextureSourceAt(int32_t index) const {
    // The count uses the same filter as the fetch below, so positions run over texture sources
    // alone.
    if (index < 0 || index >= TextureSourceCount()) return nullptr;
    return RootProperty().GetSourceObject(TextureFilter(), index);
}

bool FbxLayeredTexture::LayerBlendModeAt(int32_t index, int32_t& code) const {
    if (index < 0 || index >= mRecords.Count()) return false;
    code = mRecords[index].blendMode;
    return true;
}

bool FbxLayeredTexture::SetLayerModeCode(int32_t index, int32_t code) {
    // Codes from 0 up are stored as given, with no upper limit checked.
    if (index < 0 || index >= mRecords.Count() || code < 0) return false;
    mRecords[index].blendMode = code;
    return true;
}

bool FbxLayeredTexture::SetLayerAlpha(int32_t index, double alpha) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (index < 0 || index >= mRecords.Count() || !(alpha >= 0.0 && alpha <= 1.0)) return false;
    mRecords[index].alpha = alpha;
    return true;
}

void FbxLayeredTexture::RemoveLayerRecord(int32_t index) {
    if (index < 0 || index >= mRecords.Count()) return;
    // Later records move down one place, just as the later sources do once the texture is gone.
    mRecords.RemoveAt(index);
}

bool FbxLayeredTexture::OnConnectionEvent(const FbxPropertyConnectionEvent& event) {
    const bool answer = FbxTexture::OnConnectionEvent(event);
    if (event.kind != FbxConnectionEventKind::eOfDestination || !event.source || !event.destination)
        return answer;
    if (event.destination->GetOwner() != this || !event.destination->IsSameAs(RootProperty())) return answer;
    FbxObject* texture = event.source->GetOwner();
    if (!texture || texture == this || event.source->GetId() != 0 ||
        !texture->GetRuntimeClassHandle().Inherits(FbxTexture::ClassId)) {
        return answer;
    }
    if (event.type == FbxConnectionEventType::eConnected) {
        const int32_t sources = TextureSourceCount();
        // When a second texture joins one record, sources is 2, so a record is appended and index
        // 1 gets the defaults. If enough records exist already, the last source's record is reset
        // instead.
        if (mRecords.Count() < sources) mRecords.Append({0, 0.0});
        const int32_t last = sources - 1;
        if (last >= 0 && last < mRecords.Count()) {
            mRecords[last].blendMode = static_cast<int32_t>(FbxLayerBlendMode::eNormal);
            mRecords[last].alpha = 1.0;
        }
    } else if (event.type == FbxConnectionEventType::eDisconnecting) {
        // This event is handled while the texture is still among the sources, since its position
        // names the record to drop. The search runs from the end.
        for (int32_t i = TextureSourceCount() - 1; i >= 0; --i) {
            if (TextureSourceAt(i) == texture) {
                RemoveLayerRecord(i);
                break;
            }
        }
    }
    return answer;
}

bool FbxLayeredTexture::IsEqual(const FbxLayeredTexture& other) const {
    const int32_t count = TextureSourceCount();
    if (count != other.TextureSourceCount()) return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t mode = 0;
        int32_t otherMode = 0;
        // Textures are compared by identity and in order, and a position lacking a record on
        // either side makes the two unequal.
        if (TextureSourceAt(i) != other.TextureSourceAt(i) || !LayerBlendModeAt(i, mode) ||
            !other.LayerBlendModeAt(i, otherMode) || mode != otherMode) {
            return false;
        }
    }
    return FbxTexture::IsEqual(other);
}

FbxObject& FbxLayeredTexture::CopyFrom(const FbxObject& other) {
    if (&other == this || !SameClassAs(other)) return *this;
    FbxTexture::CopyFrom(other);
    // Assigned after the base copy, so the records end up as the source's whatever that step did
    // to them.
    mRecords.Assign(static_cast<const FbxLayeredTexture&>(other).mRecords);
    return *this;
}

}  // namespace vuvuvu
