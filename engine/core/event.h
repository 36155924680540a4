#pragma once
// Multicast events. A subscriber is bound to an owner and is skipped (and dropped) once the owner
// is gone; raising an event that nobody listens to does nothing.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/object.h"

namespace engine {

using SubscriptionId = unsigned;

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    // With no owner the subscription lives until Unsubscribe.
    SubscriptionId Subscribe(Object* owner, Handler handler) {
        _subs.push_back(
            {++_nextId, owner != nullptr, Ref<Object>(owner), std::make_shared<Handler>(std::move(handler))});
        return _nextId;
    }
    SubscriptionId Subscribe(Handler handler) { return Subscribe(nullptr, std::move(handler)); }

    void Unsubscribe(SubscriptionId id) {
        for (auto& s : _subs)
            if (s.id == id) s.handler = nullptr;
        _dirty = true;
    }
    void UnsubscribeOwner(const Object* owner) {
        for (auto& s : _subs)
            if (s.owned && s.owner.get() == owner) s.handler = nullptr;
        _dirty = true;
    }
    void Clear() {
        for (auto& s : _subs) s.handler = nullptr;
        _dirty = true;
    }

    // Handlers added while raising wait for the next raise; removed ones are not called.
    void Invoke(Args... args) {
        const size_t count = _subs.size();
        ++_depth;
        for (size_t i = 0; i < count; ++i) {
            if (!_subs[i].handler) continue;
            if (_subs[i].owned && !_subs[i].owner) {
                _subs[i].handler = nullptr;
                _dirty = true;
                continue;
            }
            // Hold it: the handler may unsubscribe itself or subscribe others (the list may move).
            const std::shared_ptr<Handler> h = _subs[i].handler;
            (*h)(args...);
        }
        if (--_depth == 0 && _dirty) Compact();
    }
    void operator()(Args... args) { Invoke(args...); }

    int subscriberCount() const {
        int n = 0;
        for (auto& s : _subs)
            if (s.handler && (!s.owned || s.owner)) ++n;
        return n;
    }

private:
    struct Sub {
        SubscriptionId id;
        bool owned;
        Ref<Object> owner;
        std::shared_ptr<Handler> handler;  // shared so raising never copies a callable
    };
    void Compact() {
        std::erase_if(_subs, [](const Sub& s) { return !s.handler || (s.owned && !s.owner); });
        _dirty = false;
    }

    std::vector<Sub> _subs;
    SubscriptionId _nextId = 0;
    int _depth = 0;
    bool _dirty = false;
};

}  // namespace engine
