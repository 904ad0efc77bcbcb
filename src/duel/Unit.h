#pragma once
// A soldier of the online duel. The room's master owns and simulates every soldier: it walks, fights the nearest
// enemy soldier or marches on an enemy castle part, dies, and streams its state. The client's copy runs the same
// logic for its first second and then only follows the stream, moving at the speed the last two updates imply.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/core/stateStream.h"
#include "platform/core/values.h"
#include "platform/math/vec.h"

namespace crown {
class Animator;
class NavMeshAgent;
}  // namespace crown

class Unit : public crown::Component {
    CROWN_COMPONENT(Unit)
public:
    // ---- Set on the template --------------------------------------------------------------------------------
    float health = 100;  // also the current health while the soldier lives
    float damage = 10;   // per second, to soldiers and to castle parts
    float minAttackDistance = 10;
    float castleStoppingDistance = 2;
    crown::TemplateRef dieEffect;         // networked effect spawned where the soldier dies
    crown::Ref<crown::Entity> healthBar;  // an entity with a filled image; three levels above it is its holder
    crown::Color masterClientColor = crown::Color::red();
    crown::Color clientColor{0, 0, 1, 1};
    std::string clientCastle;
    std::string masterClientCastle;
    std::string clientUnit;
    std::string masterClientUnit;
    std::string unitType;  // shown in kill notices
    crown::Ref<crown::Entity> selectedObject;
    bool wizard = false;
    crown::Ref<crown::Entity> spawnEffect;  // an entity with the particle effect of a summoning
    int32_t skeletonCount = 3;
    float skeletonDelay = 5;

    // ---- Run-time state -------------------------------------------------------------------------------------
    std::string attackTag;
    std::string castleAttackTag;
    float startHealth = 0;
    float defaultStoppingDistance = 0;
    // The client's smoothing between stream updates.
    float lastSerializeTime = 0;
    crown::Vec3 lastPosition{};
    float clientSpeed = 0;
    crown::Vec3 position{};
    crown::Quat rotation{};
    crown::Ref<crown::Entity> enemyCastle;
    crown::Ref<crown::NavMeshAgent> agent;
    std::vector<crown::Ref<crown::Animator>> anims;
    bool selected = false;
    bool local = false;
    crown::Vec3 arrowForce{};  // in the soldier's own axes
    bool master = false;
    bool archer = false;
    bool clientStarted = false;
    crown::Vec3 clickedPosition{};  // (0, 0, 0): no move order

    void awake() override;
    void start() override;
    void update() override;

    void SetLocalState(bool local);
    void SetUnitColor();
    void SetTags();
    void UnitUpdate();
    void Navigate();
    void AttackCastle();
    crown::Entity* GetTarget(const std::string& tag);
    void LookAt(crown::Entity* target);
    void CheckState(bool attack);
    void SetAnim(bool attacking);
    void UpdateArrowForce(crown::Vec3 targetPosition);
    void MoveToClick(crown::Vec3 position);
    void Die();
    void StartSkeletonSpawner();
    void SpawnSkeleton();
    void WizardSpawnState(bool state);
    void EstimateSpeed();

    // The soldier's part of its state stream: health, position, rotation, attacking and, for archers, the force.
    void serializeState(crown::StateStream& stream);

    // Whether this soldier fights for the master's side.
    bool onMasterSide() const { return master == local; }
    // The first controller's "Attacking"; false without one.
    bool isAttacking() const;
    // The distance within which a move order counts as arrived.
    static constexpr float orderStoppingDistance = 2;
    static constexpr float arrivalMargin = 0.1f;

private:
    std::vector<crown::Entity*> candidates;  // GetTarget's search list, kept to spare the allocation

    crown::Routine startFollowingStream();
    crown::Routine summoningLoop();
    crown::Routine skeletonSpawnSequence();
    void followStream();
    void showHealth();
    void faceCamera();
    void showSelection();
    float stoppingDistance() const;
};
