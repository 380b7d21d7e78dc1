#pragma once
// A scene's camera options: the seven producer cameras every scene has (one
// perspective view and six orthographic ones), the name of the default camera,
// a viewing mode and an optional camera switcher. The cameras and their nodes
// live in the scene's manager, not in the scene, so they are never written or
// counted with its nodes; the settings own the nodes, and a node takes its
// camera with it.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"

namespace vuvuvu {

class FbxCamera;
class FbxCameraSwitcher;
class FbxDocument;
class FbxErrorState;

class FbxSceneCameraSettings {
public:
    // In the order the cameras are made and reset.
    enum ProducerCamera : int32_t {
        ePerspective = 0,
        eFront = 1,
        eBack = 2,
        eLeft = 3,
        eRight = 4,
        eTop = 5,
        eBottom = 6,
        kProducerCameraCount = 7,
    };

    // Makes and resets the cameras in the scene's manager; none without one.
    explicit FbxSceneCameraSettings(FbxDocument* scene);
    ~FbxSceneCameraSettings();
    FbxSceneCameraSettings(const FbxSceneCameraSettings&) = delete;
    FbxSceneCameraSettings& operator=(const FbxSceneCameraSettings&) = delete;

    // The default camera name, the viewing mode and the producer cameras'
    // values; the switcher stays.
    void Copy(const FbxSceneCameraSettings& other);
    // Copies the camera into the producer camera of that name (exact case).
    // With connections, the camera node's other sources join the producer node.
    bool SetProducerCamera(const char* name, const FbxCamera* camera, bool withConnections);
    // A producer camera's name, "Camera Switcher" or the name of a node of the
    // scene; otherwise code 1 "Unable to find specified camera".
    bool SetDefaultCamera(const char* name, FbxErrorState* status = nullptr);
    const char* GetDefaultCamera() const { return mDefaultCamera.Text(); }
    void SetViewingMode(int32_t mode) { mViewingMode = mode; }
    int32_t GetViewingMode() const { return mViewingMode; }
    // The node of the switcher held so far is destroyed; null is allowed.
    void SetCameraSwitcher(FbxCameraSwitcher* switcher);
    FbxCameraSwitcher* GetCameraSwitcher() const { return mCameraSwitcher; }

    // Default name and mode, and every camera back to its producer view.
    void InitProducerCameras();

    FbxCamera* GetProducerCamera(ProducerCamera which) const;
    FbxCamera* GetProducerPerspective() const { return mCameras[ePerspective]; }
    FbxCamera* GetProducerFront() const { return mCameras[eFront]; }
    FbxCamera* GetProducerBack() const { return mCameras[eBack]; }
    FbxCamera* GetProducerLeft() const { return mCameras[eLeft]; }
    FbxCamera* GetProducerRight() const { return mCameras[eRight]; }
    FbxCamera* GetProducerTop() const { return mCameras[eTop]; }
    FbxCamera* GetProducerBottom() const { return mCameras[eBottom]; }

    static const char* ProducerCameraName(ProducerCamera which);

private:
    void CreateProducerCameras();
    void DestroyCameras();

    FbxDocument* mScene;  // not owned
    FbxCharString mDefaultCamera;
    int32_t mViewingMode = 0;
    FbxCamera* mCameras[kProducerCameraCount] = {};
    FbxCameraSwitcher* mCameraSwitcher = nullptr;
};

}  // namespace vuvuvu
