/*
 * Chooses, loads and keeps the level map templates, on top of a base that reads text, filters log
 * messages and announces unloads. OnCreate checks the settings and makes one empty slot per map;
 * GetMap picks an index from the saved level, and _GetMap fills that slot on first use. The pick
 * is held until it is cleared, so rebuilding the same level gives the same map.
 */
#include "game/flow/resources_manager.h"

#include "game/progression/save/data_manager.h"
#include "game/services/tk_manager.h"

namespace Tarvek {

void AResourcesManager::OnUpdate() {
    if (!_needUnload) return;
    // Cleared before the event, so a request made by a listener is kept for the next update.
    _needUnload = false;
    ++_unloadCount;
    onUnloadUnusedAssets.Invoke();
}

void AResourcesManager::DebugLog(std::string_view message) const {
    const Velkit::TKManager* hub = tkManager();
    if (!hub || !Velkit::HasFlag(hub->tkConfig.activeLogs, Velkit::TKLogCategories::RESOURCES_LOADING)) return;
    engine::log::Debug("[Velkit - Ressource Loader] {}", message);
}

bool AResourcesManager::ReadText(const std::string& file, std::string& out) const {
    const std::string base = resourcesFolder.empty() ? file : resourcesFolder + "/" + file;
    // The exact name wins over the one with .json added; if neither opens, out is left as it was.
    for (const std::string& path : {base, base + ".json"}) {
        std::ifstream in(path, std::ios::binary);
        if (!in) continue;
        std::ostringstream text;
        text << in.rdbuf();
        out = text.str();
        return true;
    }
    return false;
}

void ResourcesManager::OnCreate() {
    AResourcesManager::OnCreate();
    if (numberMaps < 1) {
        engine::log::Error("ResourcesManager: numberMaps is {}; the level needs at least the template {}Map0",
                           numberMaps, PATH_MAP);
        // Leaves no slots, which GetMap answers with null.
        numberMaps = 0;
    } else if (ignoreFirstMapRandom < 0 || ignoreFirstMapRandom >= numberMaps) {
        engine::log::Error("ResourcesManager: ignoreFirstMapRandom {} leaves no map to pick among {}; using 0",
                           ignoreFirstMapRandom, numberMaps);
        ignoreFirstMapRandom = 0;
    }
    _maps.assign(static_cast<size_t>(numberMaps), nullptr);
}

AResourcesManager::Handle<Prefab<Map>> ResourcesManager::GetMap() {
    if (_mapLast) return _mapLast;
    if (_maps.empty()) return nullptr;
    if (!dataManager()) {
        engine::log::Error("ResourcesManager: no DataManager in the scene gives the level to choose a map for");
        return nullptr;
    }
    const int count = static_cast<int>(_maps.size());
    // Levels count from 1 and maps from 0. With 5 maps and ignoreFirstMapRandom at 2, level 5
    // takes Map4, while level 6 gives 5 and draws from index 2 upwards.
    int num = dataManager()->GetLevel() - 1;
    // Past the last map every level draws one, never among the first (tutorial) maps.
    if (num >= count) num = world().random().Range(ignoreFirstMapRandom, count);
    _mapLast = _GetMap(num);
    return _mapLast;
}

AResourcesManager::Handle<Prefab<Map>> ResourcesManager::_GetMap(int num) {
    const int count = static_cast<int>(_maps.size());
    // Wraps the index into the slots, negative ones too: with 5 maps, 7 gives 2 and -1 gives 4.
    // The count must not be zero, which GetMap rules out first.
    const size_t i = static_cast<size_t>(((num % count) + count) % count);
    if (!_maps[i]) {
        const std::string path = fmt::format("{}Map{}", PATH_MAP, i);
        _maps[i] = Load<Prefab<Map>>(path);
        if (!_maps[i]) engine::log::Error("ResourcesManager: there is no map template \"{}\"", path);
    }
    return _maps[i];
}

}  // namespace Tarvek
