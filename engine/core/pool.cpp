#include "engine/core/pool.h"

#include <string_view>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {
namespace {

// Room for `count` without giving up geometric growth, so a pool that grows by one is not quadratic.
template <class V>
void Room(V& v, size_t count) {
    if (v.capacity() < count) v.reserve(count > 2 * v.capacity() ? count : 2 * v.capacity());
}

// Why the definition cannot work; empty when it can.
std::string Problem(const World& world, const PoolDef& def) {
    const bool byPath = !def.templatePath.empty();
    if (byPath && def.make) return "it has both a template path and a factory";
    if (!byPath && !def.make) return "it has neither a template path nor a factory";
    if (byPath && !world.HasTemplate(def.templatePath))
        return fmt::format("there is no template at \"{}\"", def.templatePath);
    if (def.initialSize < 0) return fmt::format("initialSize is {}, below zero", def.initialSize);
    if (def.growth < 1) return fmt::format("growth is {}, below 1", def.growth);
    return {};
}

}  // namespace

Pool::Pool(World& world, PoolDef def) : _def(std::move(def)) {
    if (_def.name.empty()) _def.name = _def.templatePath.empty() ? std::string("pool") : _def.templatePath;
    if (const std::string problem = Problem(world, _def); !problem.empty()) {
        log::Error("Pool \"{}\": {}; it builds nothing", _def.name, problem);
        return;
    }
    _world = &world;
    if (_def.parent) {
        _hasParent = true;
        _parent = &_def.parent->gameObject();
        _def.parent = nullptr;  // the Ref is what is read from now on
    }
    Grow(_def.initialSize);
}

Pool::~Pool() { Release(); }

Pool::Pool(Pool&& other) noexcept { *this = std::move(other); }

Pool& Pool::operator=(Pool&& other) noexcept {
    if (this == &other) return *this;
    Release();
    _world = std::exchange(other._world, nullptr);
    _def = std::move(other._def);
    _parent = std::move(other._parent);
    _hasParent = std::exchange(other._hasParent, false);
    _slots = std::move(other._slots);
    _free = std::move(other._free);
    _built = std::move(other._built);
    _slotOf = std::move(other._slotOf);
    _spares = std::move(other._spares);
    other._parent.Reset();
    other._spares.clear();
    other._slots.clear();
    other._free.clear();
    other._built.clear();
    other._slotOf.clear();
    return *this;
}

void Pool::Release() {
    // Parked objects are the pool's alone; taken ones belong to their takers.
    if (_world)
        for (const Slot& s : _slots)
            if (GameObject* o = s.object.get(); o && s.available) _world->Destroy(o);
    if (_world)
        for (const Ref<GameObject>& spare : _spares)
            if (GameObject* o = spare.get()) _world->Destroy(o);
    _world = nullptr;
    _spares.clear();
    _slots.clear();
    _free.clear();
    _built.clear();
    _slotOf.clear();
    _parent.Reset();
    _hasParent = false;
}

Transform* Pool::Parent(bool report) const {
    if (!_hasParent) return nullptr;
    if (GameObject* p = _parent.get()) return &p->transform();
    if (report) log::Error("Pool \"{}\": its parent is gone, so it cannot build", _def.name);
    return nullptr;
}

bool Pool::Grow(int count) {
    if (count <= 0) return true;
    const size_t first = _slots.size();
    Room(_slots, first + static_cast<size_t>(count));
    Room(_built, first + static_cast<size_t>(count));
    _slotOf.reserve(first + static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        _slots.push_back({});
        _built.push_back(nullptr);
        if (!Adopt(_slots.size() - 1) && !Build(_slots.size() - 1)) {
            _slots.pop_back();
            _built.pop_back();
            break;
        }
    }
    const size_t added = _slots.size() - first;
    // Every slot fits in the free list at once, so Give never allocates.
    Room(_free, _slots.size());
    // The new slots go under those waiting, lowest number on top of them.
    _free.insert(_free.begin(), added, 0);
    for (size_t k = 0; k < added; ++k) _free[k] = static_cast<int>(first + added - 1 - k);
    return added > 0;
}

GameObject* Pool::Make() {
    Transform* parent = Parent(true);
    if (_hasParent && !parent) return nullptr;
    World& world = *_world;
    // Parked before its hooks run: a deactivated one is created when first taken.
    GameObject* made = world.Build([&]() -> GameObject* {
        GameObject* o = _def.make ? _def.make(world, parent) : world.Instantiate(_def.templatePath, parent);
        if (o) Park(*o);
        return o;
    });
    if (!made) {
        if (_def.make)
            log::Error("Pool \"{}\": the factory built nothing", _def.name);
        else
            log::Error("Pool \"{}\": the template \"{}\" built nothing", _def.name, _def.templatePath);
    }
    return made;
}

bool Pool::Adopt(size_t index) {
    while (!_spares.empty()) {
        GameObject* spare = _spares.front().get();
        _spares.erase(_spares.begin());
        if (!spare) continue;  // the world destroyed it while it waited
        _built[index] = spare;
        _slotOf[spare] = static_cast<int>(index);  // keyed when built: no insertion
        _slots[index].object = spare;
        return true;
    }
    return false;
}

int Pool::Prebuild(int count) {
    if (!_world) return 0;
    int built = 0;
    for (; built < count; ++built) {
        // Room for the slots the spares will become, so adopting them later allocates nothing.
        const size_t slots = _slots.size() + _spares.size() + 1;
        Room(_slots, slots);
        Room(_built, slots);
        Room(_free, slots);
        _slotOf.reserve(slots);
        GameObject* made = Make();
        if (!made) break;
        // Spares are adopted in order, so this one's slot number is known already.
        _slotOf[made] = static_cast<int>(slots - 1);
        _spares.push_back(made);
    }
    return built;
}

bool Pool::Build(size_t index) {
    GameObject* made = Make();
    if (!made) return false;
    // The dead object's address may already serve another slot's new object.
    if (const GameObject* old = _built[index]) {
        auto it = _slotOf.find(old);
        if (it != _slotOf.end() && it->second == static_cast<int>(index)) _slotOf.erase(it);
    }
    _built[index] = made;
    _slotOf[made] = static_cast<int>(index);
    _slots[index].object = made;
    return true;
}

void Pool::Park(GameObject& object) {
    if (_def.park == PoolDef::Park::Deactivate)
        object.SetActive(false);
    else
        object.transform().SetPosition(_def.parkPosition);
}

GameObject* Pool::Take() {
    const int index = TakeSlot();
    return index < 0 ? nullptr : _slots[static_cast<size_t>(index)].object.get();
}

int Pool::TakeSlot() {
    if (!_world) return -1;
    if (_free.empty() && !Grow(_def.growth)) return -1;
    return TakeFree(_free.size() - 1);
}

int Pool::TakeSlot(int index) {
    if (!_world || index < 0 || index >= size() || !_slots[static_cast<size_t>(index)].available) return -1;
    for (size_t k = _free.size(); k-- > 0;)
        if (_free[k] == index) return TakeFree(k);
    return -1;
}

int Pool::TakeFree(size_t freeEntry) {
    const int index = _free[freeEntry];
    const auto i = static_cast<size_t>(index);
    if (!_slots[i].object && !Build(i)) return -1;
    _free.erase(_free.begin() + static_cast<std::ptrdiff_t>(freeEntry));
    _slots[i].available = false;
    GameObject* o = _slots[i].object.get();
    if (_def.park == PoolDef::Park::Deactivate) o->SetActive(true);
    // The enable hooks may have destroyed it (or taken from this pool: read the slot afresh).
    if (_def.onTake)
        if (GameObject* live = _slots[i].object.get()) _def.onTake(*live);
    return index;
}

void Pool::Give(GameObject* object) {
    const int index = IndexOf(object);
    if (index < 0) {
        log::Error("Pool \"{}\": \"{}\" is not one of its objects; it is left alone", _def.name,
                   object ? std::string_view(object->name()) : std::string_view("nothing"));
        return;
    }
    Give(index);
}

void Pool::Give(int index) {
    if (index < 0 || index >= size()) {
        log::Error("Pool \"{}\": there is no slot {} to give back", _def.name, index);
        return;
    }
    const auto i = static_cast<size_t>(index);
    if (_slots[i].available) {
        log::Warning("Pool \"{}\": slot {} is already parked", _def.name, index);
        return;
    }
    if (GameObject* o = _slots[i].object.get()) {
        if (_def.onGive) _def.onGive(*o);
        if (_slots[i].object) {
            const bool deactivate = _def.park == PoolDef::Park::Deactivate;
            // Off first, so going back under the parent wakes nothing.
            if (deactivate) o->SetActive(false);
            Transform* parent = Parent(false);
            if ((!_hasParent || parent) && o->transform().parent() != parent) o->transform().SetParent(parent, false);
            if (!deactivate) o->transform().SetPosition(_def.parkPosition);
        }
    }
    _slots[i].available = true;
    _free.push_back(index);
}

void Pool::Reserve(int count) {
    if (_world && count > size()) Grow(count - size());
}

int Pool::IndexOf(const GameObject* object) const {
    if (!object) return -1;
    const auto it = _slotOf.find(object);
    if (it == _slotOf.end() || it->second >= size()) return -1;  // a spare is no slot yet
    return _slots[static_cast<size_t>(it->second)].object.get() == object ? it->second : -1;
}

}  // namespace engine
