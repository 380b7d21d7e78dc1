#pragma once
// The one failure of the extraction steps: data the converter cannot turn into its
// records (a mapping mode it does not take, an index outside the mesh, a model
// too large for the file's int32 counts). ConvertMain catches it and prints
// "Failed Extract <path>: <reason>"; no output file is written then.

#include <stdexcept>
#include <string>

namespace tarvik {

class ExtractionError : public std::runtime_error {
public:
    // `memory`: the run's account refused the step, which a higher memory limit lifts.
    explicit ExtractionError(const std::string& reason, bool memory = false)
        : std::runtime_error(reason), mMemory(memory) {}
    bool IsMemory() const { return mMemory; }

private:
    bool mMemory;
};

}  // namespace tarvik
