#pragma once
// The camera rig: which virtual camera is live (town, field, station, building unlock), the timed
// shake of the field view, and what the rig reads from the buildings.
#include "engine/physics/layers.h"
#include "engine/render/camera.h"
#include "engine/render/virtual_camera.h"
#include "game/framework/queries.h"
#include "game/framework/registry.h"
#include "game/framework/tk_behaviour.h"
#include "game/framework/types.h"

namespace Tarvek {

class Cam final : public TKBehaviour, public SceneSingleton {
public:
    SceneSlot sceneSlot() const override { return SceneSlot::Cam; }
    void RegisterIn(Registry& registry) override { registry.Set<Cam>(this); }

public:
    using CameraPos = Tarvek::CameraPos;

    static constexpr int kLivePriority = 20;
    static constexpr int kStandbyPriority = 5;
    // The unlock view overrides every main view while it shows a building, and sinks below them after.
    static constexpr int kUnlockLivePriority = 100;
    static constexpr int kUnlockDonePriority = 1;

    // Layers whose objects receive pointer events through the rendering camera.
    engine::LayerMask inputLayerMask = engine::LayerMask::All();
    engine::Ref<engine::render::Camera> tkCamera;
    engine::Ref<engine::render::VirtualCamera> camPlaying;    // close follow view; its noise shakes
    engine::Ref<engine::render::VirtualCamera> camTown;       // wide town view
    engine::Ref<engine::render::VirtualCamera> camUpgrading;  // inside a station; a scene may have none
    engine::Ref<engine::render::VirtualCamera> camUnlock;     // frames a building while it opens
    float timerShake = 0;                                     // seconds the current shake has run
    float timerShakeMax = 0;                                  // duration of the current shake
    CameraPos currentPos = CameraPos::LARGE;

    // Priorities of the three main views; camUnlock is left as it is.
    void TransitionTo(CameraPos cameraPos);
    // A constant-amplitude shake of the follow view that stops abruptly after `duration` seconds;
    // a new shake replaces one under way.
    void ApplyShake(float intensity, float duration);
    void ZoomOnBuildingUnlock(int index);
    void ReturnToGameAfterUnlock();

    // The registry's row of buildings; null while the scene has none.
    BuildingRow* buildings() const { return registry().Get<BuildingRow>(); }

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    // The virtual camera whose Perlin channel the shake drives (camPlaying, as found when created).
    engine::Ref<engine::render::VirtualCamera> _camMultiChannelPerlin;
};

}  // namespace Tarvek
