#pragma once
#include "engine/core/world.h"

namespace Tarvek::Velkit {

class TKManager;

// The base of every manager the services hub owns. Unlike TKBehaviour it has no creation hook
// and no registry search: managers live beside the hub and reach it through this one slot.
class BaseManager : public engine::Component {
public:
    TKManager* tkManager() const;
    engine::Component* crossPromo() const { return CROSSPROMO.get(); }

protected:
    bool isQuitting = false;

    void OnQuit() override;
    void OnDestroy() override;
    virtual void OnDestroyNotQuitting() {}

    static void SetTkManager(TKManager* hub);
    static void SetCrossPromo(engine::Component* promo) { CROSSPROMO = promo; }

private:
    static engine::Ref<TKManager> TKMANAGER;
    static engine::Ref<engine::Component> CROSSPROMO;
};

}  // namespace Tarvek::Velkit
