/*
 * Converts the object names of a whole scene to and from the forms used in files, with one codec
 * for each of two format versions. Both share one walk over a fixed list of classes: each object's
 * name is copied into a record, the codec changes the record, and its name and namespace are
 * written back. Encoding for version 6 also leaves shapes out and gives reserved names a number
 * from a counter shared by the whole process.
 */
#include "vuvuvu/fileio/internal/FbxNameCodecs.h"

#include <atomic>
#include <cstring>

#include "vuvuvu/base/text/FbxNameRecord.h"
#include "vuvuvu/fileio/internal/FbxSourcesOfClass.h"
#include "vuvuvu/geometry/FbxDeformer.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/geometry/FbxSubDeformer.h"
#include "vuvuvu/geometry/FbxSurfaceMaterial.h"
#include "vuvuvu/geometry/FbxTexture.h"
#include "vuvuvu/objects/internal/FbxUpperClasses.h"
#include "vuvuvu/scenegraph/FbxGlobalSettings.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxNodeAttribute.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxVideo.h"

namespace vuvuvu {
namespace {

// Reserved names of FBX 6 files get their suffix from here; encodings on any
// thread draw distinct numbers.
std::atomic<int32_t> gSceneNameCounter{1};

// Only eEncodeV6 alters the walk; the other two values visit the same objects.
enum class Walk { eDecode, eEncodeV5, eEncodeV6 };

// The ten walked classes in order. Objects are taken by index while the index
// is below a count asked again after each one.
template <typename Visit>
void WalkCodedObjects(FbxScene& scene, Walk walk, Visit visit) {
    const FbxClassHandle classes[] = {
        FbxNode::ClassId,           FbxNodeAttribute::ClassId,   FbxUpper().pose.Get(),
        FbxGlobalSettings::ClassId, FbxSurfaceMaterial::ClassId, FbxTexture::ClassId,
        FbxVideo::ClassId,          FbxDeformer::ClassId,        FbxSubDeformer::ClassId,
        FbxUpper().constraint.Get()};
    for (const FbxClassHandle& objectClass : classes) {
        // The pose and constraint classes are looked up at run time, and a null handle is passed
        // over, not searched for.
        if (objectClass.IsNull()) continue;
        const FbxSourcesOfClass sources(objectClass);
        // Shapes are a kind of node attribute, so they turn up under that class and need no test
        // under the others.
        const bool skipShapes = walk == Walk::eEncodeV6 && objectClass == FbxNodeAttribute::ClassId;
        for (int32_t i = 0; i < sources.Count(scene); ++i) {
            FbxObject* object = sources.At(scene, i);
            if (!object) continue;
            if (skipShapes && object->GetRuntimeClassHandle().Inherits(FbxShape::ClassId)) continue;
            visit(*object);
        }
    }
}

bool DecodeSceneWith(FbxNameCodec& codec, FbxScene* scene) {
    if (!scene) return false;
    bool any = false;
    WalkCodedObjects(*scene, Walk::eDecode, [&](FbxObject& object) {
        FbxNameRecord record(object.GetName());
        // The codec call stands on the left of the || so that it runs for each object, even after
        // an earlier name has changed.
        any = codec.DecodeName(record) || any;
        object.SetNameSpacePrefix(record.NamespaceText());
        object.SetCurrentName(record.CurrentNameText());
    });
    return any;
}

bool EncodeSceneWith(FbxNameCodec& codec, FbxScene* scene, Walk walk) {
    if (!scene) return false;
    bool any = false;
    WalkCodedObjects(*scene, walk, [&](FbxObject& object) {
        FbxNameRecord record(object.GetName());
        // The false lets the codec replace reserved names, which the version 5 codec ignores.
        any = codec.EncodeName(record, false) || any;
        object.SetCurrentName(record.CurrentNameText());
        object.SetNameSpacePrefix(record.NamespaceText());
    });
    return any;
}

bool IsReservedSceneName(const char* name) {
    static constexpr char kScene[] = "SCENE";
    // sizeof counts the closing zero, so the length must be 6 - 1 = 5. "Scene1" ends here, and the
    // loop below needs no end test.
    if (std::strlen(name) != sizeof(kScene) - 1) return false;
    for (size_t i = 0; i < sizeof(kScene) - 1; ++i) {
        const char c = name[i];
        // Folds just the ASCII letters a to z, whatever the locale, so "Scene" and "scene" both
        // match.
        if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != kScene[i]) return false;
    }
    return true;
}

}  // namespace

bool FbxNameCodecV5::DecodeScene(FbxScene* scene) {
    return DecodeSceneWith(*this, scene);
}

bool FbxNameCodecV5::EncodeScene(FbxScene* scene) {
    return EncodeSceneWith(*this, scene, Walk::eEncodeV5);
}

bool FbxNameCodecV5::EncodeName(FbxNameRecord& name, bool) {
    return RecordName(name);
}

bool FbxNameCodecV6::DecodeScene(FbxScene* scene) {
    return DecodeSceneWith(*this, scene);
}

bool FbxNameCodecV6::EncodeScene(FbxScene* scene) {
    return EncodeSceneWith(*this, scene, Walk::eEncodeV6);
}

bool FbxNameCodecV6::EncodeName(FbxNameRecord& name, bool keepReserved) {
    bool changed = false;
    if (!keepReserved && IsReservedSceneName(name.CurrentNameText())) {
        // fetch_add returns the value before the addition: the first reserved name gets 1, the
        // next 2, also across scenes. Relaxed order is enough because only the number itself has
        // to be distinct.
        const int32_t number = gSceneNameCounter.fetch_add(1, std::memory_order_relaxed);
        name.SetCurrentName(AppendClashSuffix(name.CurrentNameText(), number).Text());
        changed = true;
    }
    // RecordName stands first so that it also runs for a renamed record, and it sees the name with
    // its suffix.
    return RecordName(name) || changed;
}

}  // namespace vuvuvu
