#pragma once
// The attribution service: starts the attribution SDKs when the hub starts, says so through
// OnMmpsInit, and forwards event names to them (here: the local journal).
#include <string_view>

#include "engine/core/event.h"
#include "game/framework/base_manager.h"

namespace Tarvek::Velkit {

class MmpManager final : public BaseManager {
public:
    static constexpr int kExecutionOrder = -15;

    int ExecutionOrder() const override { return kExecutionOrder; }

    // Raised once, when the attribution SDKs are ready.
    engine::Event<> OnMmpsInit;

    // Called by the hub's start step (no ad SDK here reports ready first); later calls do nothing.
    void Initialize();
    bool IsInitialized() const { return _initialized; }

    // Forwards `eventName` to every attribution SDK.
    void SendEvent(std::string_view eventName);
    int eventsSent() const { return _eventsSent; }

protected:
    void OnCreate() override;

private:
    bool _initialized = false;
    int _eventsSent = 0;
};

}  // namespace Tarvek::Velkit
