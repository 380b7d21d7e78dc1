/*
 * Writes the tracks held in the context as a binary animation file, then a text summary of the
 * same two counts. The summary is begun only after the animation file is finished, so a failure in
 * the first ends the call before the second.
 */
#include "converter/AnimationFileWriter.h"

#include <cstdint>

#include "converter/ConsoleLines.h"
#include "converter/ConversionRecords.h"
#include "converter/OutputFile.h"

namespace tarvik {

std::string AnimationSummaryText(const ConversionContext& context) {
    return "NumFrame:" + std::to_string(context.frameCount) +
           "\nNumBone:" + std::to_string(context.tracks.size()) + "\n";
}

bool WriteAnimationFile(const ConversionContext& context, const std::string& animationPath,
                        OutputSet& outputs) {
    if (context.frameCount <= 0) {
        PrintLine({"Not Animation File. Skip Convert"});
        outputs.Skip(animationPath);
        outputs.Skip(animationPath + ".txt");
        return true;
    }
    OutputFile file;
    if (!StartOutput(file, outputs, animationPath)) return false;
    file.PutInt32(context.frameCount);
    // With 2 frames and 3 tracks the file takes 8 + 3 x (4 + 2 x 64) = 404 bytes; with no tracks
    // it ends after these two counts.
    file.PutInt32(static_cast<int32_t>(context.tracks.size()));
    for (const BoneTrack& track : context.tracks) {
        file.PutInt32(static_cast<int32_t>(track.frames.size()));
        for (const Matrix4f& matrix : track.frames) file.PutWords(matrix.data(), matrix.size());
    }
    if (!FinishOutput(file, animationPath)) return false;
    return WriteSummaryFile(outputs, animationPath + ".txt", AnimationSummaryText(context));
}

}  // namespace tarvik
