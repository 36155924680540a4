#pragma once
// A map from a packed pair of cell or tile coordinates to a small index: open addressing with
// linear probing and backward-shift erasure, so tiles and agent buckets can come and go for a
// whole endless run without tombstones piling up. It only allocates when it outgrows its peak.
#include <cstdint>
#include <vector>

namespace engine::nav {

inline uint64_t PackCell(int32_t x, int32_t z) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(z);
}

class CellMap {
public:
    static constexpr int32_t kNone = -1;

    int32_t Find(uint64_t key) const {
        if (_slots.empty()) return kNone;
        for (uint32_t i = Home(key);; i = (i + 1) & _mask) {
            const Slot& s = _slots[i];
            if (s.value == kNone) return kNone;
            if (s.key == key) return s.value;
        }
    }

    // Inserts or replaces.
    void Set(uint64_t key, int32_t value) {
        if ((_count + 1) * 2 > static_cast<int>(_slots.size())) Grow();
        for (uint32_t i = Home(key);; i = (i + 1) & _mask) {
            Slot& s = _slots[i];
            if (s.value == kNone) {
                s = {key, value};
                ++_count;
                return;
            }
            if (s.key == key) {
                s.value = value;
                return;
            }
        }
    }

    bool Erase(uint64_t key) {
        if (_slots.empty()) return false;
        uint32_t i = Home(key);
        for (;; i = (i + 1) & _mask) {
            if (_slots[i].value == kNone) return false;
            if (_slots[i].key == key) break;
        }
        // Pull later members of the probe run back over the hole, so lookups never meet a gap.
        for (uint32_t j = (i + 1) & _mask;; j = (j + 1) & _mask) {
            Slot& s = _slots[j];
            if (s.value == kNone) break;
            const uint32_t home = Home(s.key);
            const bool between = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (between) continue;
            _slots[i] = s;
            i = j;
        }
        _slots[i].value = kNone;
        --_count;
        return true;
    }

    int size() const { return _count; }
    // Room for `count` keys, so that holding up to that many never allocates.
    void Reserve(int count) {
        while (count * 2 > static_cast<int>(_slots.size())) Grow();
    }
    void Clear() {
        for (Slot& s : _slots) s.value = kNone;
        _count = 0;
    }

private:
    struct Slot {
        uint64_t key;
        int32_t value;
    };

    uint32_t Home(uint64_t key) const {
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdULL;
        key ^= key >> 33;
        return static_cast<uint32_t>(key) & _mask;
    }

    void Grow() {
        std::vector<Slot> old;
        old.swap(_slots);
        const size_t capacity = old.empty() ? 64 : old.size() * 2;
        _slots.assign(capacity, Slot{0, kNone});
        _mask = static_cast<uint32_t>(capacity - 1);
        _count = 0;
        for (const Slot& s : old)
            if (s.value != kNone) Set(s.key, s.value);
    }

    std::vector<Slot> _slots;
    uint32_t _mask = 0;
    int _count = 0;
};

}  // namespace engine::nav
