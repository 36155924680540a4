#pragma once
// The game's resource loaders: a small generic base that loads by path, by numbered series, by
// folder and from JSON text, and the map loader that picks the template of the current level.
//
// A loadable resource type R provides:
//   static constexpr const char* kResourceTypeName;                        named in the log lines
//   static std::shared_ptr<const R> LoadResource(engine::World&, const std::string& path);  null if absent
//   static std::vector<std::string> ResourcesIn(engine::World&, const std::string& folder);
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/log.h"
#include "game/flow/map.h"
#include "game/framework/registry.h"
#include "game/framework/tk_behaviour.h"

namespace Tarvek {

// A template of the world handed out as a resource: it names what to build, and the root of every
// copy carries a T.
template <class T>
class Prefab {
public:
    static constexpr const char* kResourceTypeName = T::kResourceTypeName;

    explicit Prefab(std::string path) : _path(std::move(path)) {}

    const std::string& path() const { return _path; }
    // The last part of the path ("Map3" for "Maps/Map3").
    std::string name() const {
        const size_t slash = _path.find_last_of('/');
        return slash == std::string::npos ? _path : _path.substr(slash + 1);
    }

    // A fresh copy under `parent`: its root's T. Null, and said in the log, when the template has
    // gone or its root carries no T (the copy is removed again).
    T* Instantiate(engine::World& world, engine::Transform* parent) const {
        engine::GameObject* root = world.Instantiate(_path, parent);
        if (!root) return nullptr;
        if (T* t = root->GetComponent<T>()) return t;
        engine::log::Error("Prefab: the root of \"{}\" carries no {}", _path, kResourceTypeName);
        world.Destroy(root);
        return nullptr;
    }

    static std::shared_ptr<const Prefab> LoadResource(engine::World& world, const std::string& path) {
        if (!world.HasTemplate(path)) return nullptr;
        return std::make_shared<const Prefab>(path);
    }
    static std::vector<std::string> ResourcesIn(engine::World& world, const std::string& folder) {
        return world.TemplatesUnder(folder);
    }

private:
    std::string _path;
};

class AResourcesManager : public TKBehaviour {
public:
    template <class R>
    using Handle = std::shared_ptr<const R>;

    // Where text resources (LoadJson) are read from; empty reads relative to the working folder.
    std::string resourcesFolder;

    // Raised after a frame that asked for an unload: whoever holds assets nobody uses lets them go.
    engine::Event<> onUnloadUnusedAssets;

    // The resource at `path`; null when there is none.
    template <class R>
    Handle<R> Load(const std::string& path) {
        return R::LoadResource(world(), path);
    }

    // path + 0, path + 1, ... from `startIndex`, up to the first one missing.
    template <class R>
    std::vector<Handle<R>> LoadIterator(const std::string& path, int startIndex = 0) {
        std::vector<Handle<R>> out;
        for (int i = startIndex;; ++i) {
            Handle<R> r = Load<R>(path + std::to_string(i));
            if (!r) break;
            out.push_back(std::move(r));
        }
        DebugLog(fmt::format("[{}] : {} {} load !", path, out.size(), R::kResourceTypeName));
        return out;
    }

    // Every resource in the folder, by name; a later duplicate name replaces an earlier one.
    template <class R>
    std::map<std::string, Handle<R>> LoadDictionary(const std::string& path) {
        std::map<std::string, Handle<R>> out;
        int count = 0;
        for (const std::string& each : R::ResourcesIn(world(), path)) {
            Handle<R> r = Load<R>(each);
            if (!r) continue;
            ++count;
            out[r->name()] = std::move(r);
        }
        DebugLog(fmt::format("[{}] : {} {} load !", path, count, R::kResourceTypeName));
        return out;
    }

    // The JSON text resource `file` (its name as given, else with ".json") parsed into a T; T's
    // default value when it is absent. Text that does not parse into a T is an error naming the file.
    template <class T>
    T LoadJson(const std::string& file) {
        std::string text;
        if (!ReadText(file, text)) {
            DebugLog(fmt::format("[JSON]: {} not found !", file));
            return T{};
        }
        try {
            return nlohmann::json::parse(text).get<T>();
        } catch (const nlohmann::json::exception& e) {
            engine::log::Error("ResourcesManager: \"{}\" is not the JSON this asks for: {}", file, e.what());
            return T{};
        }
    }

    // Coalesced: however many requests a frame makes, one unload follows it.
    void UnloadUnusedAssets() { _needUnload = true; }
    int unloadCount() const { return _unloadCount; }

protected:
    bool _needUnload = false;

    void OnUpdate() override;
    // Written only while the services' resource-loading logs are on.
    void DebugLog(std::string_view message) const;

private:
    bool ReadText(const std::string& file, std::string& out) const;

    int _unloadCount = 0;
};

class ResourcesManager final : public AResourcesManager, public SceneSingleton {
public:
    SceneSlot sceneSlot() const override { return SceneSlot::ResourcesManager; }
    void RegisterIn(Registry& registry) override { registry.Set<ResourcesManager>(this); }

public:
    static constexpr const char* PATH_MAP = "Maps/";
    static constexpr int kExecutionOrder = -1;

    // First map the random choice past the last map may return.
    int ignoreFirstMapRandom = 0;
    // The templates Maps/Map0 ... Maps/Map<numberMaps - 1>; at least one.
    int numberMaps = 1;

    int ExecutionOrder() const override { return kExecutionOrder; }

    // The template of the current level, chosen once per level (the game controller clears mapLast
    // on a win); null when there is no map to give.
    Handle<Prefab<Map>> GetMap();

    const Handle<Prefab<Map>>& mapLast() const { return _mapLast; }
    void mapLast(Handle<Prefab<Map>> value) { _mapLast = std::move(value); }

protected:
    void OnCreate() override;

private:
    Handle<Prefab<Map>> _GetMap(int num);

    Handle<Prefab<Map>> _mapLast;
    std::vector<Handle<Prefab<Map>>> _maps;
};

}  // namespace Tarvek
