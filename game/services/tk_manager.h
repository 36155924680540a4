#pragma once
#include "engine/core/world.h"
#include "game/framework/base_manager.h"

namespace Tarvek::Velkit {

// The services hub: exactly one per run, created before the first scene and kept across loads.
class TKManager final : public BaseManager {
public:
    static constexpr int kExecutionOrder = -20;
    static engine::Ref<TKManager> instance;

    int ExecutionOrder() const override { return kExecutionOrder; }

protected:
    void OnCreate() override;
};

}  // namespace Tarvek::Velkit
