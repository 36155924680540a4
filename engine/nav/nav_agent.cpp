#include "engine/nav/nav_agent.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace engine {

namespace {

constexpr float kArrived = 1e-4f;
constexpr float kReplanWait = 0.25f;  // seconds between searches an agent starts by itself
constexpr float kStuckAfter = 1.0f;   // seconds of walking into something before searching again
constexpr float kCrowdSettle = 0.2f;  // seconds pressed against a resting crowd before joining it

glm::vec2 Ground(const glm::vec3& p) { return {p.x, p.z}; }

}  // namespace

NavAgent::NavAgent() {
    // Room for the paths a field needs, so a herd's searches allocate nothing in play.
    _path.corners.reserve(16);
    _suffix.reserve(16);
}

glm::vec3 NavAgent::steeringTarget() const {
    if (_hasPath && _next < _path.corners.size()) return _path.corners[_next];
    return transform().position();
}

void NavAgent::OnEnable() {
    _grid = world().Get<NavGrid>();
    if (!_grid) {
        if (!_reportedNoGrid)
            log::Error("NavAgent on '{}': its world has no NavGrid, so it will not move", gameObject().name());
        _reportedNoGrid = true;
        return;
    }
    _slot = _grid->AddAgent(this, Ground(transform().position()), radius);
    _awake = true;
    if (_wantsPath) {
        _wantsPath = false;
        Plan();
    }
}

void NavAgent::OnDisable() {
    if (_grid && _slot >= 0) _grid->RemoveAgent(_slot);
    _grid = nullptr;
    _slot = -1;
    _speed = 0;
}

void NavAgent::Detach() {
    _grid = nullptr;
    _slot = -1;
}

// ---------------------------------------------------------------- paths

bool NavAgent::SetDestination(const glm::vec3& target) {
    _destination = target;
    _arrived = false;
    _stuckTime = 0;
    _crowdTime = 0;
    if (!_grid) {
        _wantsPath = true;
        return true;
    }
    // A goal that only moved a little (a herd following its leader) bends the last leg instead of
    // searching again, when that leg still runs over walkable ground.
    const size_t n = _path.corners.size();
    if (_hasPath && _path.status == NavPathStatus::Complete && n >= 2) {
        const glm::vec2 from = _next + 1 >= n ? Ground(transform().position()) : Ground(_path.corners[n - 2]);
        const glm::vec2 to = Ground(target);
        const glm::ivec2 cell = _grid->CellOf(to.x, to.y);
        if (glm::distance(from, to) <= _grid->settings().maxSearchDistance &&
            _grid->CellOpen(cell.x, cell.y, areaMask) && _grid->SegmentClear(from, to, areaMask)) {
            _path.corners[n - 1] = {to.x, _grid->settings().groundY, to.y};
            _suffix[n - 2] = glm::distance(Ground(_path.corners[n - 2]), to);
            for (size_t i = n - 2; i-- > 0;)
                _suffix[i] = _suffix[i + 1] + glm::distance(Ground(_path.corners[i]), Ground(_path.corners[i + 1]));
            _remaining = RemainingFrom(Ground(transform().position()));
            return true;
        }
    }
    return Plan();
}

bool NavAgent::Plan() {
    _replanWait = kReplanWait;
    _stuckTime = 0;
    const glm::vec3 position = transform().position();
    _gridVersion = _grid->version();
    if (_grid->FindPath(position, _destination, _path, areaMask) == NavPathStatus::None) {
        _hasPath = false;
        _remaining = 0;
        return false;
    }
    const size_t n = _path.corners.size();
    _suffix.resize(n);
    _suffix[n - 1] = 0;
    for (size_t i = n - 1; i-- > 0;)
        _suffix[i] = _suffix[i + 1] + glm::distance(Ground(_path.corners[i]), Ground(_path.corners[i + 1]));
    // The path starts where the agent stands, unless it had to step back onto walkable ground.
    _next = glm::distance(Ground(_path.corners[0]), Ground(position)) < 1e-3f ? 1 : 0;
    _hasPath = true;
    _arrived = false;
    _extendable = _path.status == NavPathStatus::Partial;
    _remaining = RemainingFrom(Ground(position));
    return true;
}

void NavAgent::ResetPath() {
    _hasPath = false;
    _wantsPath = false;
    _extendable = false;
    _path.corners.clear();
    _path.status = NavPathStatus::None;
    _remaining = 0;
}

bool NavAgent::Warp(const glm::vec3& position) {
    NavGrid* grid = _grid ? _grid : world().Get<NavGrid>();
    if (!grid) return false;
    const auto hit = grid->FindNearest(position, 2 * grid->settings().cellSize, areaMask);
    if (!hit) return false;
    transform().SetPosition({hit->position.x, position.y, hit->position.z});
    ResetPath();
    _speed = 0;
    _arrived = false;
    _awake = true;
    if (_slot >= 0) grid->MoveAgent(_slot, Ground(hit->position));
    return true;
}

float NavAgent::RemainingFrom(const glm::vec2& p) const {
    if (!_hasPath || _next >= _path.corners.size()) return 0;
    return glm::distance(p, Ground(_path.corners[_next])) + _suffix[_next];
}

bool NavAgent::PathStillClear(const glm::vec2& p) {
    glm::vec2 from = p;
    for (size_t i = _next; i < _path.corners.size(); ++i) {
        const glm::vec2 to = Ground(_path.corners[i]);
        if (!_grid->SegmentClear(from, to, areaMask)) return false;
        from = to;
    }
    return true;
}

void NavAgent::Arrive(float remaining) {
    _speed = 0;
    _hasPath = false;
    _extendable = false;
    _arrived = true;
    _awake = true;
    _remaining = std::max(0.0f, remaining);
}

// ---------------------------------------------------------------- the frame

glm::vec2 NavAgent::WalkAlong(glm::vec2 p, float step) {
    while (step > 1e-6f && _next < _path.corners.size()) {
        const glm::vec2 corner = Ground(_path.corners[_next]);
        const glm::vec2 to = corner - p;
        const float d = glm::length(to);
        if (d <= step) {
            if (d > 1e-6f) _heading = to / d;
            p = corner;
            step -= d;
            ++_next;
        } else {
            _heading = to / d;
            p += _heading * step;
            step = 0;
        }
    }
    return p;
}

// Pushes out of every overlapping neighbour by half the overlap (the neighbour takes the other
// half when its turn comes), and wakes resting neighbours so they make room. A walker meeting a
// resting agent in front also slides sideways round it, so a herd packs round its goal instead of
// queueing in a line behind the first to arrive.
glm::vec2 NavAgent::Separate(const glm::vec2& p, bool walking, Touch& touch) {
    glm::vec2 push{0.0f};
    bool overlapped = false;
    const glm::vec2 goal = Ground(_destination);
    _grid->ForEachAgentNear(_slot, radius + _grid->_maxAgentRadius, [&](int other) {
        const NavGrid::AgentSlot& o = _grid->_agents[static_cast<size_t>(other)];
        const glm::vec2 d = p - o.position;
        const float reach = radius + o.radius;
        const float d2 = glm::dot(d, d);
        if (d2 >= reach * reach) return;
        const float dist = std::sqrt(d2);
        glm::vec2 away;
        if (dist > 1e-5f) {
            away = d / dist;
        } else {
            // Two agents on one spot part along a direction fixed by their slots.
            const float a = static_cast<float>(_slot - other) * 2.39996323f;
            away = {std::cos(a), std::sin(a)};
        }
        push += away * ((reach - dist) * 0.5f);
        overlapped = true;
        NavAgent& agent = *o.agent;
        if (walking && !agent._hasPath && glm::dot(away, _heading) < 0) {
            glm::vec2 side{-away.y, away.x};
            if (glm::dot(side, _heading) < 0) side = -side;
            push += side * ((reach - dist) * 0.5f);
        }
        if (!agent._hasPath) agent._awake = true;
        if (walking && glm::distance(Ground(agent._destination), goal) <= reach) {
            touch.sameGoal = true;
            touch.arrived = touch.arrived || agent._arrived;
        }
    });
    if (!walking && !overlapped) _awake = false;
    const float length = glm::length(push);
    if (length > radius) push *= radius / length;
    return push;
}

glm::vec2 NavAgent::Constrain(const glm::vec2& before, const glm::vec2& walked, const glm::vec2& wanted) {
    const glm::ivec2 here = _grid->CellOf(before.x, before.y);
    // Off the walkable area already (an obstacle landed on it): any move is a way out.
    if (!_grid->CellOpen(here.x, here.y, areaMask)) return wanted;
    // A step within the open cell it starts in (most are, being shorter than a cell) is clear.
    if (_grid->CellOf(wanted.x, wanted.y) == here || _grid->SegmentClear(before, wanted, areaMask)) return wanted;
    if (walked != wanted && _grid->SegmentClear(before, walked, areaMask)) return walked;
    const glm::vec2 alongX{wanted.x, before.y}, alongZ{before.x, wanted.y};
    if (_grid->SegmentClear(before, alongX, areaMask)) return alongX;
    if (_grid->SegmentClear(before, alongZ, areaMask)) return alongZ;
    return before;
}

void NavAgent::Turn(const glm::vec2& direction, float dt) {
    Transform& t = transform();
    const glm::vec3 forward = t.rotation() * glm::vec3(0, 0, 1);
    const float current = std::atan2(forward.x, forward.z);
    const float wanted = std::atan2(direction.x, direction.y);
    float delta = wanted - current;
    // Within half a turn the remainder is the difference itself, to the bit: the call is for the rest.
    if (std::fabs(delta) > glm::pi<float>()) delta = std::remainder(delta, 2.0f * glm::pi<float>());
    if (std::fabs(delta) < 1e-6f && std::fabs(forward.y) < 1e-6f) return;
    const float most = glm::radians(angularSpeed) * dt;
    t.SetRotation(glm::angleAxis(current + std::clamp(delta, -most, most), glm::vec3(0, 1, 0)));
}

void NavAgent::OnUpdate() {
    if (!_grid) return;
    const float dt = time().deltaTime();
    if (dt <= 0) return;
    Transform& t = transform();
    const glm::vec3 here = t.position();
    const glm::vec2 before = Ground(here);
    _replanWait -= dt;

    if (_hasPath && _gridVersion != _grid->version()) {
        _gridVersion = _grid->version();
        if (!PathStillClear(before)) Plan();
    }

    // Carry a partial path on before its end comes into view; once a search gets no farther, the
    // end it has is as near as the goal can be reached.
    if (_hasPath && _extendable && _replanWait <= 0 &&
        RemainingFrom(before) < 0.5f * _grid->settings().maxSearchDistance) {
        const glm::vec3 oldEnd = _path.corners.back();
        if (Plan() && _path.status == NavPathStatus::Partial &&
            glm::distance(Ground(_path.corners.back()), Ground(oldEnd)) < _grid->settings().cellSize)
            _extendable = false;
    }

    bool walking = false;
    float intended = 0;
    const float remainingBefore = RemainingFrom(before);
    glm::vec2 walked = before;
    if (_hasPath) {
        const float left = remainingBefore - stoppingDistance;
        if (left <= kArrived) {
            Arrive(left + stoppingDistance);
        } else {
            const float target =
                isStopped ? 0.0f : (autoBraking ? std::min(speed, std::sqrt(2 * acceleration * left)) : speed);
            if (target > _speed)
                _speed = std::min(target, _speed + acceleration * dt);
            else
                _speed = isStopped ? std::max(0.0f, _speed - acceleration * dt) : target;
            intended = std::min(_speed * dt, left);
            if (intended > 0) {
                walked = WalkAlong(before, intended);
                walking = true;
            }
        }
    } else if (_speed > 0) {
        _speed = std::max(0.0f, _speed - acceleration * dt);
        walked = before + _heading * (_speed * dt);
    }

    // The radius may have changed since the agent joined.
    _grid->_agents[static_cast<size_t>(_slot)].radius = radius;
    _grid->_maxAgentRadius = std::max(_grid->_maxAgentRadius, radius);
    Touch touch;
    glm::vec2 wanted = walked;
    if (walking || _awake) wanted += Separate(walked, walking, touch);
    const glm::vec2 now = wanted == before ? before : Constrain(before, walked, wanted);
    if (now != before) t.SetPosition({now.x, here.y, now.y});
    _grid->MoveAgent(_slot, now);

    // What is left from where it ends up, unless a new path came in between.
    float remainingNow = 0;
    bool replanned = false;
    if (walking) {
        if (updateRotation) Turn(_heading, dt);
        // Judged on the path itself: neighbours may keep shoving it off the exact end. Where
        // another agent bound for the same point already fills it, close is there.
        const float left = RemainingFrom(walked) - stoppingDistance;
        // Pressed against those already resting there, it has arrived once it stops gaining.
        remainingNow = RemainingFrom(now);
        const bool gaining = remainingBefore - remainingNow > 0.3f * intended;
        _crowdTime = touch.arrived && !gaining ? _crowdTime + dt : 0.0f;
        if (left <= kArrived || _crowdTime >= kCrowdSettle || (touch.sameGoal && left <= radius)) {
            Arrive(left + stoppingDistance);
        } else if (glm::distance(before, now) < 0.25f * intended) {
            _stuckTime += dt;
            if (_stuckTime > kStuckAfter && _replanWait <= 0) {
                Plan();
                replanned = true;
            }
        } else {
            _stuckTime = 0;
        }
    }
    if (_hasPath) _remaining = walking && !replanned ? remainingNow : RemainingFrom(now);
}

}  // namespace engine
