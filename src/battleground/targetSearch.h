#pragma once
// How a soldier chooses the opponent it fights, and how the choices that deaths ask of every soldier are made
// once a frame instead of once per death.
//
// The rule: walking the opponents in tag order with a running minimum of distance, a strictly nearer one becomes
// the target, unless the soldier's target at that moment is within the melee lock of 2 units. So a target within
// the lock is kept; otherwise the first opponent in tag order within the lock wins, as it is nearer than all before
// it and then holds the soldier; with none there, the strictly nearest does, the first of equal distances; with no
// opponent at all the target stays as it was. The tag grid answers the second half in a few cells.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/world.h"
#include "platform/math/vec.h"

namespace crown {

class Entity;

// A target at most this far away holds a soldier in melee.
constexpr float meleeLockDistance = 2;

// The rule as written, a look at every opponent; `enemies` is left holding them. The reference the grid keeps.
Entity* scanForTarget(const World& world, std::string_view attackTag, Vec3 position, Entity* current,
                      std::vector<Entity*>& enemies);
// The same choice from the tag grid, among the opponents that got the tag before `before` (a World::tagMark()).
Entity* searchForTarget(const World& world, std::string_view attackTag, Vec3 position, Entity* current,
                        uint64_t before = UINT64_MAX);

// Every death asks every other soldier to choose again, which with thousands of soldiers and hundreds of deaths
// in one frame is millions of searches. Here a request is noted once and each soldier makes its choice once,
// at the latest before it next reads its target and at the latest just before the crowd moves. The targets come
// out as the requests would have left them, because between a request and that choice:
// - nobody moves: soldiers move in the crowd's step and physics, neither of which runs inside those phases;
// - a choice made twice on an unchanged world gives what the second alone gives (a target it chose is either
//   within the lock, and kept, or the nearest with none within the lock, and chosen again), so the last request
//   alone decides;
// - soldiers spawned after a request come later in tag order than everyone there at that request: the choice
//   leaves them out by the tag marks taken at the last request, as that request did not see them; a soldier
//   spawned after a request is not asked by it.
class RetargetQueue : public World::SystemState {
public:
    // One soldier's part. A soldier made now is not asked by the requests so far.
    struct Member {
        uint64_t seen = 0;
        uint32_t slot = UINT32_MAX;
        void* soldier = nullptr;
        void (*choose)(void* soldier) = nullptr;  // makes the soldier choose through refresh()
    };

    static RetargetQueue& of(World& world) { return world.systemState<RetargetQueue>(); }

    void join(const World& world, Member& member, void* soldier, void (*choose)(void*), std::string_view attackTag);
    void leave(Member& member);
    // Marks `attackTag` at every request from now on (a soldier whose tag was set after it joined).
    void watch(const World& world, std::string_view attackTag);

    // Every soldier in the world but `asking` (when set) is to choose again.
    void requestAll(World& world, Member* asking = nullptr);
    bool pending(const Member& member) const { return member.slot != UINT32_MAX && member.seen != requests; }
    // The soldier's target once the requests it has not answered yet are answered; null when it has none.
    Entity* refresh(const World& world, Member& member, std::string_view attackTag, Vec3 position, Entity* current);
    // Answers every request still open; runs on its own just before the crowd moves.
    void answerAll();

    uint64_t requestCount() const { return requests; }

private:
    struct TagMark {
        std::string tag;
        uint64_t mark = UINT64_MAX;
    };
    uint64_t markOf(std::string_view tag) const;

    uint64_t requests = 0;
    std::vector<Member*> members;
    std::vector<TagMark> marks;  // of every tag soldiers fight, as it stood at the last request
};

}  // namespace crown
