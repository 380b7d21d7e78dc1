#pragma once
// What the option trees ask of the manager's format registry: that every reader,
// or every writer, add its own options to a settings object. The registry lives
// in the import framework, above this subsystem, so it reaches the manager through
// this interface (FbxObjectManager::SetFormatOptionSource) when it is made.

namespace vuvuvu {

class FbxObject;

class FbxFormatOptionSource {
public:
    virtual void FillReaderIOSettings(FbxObject& settings) = 0;
    virtual void FillWriterIOSettings(FbxObject& settings) = 0;

protected:
    ~FbxFormatOptionSource() = default;
};

}  // namespace vuvuvu
