// The animal shop carousel. Index: creation and start · placing the slots · browsing · presenting
// unlocks.
#include "game/station/ui_upgrades_animal.h"

#include "engine/core/log.h"
#include "engine/render/animator.h"
#include "engine/tween/tween.h"
#include "game/framework/dump.h"
#include "game/progression/save/data_manager.h"
#include "game/progression/stats/stats_manager.h"
#include "game/station/upgrade_station.h"

namespace Tarvek {

// ---------------------------------------------------------------- creation and start

void UIUpgradesAnimal::OnCreate() {
    TKBehaviour::OnCreate();
    // A species is queued at most once, so a milestone in play never grows the list.
    _animationsUnlockNeeded.reserve(kAnimalTypeCount);
    std::vector<AnimalToFill*> found;
    gameObject().GetComponentsInChildren(found, true);
    _animalsToFill.assign(found.begin(), found.end());
    // Slot position and AnimalType value must match, because `_currentIndex` is cast straight from
    // a species when the saved animal or an unlock is centred. A mismatch is logged, and the
    // carousel goes on with the order it found.
    for (size_t i = 0; i < found.size(); ++i)
        if (found[i]->myAnimal != static_cast<AnimalType>(i))
            engine::log::Error("UIUpgradesAnimal: slot {} is the {} slot; the slots must follow the species order", i,
                               Name(found[i]->myAnimal));
    Dump::Of(world()).Add(this, [this](nlohmann::json& out) {
        out["carousel"] = currentAnimal ? Name(currentAnimal->myAnimal) : "NONE";
        nlohmann::json pending = nlohmann::json::array();
        for (AnimalType t : _animationsUnlockNeeded) pending.push_back(Name(t));
        out["pendingUnlocks"] = pending;
    });
    if (leftArrow) leftArrow->onClick.Subscribe(this, [this] { ChangeAnimal(-1); });
    if (rightArrow) rightArrow->onClick.Subscribe(this, [this] { ChangeAnimal(+1); });
}

void UIUpgradesAnimal::OnFirstFrame() {
    if (StatsManager* stats = StatsManager::Instance(world()))
        stats->onUnlockAnimal.Subscribe(this, [this](AnimalType type) { CatchRecentUnlockAnimal(type); });
    InvokeCallback(kFirstCentreDelay, [this] {
        const DataManager* data = dataManager();
        _currentIndex = data ? static_cast<int>(data->GetPreviousAnimal()) : 0;
        // A saved species beyond the last slot falls back to the first one.
        if (_currentIndex >= slotCount()) _currentIndex = 0;
        SetAnimal(_currentIndex);
        InvokeCallback(kFallbackDelay, [this] {
            // `currentAnimal` is set only when a slot is centred, so null here means that the
            // first attempt found no slot for its index.
            if (!currentAnimal) SetAnimal(0);
        });
    });
}

AnimalToFill* UIUpgradesAnimal::slot(int i) const {
    // Null past either end lets callers ask for a neighbour without checking the range themselves.
    return i >= 0 && i < slotCount() ? _animalsToFill[static_cast<size_t>(i)].get() : nullptr;
}

// ---------------------------------------------------------------- placing the slots

void UIUpgradesAnimal::Place(AnimalToFill& s, const glm::vec3& at, float bodyScale, float panelScale, bool walking) {
    // Earlier tweens are killed first, or a quick second browse would leave two moves pulling the
    // slot to different places.
    engine::tween::Kill(s.transform());
    engine::tween::LocalMove(s.transform(), at, kMoveTime).SetEase(engine::tween::Ease::Linear);
    if (s.model) {
        engine::tween::Kill(s.model->transform());
        // Killing stops the pedestal's turn too; it starts again from where it stood.
        engine::tween::Scale(s.model->transform(), bodyScale, kMoveTime);
        s.Turn();
    }
    // The panel isn't tweened: it jumps to its size, and the 0 passed for side slots hides it at
    // once.
    if (s.upgradeUI) s.upgradeUI->transform().SetLocalScale(panelScale);
    if (s.animalAnimator) s.animalAnimator->SetBool("isWalking", walking);
}

// Lays out all slots around `index`. For index 2 of 5, slot 1 goes left, 3 goes right, 2 takes the
// centre, and 0 and 4 are shrunk to nothing. ChangeArrow at the end reads `_currentIndex`, not
// `index`, so browsing and unlocks update that field before calling.
void UIUpgradesAnimal::SetAnimal(int index) {
    for (int i = 0; i < slotCount(); ++i) {
        AnimalToFill* s = slot(i);
        if (!s) continue;
        if (i == index - 1) {
            Place(*s, LeftPosition(), kSideScale, 0, false);
        } else if (i == index + 1) {
            Place(*s, RightPosition(), kSideScale, 0, false);
        } else if (i == index) {
            currentAnimal = s;
            Place(*s, CentrePosition(), kCentreScale, kPanelScale, true);
        } else {
            // The kills come before the zero scale, since a scale tween still running would grow
            // the body again. The slot isn't moved, so when it next becomes a neighbour it slides
            // in from where it was left.
            engine::tween::Kill(s->transform());
            if (s->upgradeUI) s->upgradeUI->transform().SetLocalScale(0.0f);
            if (s->model) {
                engine::tween::Kill(s->model->transform());
                s->model->transform().SetLocalScale(0.0f);
            }
        }
    }
    // Centring an unlocked slot is enough to trigger its switch button, with no extra press; a
    // locked slot is only shown.
    if (currentAnimal && currentAnimal->isUnlocked) currentAnimal->ClickedOnSwitchButton();
    ChangeArrow();
}

// ---------------------------------------------------------------- browsing

void UIUpgradesAnimal::ChangeArrow() {
    // ChangeAnimal doesn't clamp its index; disabling the arrows at the first and last slot is
    // what keeps browsing within the range.
    if (leftArrow) leftArrow->SetInteractable(_currentIndex != 0);
    if (rightArrow) rightArrow->SetInteractable(_currentIndex + 1 != slotCount());
}

void UIUpgradesAnimal::ChangeAnimal(int indexModifier) {
    // Browsing waits while unlocks are being presented.
    if (!_animationsUnlockNeeded.empty()) return;
    if (AnimalToFill* leaving = slot(_currentIndex - indexModifier); leaving && leaving->model) {
        engine::tween::Kill(leaving->model->transform());
        engine::tween::Scale(leaving->model->transform(), 0.0f, kLeaveTime).SetEase(engine::tween::Ease::Linear);
    }
    _currentIndex += indexModifier;
    SetAnimal(_currentIndex);
}

// ---------------------------------------------------------------- presenting unlocks

void UIUpgradesAnimal::CatchRecentUnlockAnimal(AnimalType type) { _animationsUnlockNeeded.push_back(type); }

// Presents the queued species one at a time: centre the slot, pause, shrink the padlock, mark the
// slot filled, drop the species from the queue, pause, then call itself for the next. A species
// queued meanwhile joins the back and is shown by the same chain.
void UIUpgradesAnimal::EnterUpgradesAnimal() {
    // A visit during a presentation (the player left and came back) lets the one running go on.
    if (_presenting) return;
    if (_animationsUnlockNeeded.empty()) return;
    _presenting = true;
    engine::log::Debug("Unlock");
    _currentIndex = static_cast<int>(_animationsUnlockNeeded.front());
    SetAnimal(_currentIndex);
    InvokeCallback(kUnlockPause, [this] {
        AnimalToFill* centred = currentAnimal.get();
        engine::GameObject* padlock = centred ? centred->lockedObject.get() : nullptr;
        auto unlocked = [this] {
            AnimalToFill* s = currentAnimal.get();
            // The flag has to be cleared on this early exit too; left set, it would make every
            // later visit return at the top.
            if (!s || _animationsUnlockNeeded.empty()) {
                _presenting = false;
                return;
            }
            const AnimalType type = _animationsUnlockNeeded.front();
            s->HasBeenFilled();
            engine::log::Debug("Unlocked {}", Name(type));
            if (StatsManager* stats = StatsManager::Instance(world())) stats->IsUnlockedAnimal(type);
            // The species stays at the front until now, which keeps ChangeAnimal blocked while the
            // padlock shrinks, so the arrows can't move another slot to the centre.
            _animationsUnlockNeeded.erase(_animationsUnlockNeeded.begin());
            InvokeCallback(kUnlockPause, [this] {
                // Cleared before the call, whose first check would otherwise end the chain here.
                _presenting = false;
                EnterUpgradesAnimal();
            });
        };
        if (!padlock) {
            unlocked();
            return;
        }
        engine::Transform& lock = padlock->transform();
        // The third child shrinks first, then the whole padlock; with fewer than three children
        // that first stage is skipped.
        engine::Transform* shackle = lock.childCount() > 2 ? lock.GetChild(2) : nullptr;
        // The padlock is held by Ref and looked up again because it may be gone once the first
        // tween ends. The unlock then goes on without it, so the queue still advances.
        auto whole = [this, lockRef = engine::Ref<engine::GameObject>(padlock), unlocked] {
            if (engine::GameObject* still = lockRef.get())
                engine::tween::Scale(still->transform(), 0.0f, kPadlockTime).OnComplete(this, unlocked);
            else
                unlocked();
        };
        if (shackle)
            engine::tween::Scale(*shackle, 0.0f, kPadlockTime).OnComplete(this, whole);
        else
            whole();
    });
}

}  // namespace Tarvek
