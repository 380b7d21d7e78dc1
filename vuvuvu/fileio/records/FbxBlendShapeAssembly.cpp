/*
 * Builds blend shapes from stored shape records. A record's name is split into its parts, each
 * shape is put into a channel at full weight 100, and the finished blend shape joins its geometry.
 * Objects that cannot be attached are destroyed here, so callers must not touch them afterwards.
 */
#include "vuvuvu/fileio/records/internal/FbxBlendShapeAssembly.h"

#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {

FbxShapeRecordName FbxSplitShapeRecordName(const char* stored) {
    FbxShapeRecordName name;
    name.shape = RemoveNameSpacePrefix(stored);
    // "Face.Up.Smile" gives channel "Smile" and blend shape "Face.Up"; without a dot, the blend
    // shape name stays empty.
    const int32_t dot = name.shape.LastIndexOfChar('.');
    name.channel = dot >= 0 ? name.shape.SliceFrom(dot + 1) : name.shape;
    if (dot >= 0) name.blendShape = name.shape.HeadChars(dot);
    return name;
}

void FbxAttachShapeChannel(FbxBlendShape& blendShape, FbxBlendShapeChannel& channel, FbxShape& shape) {
    if (channel.AppendTargetShape(&shape, 100.0)) {
        blendShape.AttachSourceObject(&channel);
        return;
    }
    FbxObject::Destroy(&shape);
    FbxObject::Destroy(&channel);
}

void FbxKeepBlendShapeWithChannels(FbxGeometry& geometry, FbxBlendShape& blendShape, const char* name) {
    blendShape.SetCurrentName(name);
    if (blendShape.ChannelCount() > 0) {
        geometry.AttachDeformer(&blendShape);
    } else {
        FbxObject::Destroy(&blendShape);
    }
}

}  // namespace vuvuvu
