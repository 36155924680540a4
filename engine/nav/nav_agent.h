#pragma once
// NavAgent: walks its object along a path on the world's NavGrid toward a destination.
//
// Each frame update (by game time) it accelerates toward its speed, brakes (unless told not to) so
// that it comes to rest `stoppingDistance` short of the end, turns its transform toward where it walks at its
// angular speed, keeps apart from nearby agents, and never steps off the walkable area; its
// height is its own. An agent that is disabled neither moves nor steers; one with no path coasts
// to a stop. Agents sent to one point gather round it: one pressed against others already
// resting there, and gaining no more ground, has arrived too.
#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/nav/nav_grid.h"

namespace engine {

class NavAgent : public Component {
public:
    NavAgent();

    float speed = 3.5f;
    float angularSpeed = 120.0f;  // degrees per second
    float acceleration = 8.0f;
    float stoppingDistance = 0.0f;
    // Slows so as to rest at the end of its path; without it the agent keeps its speed up to the
    // end, as one steered toward a point kept just ahead of it must.
    bool autoBraking = true;
    float radius = 0.5f;     // how far it keeps other agents away
    bool isStopped = false;  // holds the agent where it is, keeping its path
    bool updateRotation = true;
    uint32_t areaMask = kNavAllAreas;

    // Plans a path to `target` at once (or when the agent first joins its world's grid). False
    // when no path can start from here.
    bool SetDestination(const glm::vec3& target);
    const glm::vec3& destination() const { return _destination; }
    // Moves the agent to the walkable point nearest `position` (within two cells) and clears its
    // path; false, and no move, when there is none.
    bool Warp(const glm::vec3& position);
    void ResetPath();

    bool hasPath() const { return _hasPath; }
    NavPathStatus pathStatus() const { return _hasPath ? _path.status : NavPathStatus::None; }
    // Along the path to its end; what was left when it arrived, once it has.
    float remainingDistance() const { return _remaining; }
    glm::vec3 velocity() const { return {_heading.x * _speed, 0.0f, _heading.y * _speed}; }
    const NavPath& path() const { return _path; }
    // The corner it walks toward now.
    glm::vec3 steeringTarget() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    friend class NavGrid;

    void Detach();
    bool Plan();
    void Arrive(float remaining);
    float RemainingFrom(const glm::vec2& p) const;
    glm::vec2 WalkAlong(glm::vec2 p, float step);
    struct Touch {
        bool sameGoal = false;  // overlaps an agent bound for the same point
        bool arrived = false;   // ...that already rests there
    };
    glm::vec2 Separate(const glm::vec2& p, bool walking, Touch& touch);
    glm::vec2 Constrain(const glm::vec2& before, const glm::vec2& walked, const glm::vec2& wanted);
    bool PathStillClear(const glm::vec2& p);
    void Turn(const glm::vec2& direction, float dt);

    NavGrid* _grid = nullptr;
    int _slot = -1;
    NavPath _path;
    std::vector<float> _suffix;  // path length from each corner to the end
    size_t _next = 0;            // the corner walked toward
    glm::vec3 _destination{0.0f};
    glm::vec2 _heading{0.0f, 1.0f};
    float _speed = 0.0f;
    float _remaining = 0.0f;
    float _stuckTime = 0.0f;
    float _crowdTime = 0.0f;
    float _replanWait = 0.0f;
    uint64_t _gridVersion = 0;
    bool _hasPath = false;
    bool _wantsPath = false;   // a destination set before the agent joined a grid
    bool _extendable = false;  // a partial path that a later search may carry further
    bool _awake = true;        // resting, but something may still overlap it
    bool _arrived = false;
    bool _reportedNoGrid = false;
};

}  // namespace engine
