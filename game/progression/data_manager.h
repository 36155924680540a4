#pragma once
#include "game/framework/a_data_manager.h"

namespace Tarvek {

// The game's save store: named accessors over the key-value store arrive with the save schema.
class DataManager : public ADataManager {
public:
    DataManager() : ADataManager("", 1) {}
    int ExecutionOrder() const override { return -1; }
};

}  // namespace Tarvek
