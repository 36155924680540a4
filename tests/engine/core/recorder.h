#pragma once
// A component that writes every hook it receives into a shared journal, so a test can read the
// order of a whole frame.
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace enginetest {

using Journal = std::vector<std::string>;

class Recorder : public engine::Component {
public:
    Recorder(Journal* journal, std::string label, int order = 0)
        : _j(journal), _label(std::move(label)), _order(order) {}
    int ExecutionOrder() const override { return _order; }
    const std::string& label() const { return _label; }

protected:
    void OnCreate() override { Log("create"); }
    void OnEnable() override { Log("enable"); }
    void OnDisable() override { Log("disable"); }
    void OnFirstFrame() override { Log("first"); }
    void OnFixedStep() override { Log("fixed"); }
    void OnUpdate() override { Log("update"); }
    void OnAfterUpdate() override { Log("after"); }
    void OnPause(bool paused) override { Log(paused ? "pause" : "resume"); }
    void OnQuit() override { Log("quit"); }
    void OnDestroy() override { Log("destroy"); }

    void Log(const char* hook) { _j->push_back(_label + ":" + hook); }

private:
    Journal* _j;
    std::string _label;
    int _order;
};

// Overrides nothing per frame: must never sit on a per-frame list.
class Quiet : public engine::Component {};

inline std::vector<std::string> Only(const Journal& j, const std::string& hook) {
    std::vector<std::string> out;
    for (auto& e : j)
        if (e.size() > hook.size() && e.compare(e.size() - hook.size(), hook.size(), hook) == 0 &&
            e[e.size() - hook.size() - 1] == ':')
            out.push_back(e);
    return out;
}

}  // namespace enginetest
