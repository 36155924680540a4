#pragma once
#include <string>
#include <vector>

namespace engine {

class GameObject;

// A scene: its root objects in a stable order (creation order unless re-ordered).
class Scene {
public:
    explicit Scene(std::string name) : _name(std::move(name)) {}
    const std::string& name() const { return _name; }
    const std::vector<GameObject*>& rootObjects() const { return _roots; }
    int rootCount() const { return static_cast<int>(_roots.size()); }
    bool isLoaded() const { return _loaded; }

private:
    friend class World;
    friend class Transform;
    std::string _name;
    std::vector<GameObject*> _roots;
    bool _loaded = false;
};

}  // namespace engine
