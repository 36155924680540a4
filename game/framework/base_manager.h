#pragma once
#include "engine/core/world.h"

namespace Tarvek::Velkit {

class TKManager;

// The base of every manager the services hub owns. Unlike TKBehaviour it has no creation hook
// and no registry search: managers live beside the hub and reach it through this one slot.
class BaseManager : public engine::Component {
public:
    // The world's hub, which registers itself when it is made.
    TKManager* tkManager() const;
    // The services layer's cross-promotion component; nothing of the game sets or reads it.
    engine::Component* crossPromo() const;

protected:
    bool isQuitting = false;

    void OnQuit() override;
    void OnDestroy() override;
    virtual void OnDestroyNotQuitting() {}

    void SetCrossPromo(engine::Component* promo);
};

}  // namespace Tarvek::Velkit
