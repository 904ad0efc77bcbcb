#pragma once
// A soldier of either side. It needs no orders: it fights the nearest opponent within reach, else marches on
// the nearest opposing castle part, else roams the level's walk area; a selected soldier of the player also
// walks to the point it is sent to. Wizards summon skeletons while nothing is within reach.
#include <cstdint>
#include <string>
#include <vector>

#include "battleground/targetSearch.h"
#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/core/values.h"
#include "platform/math/vec.h"

namespace crown {
class Animator;
class AudioSource;
class NavMeshAgent;
class ParticleEffect;
class UiSlider;
}  // namespace crown
class WalkArea;

class Character : public crown::Component {
    CROWN_COMPONENT(Character)
public:
    // Template values.
    float lives = 100;  // the template's value is the full one
    float damage = 10;  // lives per second drained from the target or castle in contact
    float minAttackDistance = 10;
    float castleStoppingDistance = 2;
    int32_t addGold = 0;  // paid to the player when this soldier dies, whatever its side
    std::string attackTag;
    std::string attackCastleTag;
    crown::TemplateRef dieParticles;
    crown::TemplateRef ragdoll;  // wins over the particles when both are set
    std::string attackAudio;
    std::string runAudio;
    bool wizard = false;
    crown::Ref<crown::Entity> spawnEffect;  // an entity of the soldier with a particle effect
    crown::TemplateRef skeleton;
    int32_t skeletonAmount = 3;
    float newSkeletonsWaitTime = 5;

    // What the soldier keeps itself; other game parts read and write some of it.
    bool selected = false;
    crown::Ref<crown::Entity> currentTarget;
    crown::Vec3 castleAttackPosition{0, 0, 0};
    crown::Ref<crown::Entity> selectedObject;
    crown::Ref<crown::NavMeshAgent> agent;
    crown::Ref<crown::AudioSource> source;
    std::vector<crown::Ref<crown::Animator>> animators;
    crown::Ref<crown::Entity> health;
    crown::Ref<crown::Entity> healthbar;
    crown::Ref<crown::ParticleEffect> dustEffect;
    std::vector<crown::Entity*> enemies;  // the last target search's candidates; read only inside it
    bool goingToClickedPos = false;
    crown::Vec3 targetPosition{0, 0, 0};
    float startLives = 0;
    float defaultStoppingDistance = 0;
    crown::Ref<crown::Entity> castle;
    bool wizardSpawns = false;
    crown::Vec3 randomTarget{0, 0, 0};  // zero: none
    crown::Ref<WalkArea> area;

    // A target this close is kept when a nearer opponent turns up: the two are locked in melee.
    static constexpr float meleeLockDistance = 2;
    // Roaming soldiers hold this close to their point at most, and pick a new point once this near it.
    static constexpr float roamingStoppingDistance = 2;
    static constexpr float roamingArrivalDistance = 3;
    // How near an agentless soldier reaches to hit: it cannot walk, so this stands for the agent's stop.
    static constexpr float reachWithoutAgent = 2;

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    void findCurrentTarget();
    void findClosestCastle();
    void checkForClickedPosition();
    crown::Vec3 getRandomPosition(const WalkArea* walkArea);
    crown::Routine spawnSkeletons();
    void spawnSkeleton();
    crown::Routine die();

    // Every soldier in the scene searches its target again (after a death or a deployment).
    // The searches are made once per soldier before its target is next read (see RetargetQueue).
    static void findTargetsOfEverySoldier(crown::World& world, Character* except = nullptr);

    // The first controller's `Attacking`; false without one.
    bool isAttacking() const;
    bool isDying() const { return dying; }

private:
    bool dying = false;  // the death is counted: reward and kill once, however long the entity lasts
    std::vector<crown::Entity*> castleCandidates;
    crown::RetargetQueue::Member retargeting;

    // Makes the searches that deaths asked of this soldier and it has not made yet.
    void answerRetargeting();

    void takeParts();
    void leaveRemains();
    void showHealth();
    void playDust();
    void roam();
    void followOrder();
    void fight(crown::Entity& target);
    void marchOnCastle();
    void setAttacking(bool attacking);
    void switchSound(const std::string& clip);
    void releaseAgent();
    void stopAgent();
    void setDestination(crown::Vec3 point);
    float stoppingDistance() const;
    void setStoppingDistance(float distance);
    void faceFlat(crown::Vec3 point);
};
