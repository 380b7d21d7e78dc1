#pragma once
// The one failure of the extraction steps: data the converter cannot turn into its
// records (a mapping mode it does not take, an index outside the mesh, a model
// too large for the file's int32 counts). ConvertMain catches it and prints
// "Failed Extract <path>: <reason>"; no output file is written then.

#include <new>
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

// Memory ran out (the run's line refused a block) in one step of the extraction:
// what the step was building, for its refusal to name. It is an out-of-memory
// failure still, and carries only a fixed text, so making it takes no more memory.
class ExtractionStepOutOfMemory : public std::bad_alloc {
public:
    explicit ExtractionStepOutOfMemory(const char* subject) : mSubject(subject) {}
    const char* what() const noexcept override { return mSubject; }

private:
    const char* mSubject;
};

}  // namespace tarvik
