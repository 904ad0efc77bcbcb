/*
 * Chooses a soldier's target by full scan or by grid lookup, and queues the choices that deaths
 * ask for. requestAll() raises a counter, and a member whose `seen` differs from it is pending
 * until its choose callback goes through refresh(). Members are held by pointer, so they must stay
 * put while joined and leave before they are destroyed.
 */
#include "battleground/targetSearch.h"

#include <limits>

#include "platform/core/entity.h"

namespace crown {

Entity* scanForTarget(const World& world, std::string_view attackTag, Vec3 position, Entity* current,
                      std::vector<Entity*>& enemies) {
    world.findAllWithTag(attackTag, enemies);
    float least = std::numeric_limits<float>::infinity();
    for (Entity* e : enemies) {
        const float d = distance(e->position(), position);
        // Negated so that a NaN distance is skipped too.
        if (!(d < least)) continue;
        least = d;
        // At distances 5, 1.5 and 1 with no target, the first two are taken in turn; 1 is nearer,
        // but 1.5 already holds the soldier.
        if (!(current && distance(current->position(), position) <= meleeLockDistance)) current = e;
    }
    return current;
}

Entity* searchForTarget(const World& world, std::string_view attackTag, Vec3 position, Entity* current,
                        uint64_t before) {
    if (current && distance(current->position(), position) <= meleeLockDistance) return current;
    Entity* found = world.findTargetWithTag(attackTag, position, meleeLockDistance, before);
    return found ? found : current;
}

void RetargetQueue::join(const World& world, Member& member, void* soldier, void (*choose)(void*),
                         std::string_view attackTag) {
    if (member.slot != UINT32_MAX) leave(member);
    // Counts the requests so far as answered, so a newcomer is not pending.
    member.seen = requests;
    member.soldier = soldier;
    member.choose = choose;
    member.slot = static_cast<uint32_t>(members.size());
    members.push_back(&member);
    watch(world, attackTag);
}

void RetargetQueue::watch(const World& world, std::string_view attackTag) {
    if (attackTag.empty()) return;
    for (const TagMark& m : marks)
        if (m.tag == attackTag) return;
    // A tag nobody fought at the last request: no one fighting it can owe that request an answer yet.
    marks.push_back({std::string(attackTag), world.tagMark(attackTag)});
}

void RetargetQueue::leave(Member& member) {
    if (member.slot == UINT32_MAX) return;
    Member* last = members.back();
    // Fills the gap with the last member: when A leaves A, B, C, the list becomes C, B. The slot
    // is cleared last because `last` may be the leaving member itself.
    members[member.slot] = last;
    last->slot = member.slot;
    members.pop_back();
    member.slot = UINT32_MAX;
}

void RetargetQueue::requestAll(World& world, Member* asking) {
    // The one asking answers what it still owes first: the request it makes is not for itself.
    if (asking && pending(*asking)) asking->choose(asking->soldier);
    // Makes all joined members pending at once, without touching them.
    ++requests;
    for (TagMark& m : marks) m.mark = world.tagMark(m.tag);
    if (asking && asking->slot != UINT32_MAX) asking->seen = requests;
    world.beforeAgentsMove([](void* queue) { static_cast<RetargetQueue*>(queue)->answerAll(); }, this);
}

uint64_t RetargetQueue::markOf(std::string_view tag) const {
    for (const TagMark& m : marks)
        if (m.tag == tag) return m.mark;
    // An unwatched tag gets no limit, so all its holders can be found.
    return UINT64_MAX;
}

Entity* RetargetQueue::refresh(const World& world, Member& member, std::string_view attackTag, Vec3 position,
                               Entity* current) {
    if (!pending(member)) return current;
    member.seen = requests;
    return searchForTarget(world, attackTag, position, current, markOf(attackTag));
}

void RetargetQueue::answerAll() {
    // Index loop: a soldier's choice does not join or leave anyone, but stay safe if it does.
    for (size_t i = 0; i < members.size(); ++i)
        if (pending(*members[i])) members[i]->choose(members[i]->soldier);
}

}  // namespace crown
