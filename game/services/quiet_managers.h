#pragma once
// The services the game needs only as hub properties: the social SDK, consent, the connectivity
// check, push notifications and web requests. Each registers itself with the hub and does nothing
// else in this system.
#include "game/framework/base_manager.h"

namespace Tarvek::Velkit {

class FBManager final : public BaseManager {
public:
    int ExecutionOrder() const override { return -15; }

protected:
    void OnCreate() override;
};

class GdprManager final : public BaseManager {
public:
    int ExecutionOrder() const override { return -15; }

protected:
    void OnCreate() override;
};

class NoInternetManager final : public BaseManager {
public:
    int ExecutionOrder() const override { return -15; }
    // The home menu asks after every frame; this system checks nothing.
    void CheckInternet() {}

protected:
    void OnCreate() override;
};

class PushNotificationManager final : public BaseManager {
public:
    int ExecutionOrder() const override { return -15; }

protected:
    void OnCreate() override;
};

class RequestManager final : public BaseManager {
public:
    int ExecutionOrder() const override { return -15; }

protected:
    void OnCreate() override;
};

}  // namespace Tarvek::Velkit
