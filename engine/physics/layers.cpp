/*
 * Holds the layers' names and, one 32-bit row per layer, which layers they meet. SetName and
 * MaskOf both go through NameToLayer's linear search, the first to keep names unique, the second
 * to turn names into bits. A refused change is logged and leaves the table as it was.
 */
#include "engine/physics/layers.h"

#include "engine/core/log.h"

namespace engine {

namespace {
bool ValidLayer(int index) { return index >= 0 && index < kLayerCount; }
}  // namespace

LayerTable::LayerTable() {
    _names[0] = "Default";
    _names[1] = "TransparentFX";
    _names[2] = "Ignore Raycast";
    _names[4] = "Water";
    _names[5] = "UI";
    _meets.fill(~0u);
}

bool LayerTable::SetName(int index, std::string name) {
    if (!ValidLayer(index)) {
        log::Error("LayerTable: cannot name layer {} \"{}\": layers are 0 to {}", index, name, kLayerCount - 1);
        return false;
    }
    if (name.empty()) {
        log::Error("LayerTable: layer {} needs a non-empty name", index);
        return false;
    }
    // A layer may be given the name it already has; a second owner would be unreachable, since
    // NameToLayer returns the lowest match.
    const int owner = NameToLayer(name);
    if (owner >= 0 && owner != index) {
        log::Error("LayerTable: layer {} cannot be named \"{}\": layer {} has that name", index, name, owner);
        return false;
    }
    _names[static_cast<size_t>(index)] = std::move(name);
    return true;
}

int LayerTable::NameToLayer(std::string_view name) const {
    // Unnamed layers hold an empty string, so without this an empty name would match layer 3 in a
    // fresh table.
    if (name.empty()) return -1;
    for (int i = 0; i < kLayerCount; ++i)
        if (_names[static_cast<size_t>(i)] == name) return i;
    return -1;
}

const std::string& LayerTable::LayerToName(int index) const {
    // Static, so the returned reference outlives the call.
    static const std::string none;
    return ValidLayer(index) ? _names[static_cast<size_t>(index)] : none;
}

LayerMask LayerTable::MaskOf(std::initializer_list<std::string_view> names) const {
    LayerMask mask;
    for (std::string_view name : names) {
        const int layer = NameToLayer(name);
        if (layer < 0)
            log::Error("LayerTable: no layer is named \"{}\"", name);
        else
            mask = mask | LayerMask::Of(layer);
    }
    return mask;
}

void LayerTable::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (!ValidLayer(a) || !ValidLayer(b)) {
        log::Error("LayerTable: IgnoreLayerCollision({}, {}): layers are 0 to {}", a, b, kLayerCount - 1);
        return;
    }
    // Both rows change together because Meet reads only the first layer's: ignoring (4, 8) clears
    // bit 8 of row 4 and bit 4 of row 8.
    const auto ua = static_cast<size_t>(a), ub = static_cast<size_t>(b);
    if (ignore) {
        _meets[ua] &= ~LayerMask::Bit(b);
        _meets[ub] &= ~LayerMask::Bit(a);
    } else {
        _meets[ua] |= LayerMask::Bit(b);
        _meets[ub] |= LayerMask::Bit(a);
    }
}

bool LayerTable::GetIgnoreLayerCollision(int a, int b) const {
    if (!ValidLayer(a) || !ValidLayer(b)) return true;
    return !Meet(a, b);
}

}  // namespace engine
