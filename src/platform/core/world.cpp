/*
 * Holds the running scene's entities and drives them frame by frame. runFrame() sets the clocks,
 * then runs its phases in a fixed order, from input and starts through physics, ticks, routines,
 * timed calls and drawing to destruction and the scene change. Destroying first only flags an
 * entity or component; its pointer stays in the lists until compactLists() sweeps them, so code
 * that walks a list must test the flag. Scene changes asked for during a frame wait for its end,
 * except through the loaders that replace the scene at once.
 */
#include "platform/core/world.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "platform/ads/simulatedAdServices.h"
#include "platform/audio/audio.h"
#include "platform/core/platformComponents.h"
#include "platform/core/tagGrid.h"
#include "platform/log/log.h"
#include "platform/os/osServices.h"
#include "platform/physics/physics.h"
#include "platform/prefs/memoryPreferenceStore.h"
#include "platform/render/camera.h"
#include "platform/room/networkView.h"
#include "platform/room/offlineLink.h"
#include "platform/room/roomClient.h"
#include "platform/scene/assets.h"
#include "platform/scene/sceneLoader.h"
#include "platform/ui/immediateGui.h"
#include "platform/ui/uiSystem.h"

namespace crown {
namespace {

// Frames of 1/60 s add up to a hair less than whole seconds; waits that end "now" must not slip a frame.
constexpr double timeEpsilon = 1e-7;

// In name order, so that hooks run the same way in every build.
std::map<std::string, std::function<void(World&)>>& sceneBuiltHooks() {
    // Built at the first call, so a hook registered during static initialisation finds the map
    // ready, whatever order the source files are initialised in.
    static std::map<std::string, std::function<void(World&)>> hooks;
    return hooks;
}

}  // namespace

void registerSceneBuiltHook(std::string name, std::function<void(World&)> hook) {
    // A name registered a second time keeps only the later hook.
    sceneBuiltHooks()[std::move(name)] = std::move(hook);
}

World::World(Assets& assets)
    : assetStore(&assets),
      fallbackStore(std::make_unique<MemoryPreferenceStore>()),
      physicsSystem(std::make_unique<PhysicsSystem>(*this)),
      silentAudio(std::make_unique<SilentAudioDevice>(time.unscaledTime)),
      fakeAds(std::make_unique<FakeAdServices>()),
      offlineRoom(std::make_unique<RoomClient>(*this, std::make_unique<OfflineLink>())),
      uiSystem(std::make_unique<UiSystem>(*this)) {
    preferenceStore = fallbackStore.get();
    audioDevice = silentAudio.get();
    adServices = fakeAds.get();
    roomService = offlineRoom.get();
    registerPlatformComponents();
}

World::~World() {
    // Coroutine frames go first, while the entities and components their locals may point to still
    // exist.
    for (auto& r : routines) r.handle.destroy();
    for (auto& r : newRoutines) r.handle.destroy();
    routines.clear();
    newRoutines.clear();
    // All entities are marked before one is freed, so an onDestroy() hook can still reach the
    // others. Children marked through their parent are already flagged when the loop comes to
    // them.
    for (auto& e : entities)
        if (!e->destroyedFlag) markDestroyed(e.get());
    entities.clear();
}

OsServices& World::os() const {
    return osServices ? *osServices : defaultOsServices();
}

void World::setCursor(std::string_view textureName, Vec2 hotSpot) {
    // A hot spot means nothing for the system pointer; dropping it keeps every reset alike.
    if (textureName.empty()) hotSpot = {};
    // The count moves only on a real change, so setting the same cursor every frame leaves it
    // alone.
    if (textureName == mouseCursor.texture && hotSpot == mouseCursor.hotSpot) return;
    mouseCursor.texture.assign(textureName);
    mouseCursor.hotSpot = hotSpot;
    ++cursorChangeCount;
}

void World::runFrame(float frameSeconds) {
    // A frame that starts under a full-screen advert only runs the advert and draws: the game keeps its time,
    // its ticks and its routines for when the player is back.
    const bool held = adServices->holdsGame();
    // The advert state was read once, above, so an advert that opens or closes in beginFrame()
    // changes the phases only from the next frame. While the game is held, unscaled time and the
    // frame count go on but game time stands still. With a frame of 0.02 s and a time scale of
    // 0.5, deltaTime is 0.01.
    time.unscaledDeltaTime = frameSeconds;
    time.deltaTime = held ? 0 : frameSeconds * time.timeScale;
    time.time += time.deltaTime;
    time.unscaledTime += frameSeconds;
    ++time.frameCount;

    beginInput();
    adServices->beginFrame(*this);
    if (held) {
        if (renderer) renderer->drawFrame(*this);
        // Leaving here also skips destroyPending() and loadPendingScene(), so destroys and scene
        // changes already asked for wait until the advert is over.
        return;
    }
    uiSystem->update();
    // Started here, components woken since the last tick phase take part in this frame's physics
    // steps.
    runStarts();
    runPhysicsSteps();
    tickComponents();
    resumeRoutines(WaitKind::Seconds);
    runInvokes();
    moveAgents();
    lateTickComponents();
    roomService->deliver();
    drawFrame();
    resumeRoutines(WaitKind::EndOfFrame);
    destroyPending();
    // Last of all, because it frees the old scene's entities: no phase is walking a list or
    // running a hook at this point.
    loadPendingScene();
}

void World::beginInput() {
    input.beginNextFrame();
    if (inputSource) inputSource->fill(input, *this);
}

void World::runStarts() {
    if (pendingStart.empty() || !startsMayRun) return;
    // Lowered before the batch runs, so that a wake inside a start() raises it again for the next
    // call. While it is down, components waiting on an inactive entity are not looked at every
    // frame; wakeComponent() and onActivated() raise it.
    startsMayRun = false;
    // Components created by a start() wait for the next frame, as the first tick comes in the next tick phase.
    // The two lists trade places and keep their room, so a component left waiting costs no allocation.
    std::vector<Component*>& batch = startBatch;
    batch.swap(pendingStart);
    for (Component* c : batch) {
        if (c->destroyed) continue;
        if (!c->awoken || !c->isActiveAndEnabled()) {
            // It goes back with startQueued still set, and stays in the queue until it is both
            // active and enabled or is destroyed.
            pendingStart.push_back(c);
            continue;
        }
        c->started = true;
        c->startQueued = false;
        // A component enters the list of each hook its class has once, in the order of starting,
        // which is also the order of ticking. It stays there while disabled or inactive, and the
        // tick loops pass over it.
        uint32_t hooks = c->componentClass().hooks;
        if (hooks & hookUpdate) updaters.push_back(c);
        if (hooks & hookFixedUpdate) fixedUpdaters.push_back(c);
        if (hooks & hookLateUpdate) lateUpdaters.push_back(c);
        if (hooks & hookGui) guiPass.push_back(c);
        c->start();
    }
    batch.clear();
}

void World::runPhysicsSteps() {
    const double step = time.fixedDeltaTime;
    // A step of zero or less would never carry the physics clock past the game time, and the loop
    // below would not end.
    if (step <= 0) return;
    float frameDelta = time.deltaTime;
    // The clock moves in whole steps and the remainder carries over. With a step of 0.02 and
    // frames of 1/60 s from 0, the first frame (0.0167) has no step and the next five have one
    // each, the last at 0.1, where timeEpsilon makes up for rounding.
    while (physicsClock + step <= time.time + timeEpsilon) {
        physicsClock += step;
        time.inPhysicsStep = true;
        // fixedUpdate() reads the step's length from deltaTime; the frame's own value is put back
        // after the loop for the ticks that follow.
        time.deltaTime = time.fixedDeltaTime;
        for (size_t i = 0; i < fixedUpdaters.size(); ++i) {
            Component* c = fixedUpdaters[i];
            if (!c->destroyed && c->enabledFlag && c->owner->activeHierarchy) c->fixedUpdate();
        }
        physicsSystem->step(time.fixedDeltaTime);
        time.inPhysicsStep = false;
    }
    time.deltaTime = frameDelta;
}

void World::tickComponents() {
    // Catches components woken during the physics steps, so their start() comes before their first
    // update() in this same frame.
    runStarts();
    for (size_t i = 0; i < updaters.size(); ++i) {
        Component* c = updaters[i];
        if (!c->destroyed && c->enabledFlag && c->owner->activeHierarchy) c->update();
    }
}

// Agents walk once a frame by the frame's game time, after the ticks that set their destinations, rather than
// in the physics steps: a frame may hold zero or several steps, and moving in the frame keeps what is drawn
// smooth and costs one crowd update a frame. At time scale 0 the frame time is 0 and nothing moves.
void World::moveAgents() {
    // Work queued by this work waits for the next frame; the two lists trade places and keep their room.
    if (!preMoveWork.empty()) {
        preMoveBatch.swap(preMoveWork);
        for (const PreMoveWork& w : preMoveBatch) w.work(w.context);
        preMoveBatch.clear();
    }
    navigationSystem.update(time.deltaTime);
}

void World::beforeAgentsMove(void (*work)(void*), void* context) {
    // The same work with the same context is queued once, however often it is asked for. The
    // context is kept as a bare pointer and must stay valid until the next moveAgents(), which
    // does not run while an advert holds the game.
    for (const PreMoveWork& w : preMoveWork)
        if (w.work == work && w.context == context) return;
    preMoveWork.push_back({work, context});
}

void World::lateTickComponents() {
    for (size_t i = 0; i < lateUpdaters.size(); ++i) {
        Component* c = lateUpdaters[i];
        if (!c->destroyed && c->enabledFlag && c->owner->activeHierarchy) c->lateUpdate();
    }
}

void World::drawFrame() {
    // The immediate-mode pass comes first: what it draws belongs to the interface the renderer draws now.
    gui::beginPass(*this);
    for (size_t i = 0; i < guiPass.size(); ++i) {
        Component* c = guiPass[i];
        if (!c->destroyed && c->enabledFlag && c->owner->activeHierarchy) c->onGUI();
    }
    // The onGUI() hooks above have run even when there is no renderer, so what they do to the game
    // does not depend on drawing.
    if (renderer) renderer->drawFrame(*this);
}

// ---- Entities -------------------------------------------------------------------------------------------

Entity* World::createEntity(std::string name) {
    noteName(name, 1);
    entities.push_back(std::make_unique<Entity>(*this, std::move(name)));
    // The vector holds owning pointers, so the entity's address stays the same while the vector
    // grows, until compactLists() frees it.
    return entities.back().get();
}

void World::noteName(std::string_view name, int change) {
    auto it = nameCounts.find(name);
    // An entry stays at 0 when its last entity goes, so a name that comes back costs no new text.
    // find() trusts these counts: a rename must take the old name off and add the new one, or the
    // entity is not found.
    if (it == nameCounts.end()) it = nameCounts.emplace(std::string(name), 0).first;
    it->second += change;
}

Entity* World::spawn(const TemplateRef& templ, Vec3 position, Quat rotation) {
    if (templ.empty()) {
        Log::write("Cannot spawn: no template set");
        return nullptr;
    }
    // The asset is remembered in the reference, so later spawns skip the look-up. A reference
    // whose name is changed must have its asset cleared too, or it goes on spawning the old
    // template. A failed look-up is tried again at the next spawn.
    if (!templ.asset) templ.asset = assetStore->findTemplate(templ.name);
    if (!templ.asset) {
        Log::write("Cannot spawn: template \"" + templ.name + "\" is missing or broken");
        return nullptr;
    }
    std::vector<LoadIssue> issues;
    Entity* e = instantiateTemplate(*this, *templ.asset, position, rotation, &issues);
    // Issues are only reported; the entity is returned all the same.
    for (auto& issue : issues) Log::write(issue.text());
    return e;
}

Entity* World::spawn(std::string_view templateName, Vec3 position, Quat rotation) {
    // The reference lasts for this call only, so each spawn by name looks the template up again.
    // Callers that spawn often do better to keep a TemplateRef.
    TemplateRef ref;
    ref.name = std::string(templateName);
    return spawn(ref, position, rotation);
}

void World::destroy(Entity* entity) {
    if (!entity || entity->destroyedFlag) return;
    // The onDestroy() hooks run inside this call and searches stop finding the entity at once, but
    // its memory stays until compactLists().
    markDestroyed(entity);
}

void World::destroy(Entity* entity, float delaySeconds) {
    if (!entity || entity->destroyedFlag) return;
    if (delaySeconds <= 0) return destroy(entity);
    // The delay counts game time: 2 seconds at a time scale of 0.5 take 4 real ones. If the entity
    // is destroyed earlier, the Ref reads empty and destroyPending() drops the entry.
    delayedDestroys.push_back({Ref<Entity>(entity), time.time + delaySeconds});
}

void World::destroyAtEndOfFrame(Entity* entity) {
    if (entity && !entity->destroyedFlag) endOfFrameDestroys.emplace_back(entity);
}

void World::destroyComponent(Component* c) {
    if (!c || c->destroyed) return;
    // Set before onDestroy(), so a hook that destroys its own component again returns at the test
    // above.
    c->destroyed = true;
    // A component that never had its awake() gets no onDestroy() either, so the two come in pairs.
    if (c->awoken) c->onDestroy();
    stopRoutines(c);
    cancelInvoke(c, {});
    c->detachRefs();
    listsHaveHoles = true;
    // A destroyed entity has its whole component list cleared in compactLists(); only a surviving
    // owner needs its list swept for this one.
    if (!c->owner->destroyedFlag) componentHoles.emplace_back(c->owner);
}

void World::markDestroyed(Entity* e) {
    e->destroyedFlag = true;
    noteName(e->nameText, -1);
    // A slot of 0 or more means the entity is filed in its tag's grid, so there is a grid to find.
    // The grid lets go of it now, while the list in tags keeps the flagged entity until
    // compactLists().
    if (e->gridSlot >= 0) gridOf(e->tagText)->remove(e);
    entitiesHaveHoles = true;
    // Children go before the entity's own components, so their onDestroy() hooks run while the
    // parent's components are still whole.
    for (Entity* child : e->childList)
        if (!child->destroyedFlag) markDestroyed(child);
    for (auto& c : e->componentList) destroyComponent(c.get());
    e->detachRefs();
}

Entity* World::find(std::string_view name) const {
    // A name nobody has is answered without a look at every entity (a death asks for one that may not exist).
    if (auto it = nameCounts.find(name); it == nameCounts.end() || it->second == 0) return nullptr;
    // Entities are kept in creation order, so the oldest active one wins among equal names.
    for (auto& e : entities)
        if (!e->destroyedFlag && e->activeHierarchy && e->nameText == name) return e.get();
    return nullptr;
}

Entity* World::findEvenHidden(std::string_view name) const {
    // An active entity is preferred even when an older hidden one has the same name.
    if (Entity* shown = find(name)) return shown;
    if (auto it = nameCounts.find(name); it == nameCounts.end() || it->second == 0) return nullptr;
    for (auto& e : entities)
        if (!e->destroyedFlag && e->nameText == name) return e.get();
    return nullptr;
}

Entity* World::findWithTagEvenHidden(std::string_view tag) const {
    // This walks the entities in creation order, whereas findWithTag() goes by the order in which
    // members got the tag, so the two can differ when several share it.
    for (auto& e : entities)
        if (!e->destroyedFlag && e->compareTag(tag)) return e.get();
    return nullptr;
}

Entity* World::findWithTag(std::string_view tag) const {
    auto it = tags.find(tag);
    if (it == tags.end()) return nullptr;
    for (Entity* e : it->second)
        if (!e->destroyedFlag && e->activeHierarchy) return e;
    return nullptr;
}

std::vector<Entity*> World::findAllWithTag(std::string_view tag) const {
    std::vector<Entity*> out;
    findAllWithTag(tag, out);
    return out;
}

void World::findAllWithTag(std::string_view tag, std::vector<Entity*>& out) const {
    // Emptied even when the tag is unknown. The vector keeps its room, so a caller that searches
    // often can pass the same one again.
    out.clear();
    auto it = tags.find(tag);
    if (it == tags.end()) return;
    for (Entity* e : it->second)
        if (!e->destroyedFlag && e->activeHierarchy) out.push_back(e);
}

Entity* World::findByFileId(std::string_view id) const {
    for (auto& e : entities)
        if (!e->destroyedFlag && *e->fileIdText == id) return e.get();
    return nullptr;
}

size_t World::entityCount() const {
    size_t n = 0;
    for (auto& e : entities)
        if (!e->destroyedFlag) ++n;
    return n;
}

void World::onTagChanged(Entity* e, const std::string& oldTag) {
    if (!oldTag.empty()) {
        auto it = tags.find(oldTag);
        if (it != tags.end()) std::erase(it->second, e);
        // gridOf() compares addresses, so oldTag has to be the interned text itself and not an
        // equal copy.
        if (e->gridSlot >= 0) gridOf(&oldTag)->remove(e);
    }
    if (e->tagText->empty()) return;
    // List and grid both append, so their orders agree, which scanTargetWithTag() relies on. An
    // entity that gets its tag back after losing it comes last.
    tags[*e->tagText].push_back(e);
    if (TagGrid* grid = gridOf(e->tagText)) grid->add(e);
}

TagGrid* World::gridOf(const std::string* tag) const {
    // Tags are interned, so the text's address names the tag.
    for (auto& grid : tagGrids)
        if (grid->tag() == tag) return grid.get();
    return nullptr;
}

void World::noteMoved(Entity* e) {
    // The entity's tag must already have a grid, which a gridSlot of 0 or more shows.
    gridOf(e->tagText)->noteMoved(e);
}

TagGrid* World::searchGrid(std::string_view tag) const {
    // Compared by text, as the caller's tag is a view and need not be interned.
    for (auto& g : tagGrids)
        if (*g->tag() == tag) return g.get();
    auto it = tags.find(tag);
    if (it == tags.end()) return nullptr;
    // A grid is made at the first search for its tag and then kept, so tags that are never
    // searched by distance cost nothing. From here on onTagChanged() and markDestroyed() keep its
    // members up to date.
    TagGrid* grid = tagGrids.emplace_back(std::make_unique<TagGrid>(internText(tag))).get();
    for (Entity* e : it->second)
        if (!e->destroyedFlag) grid->add(e);
    return grid;
}

Entity* World::findNearestWithTag(std::string_view tag, Vec3 point, const Entity* except) const {
    TagGrid* grid = searchGrid(tag);
    if (!grid) return nullptr;
    Entity* found = nullptr;
    // True with a null result is an answer too: no member qualifies. Only false, when the grid
    // cannot answer exactly, leads to the full scan.
    if (grid->nearest(point, except, found)) return found;
    return scanNearestWithTag(tag, point, except);
}

Entity* World::findTargetWithTag(std::string_view tag, Vec3 point, float lockReach, uint64_t before) const {
    TagGrid* grid = searchGrid(tag);
    if (!grid) return nullptr;
    Entity* found = nullptr;
    if (grid->target(point, lockReach, before, found)) return found;
    return scanTargetWithTag(tag, point, lockReach, before);
}

Entity* World::scanTargetWithTag(std::string_view tag, Vec3 point, float lockReach, uint64_t before) const {
    auto it = tags.find(tag);
    if (it == tags.end()) return nullptr;
    // Members are listed in the order they got the tag, the order the mark counts in.
    const TagGrid* grid = before == UINT64_MAX ? nullptr : searchGrid(tag);
    Entity* nearest = nullptr;
    // Starting at infinity with a strict comparison, the nearest candidate is never one whose
    // distance is infinite or not a number.
    float nearestDistance = std::numeric_limits<float>::infinity();
    for (Entity* e : it->second) {
        if (e->destroyedFlag || !e->activeHierarchy) continue;
        // Orders rise along the list, so all later members are past the mark as well.
        if (grid && grid->orderOf(e) >= before) break;
        const float d = distance(e->position(), point);
        // The first member within reach wins, not the closest. With a reach of 3 and distances 5,
        // 2.5 and 1 in tag order, the second is returned. With 5, 4 and 4 none is in reach, and
        // the strict comparison below keeps the first 4.
        if (d <= lockReach) return e;
        if (d < nearestDistance) {
            nearest = e;
            nearestDistance = d;
        }
    }
    return nearest;
}

uint64_t World::tagMark(std::string_view tag) const {
    TagGrid* grid = searchGrid(tag);
    // With no list for the tag the mark is 0, and a search before 0 finds nobody, including
    // members that get the tag later.
    return grid ? grid->mark() : 0;
}

Entity* World::scanNearestWithTag(std::string_view tag, Vec3 point, const Entity* except) const {
    auto it = tags.find(tag);
    if (it == tags.end()) return nullptr;
    Entity* best = nullptr;
    float bestDistance = 0;
    for (Entity* e : it->second) {
        if (e->destroyedFlag || !e->activeHierarchy || e == except) continue;
        float d = (e->position() - point).sqrLength();
        // Strictly less keeps the earliest member among equal distances, the same choice the grid
        // makes.
        if (!best || d < bestDistance) {
            best = e;
            bestDistance = d;
        }
    }
    return best;
}

NetworkView* World::networkView(int32_t viewId) const {
    auto it = networkViewsById.find(viewId);
    return it == networkViewsById.end() ? nullptr : it->second;
}

bool World::enlistNetworkView(NetworkView* view) {
    // emplace() leaves an existing entry alone, so the first view with an id keeps it and a second
    // one gets false.
    return networkViewsById.emplace(view->viewId, view).second;
}

void World::dropNetworkView(NetworkView* view) {
    auto it = networkViewsById.find(view->viewId);
    // The stored view is compared too, so a view that was refused its id cannot remove the one
    // that holds it.
    if (it != networkViewsById.end() && it->second == view) networkViewsById.erase(it);
}

uint32_t World::acquireTransformCache() {
    if (freeTransform) {
        uint32_t slot = freeTransform;
        WorldTransform& cache = transformCache(slot);
        // The link must be read before the next line resets the cache, which clears it.
        freeTransform = cache.nextFree;
        cache = WorldTransform{};
        return slot;
    }
    // Slots count from 1, so 0 can mean an empty free list. A chunk is added when all earlier ones
    // are used up, the first at count 0, and existing caches never move.
    if (transformSlots % transformChunk == 0)
        transformChunks.push_back(std::make_unique<WorldTransform[]>(transformChunk));
    return ++transformSlots;
}

void World::releaseTransformCache(uint32_t slot) {
    transformCache(slot).nextFree = freeTransform;
    freeTransform = slot;
}

Camera* World::mainCamera() const {
    // Only the first active entity with the tag is tried. If it has no enabled camera, the walk
    // below takes over and goes by creation order, not by tag.
    if (Entity* e = findWithTag("MainCamera"))
        if (Camera* c = e->get<Camera>(); c && c->enabled()) return c;
    // A camera drawing into a texture (a minimap) never stands in for the screen's.
    for (auto& e : entities)
        if (!e->destroyedFlag && e->activeInHierarchy())
            if (Camera* c = e->get<Camera>(); c && c->targetTexture.empty()) return c;
    return nullptr;
}

bool World::raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    return physicsSystem->raycast(ray, maxDistance, hit);
}

void World::adoptColliders(Collider* c, bool add) {
    if (add) {
        if (std::find(colliderList.begin(), colliderList.end(), c) == colliderList.end()) colliderList.push_back(c);
    } else {
        std::erase(colliderList, c);
    }
}

// ---- Components -----------------------------------------------------------------------------------------

void World::registerComponent(Component* c) {
    (void)c;
}

void World::wakeComponent(Component* c) {
    // Cleared even when the entity is inactive, so that a later onActivated() wakes the component.
    c->wakeDeferred = false;
    if (c->awoken || c->destroyed || !c->owner->activeHierarchy) return;
    // Set before awake(), so a hook that activates entities cannot wake this component twice.
    c->awoken = true;
    c->awake();
    // Tested again because awake() may have destroyed the component. start() is only queued here
    // and runs in the next runStarts().
    if (!c->destroyed && !c->startQueued && !c->started) {
        c->startQueued = true;
        pendingStart.push_back(c);
        startsMayRun = true;
    }
}

void World::onActivated(Entity* e) {
    if (!e->activeHierarchy) return;
    // Raised even if nothing new wakes: a component that woke earlier may be waiting in the queue
    // for its entity to become active again.
    startsMayRun = true;
    for (auto& c : e->componentList)
        if (!c->wakeDeferred) wakeComponent(c.get());
    for (Entity* child : e->childList) onActivated(child);
}

void World::onDeactivated(Entity* e) {
    // Deactivating ends the routines for good; activating again does not bring them back. Timed
    // calls stay, and runInvokes() skips those that fall due meanwhile.
    for (auto& c : e->componentList) stopRoutines(c.get());
    for (Entity* child : e->childList) onDeactivated(child);
}

// ---- Routines -------------------------------------------------------------------------------------------

RoutineHandle World::startRoutine(Component* owner, Routine routine) {
    // The coroutine frame belongs to this function from here on, so each path must either destroy
    // it or list it.
    auto h = routine.release();
    if (!h) return {};
    if (!owner || owner->destroyed || !owner->owner->activeHierarchy) {
        h.destroy();
        return {};
    }
    RoutineEntry entry{h, owner, nextRoutineId++, WaitKind::None, 0, time.frameCount, false, false};
    RoutineHandle handle{entry.id};
    // The first stretch, up to the first wait, runs inside this call.
    resume(entry);
    // Until it is listed nothing can stop this run, so its first stretch ending its own component ends it here.
    if (entry.handle && (owner->destroyed || !owner->owner->activeHierarchy)) {
        entry.handle.destroy();
        entry.handle = {};
    }
    if (entry.handle) {
        // Only listed routines are counted, as reapRoutines() takes one off for each entry it
        // removes. During resumeRoutines() the entry goes to newRoutines, because growing the
        // walked list would leave the reference held by resume() dangling.
        ++owner->liveRoutines;
        (resumingRoutines ? newRoutines : routines).push_back(entry);
    }
    return handle;
}

void World::resume(RoutineEntry& entry) {
    entry.running = true;
    entry.handle.resume();
    entry.running = false;
    // A routine stopped during its own run is destroyed here, once it is suspended; a coroutine
    // frame must not be destroyed while it runs. The empty handle marks the entry for
    // reapRoutines().
    if (entry.handle.done() || entry.stopped) {
        entry.handle.destroy();
        entry.handle = {};
        return;
    }
    auto& promise = entry.handle.promise();
    entry.kind = promise.waitKind;
    entry.queuedFrame = time.frameCount;
    // Counted from now, not from when the last wait was due, so repeated waits drift by the part
    // of a frame each one overshoots.
    entry.resumeAt = time.time + promise.waitSeconds;
}

void World::resumeRoutines(WaitKind kind) {
    resumingRoutines = true;
    for (size_t i = 0; i < routines.size(); ++i) {
        RoutineEntry& entry = routines[i];
        if (!entry.handle || entry.stopped) continue;
        bool ready = false;
        if (kind == WaitKind::Seconds) {
            // Routines waiting for the next frame are resumed in this pass too. One that began
            // waiting in frame 7 fails 7 < 7 and goes on in frame 8, however early in frame 7 it
            // was queued.
            ready = (entry.kind == WaitKind::Seconds && time.time + timeEpsilon >= entry.resumeAt) ||
                    (entry.kind == WaitKind::NextFrame && entry.queuedFrame < time.frameCount);
        } else {
            // A routine that waits for the end of the frame again during this pass is already
            // behind the walk, so it goes on in the next frame.
            ready = entry.kind == WaitKind::EndOfFrame && entry.queuedFrame <= time.frameCount;
        }
        if (ready) resume(routines[i]);
    }
    resumingRoutines = false;
    // Routines started during the walk join only now, so they are not resumed in the pass that
    // started them.
    for (auto& r : newRoutines) routines.push_back(r);
    newRoutines.clear();
    reapRoutines();
}

void World::reapRoutines() {
    std::erase_if(routines, [](RoutineEntry& r) {
        // A running routine is left for resume() to destroy when it suspends.
        if (r.handle && r.stopped && !r.running) {
            r.handle.destroy();
            r.handle = {};
        }
        if (r.handle) return false;
        // The owner is still read here, so compactLists() has to call this before it frees
        // components.
        --r.owner->liveRoutines;
        return true;
    });
}

void World::stopRoutine(Component* owner, RoutineHandle handle) {
    auto stop = [&](std::vector<RoutineEntry>& list) {
        for (auto& r : list)
            if (r.id == handle.id && r.owner == owner) r.stopped = true;
    };
    stop(routines);
    stop(newRoutines);
}

void World::stopRoutines(Component* owner) {
    // Most components own no routine; skipping the scan keeps mass destroys linear.
    if (owner->liveRoutines == 0) return;
    for (auto& r : routines)
        if (r.owner == owner) r.stopped = true;
    for (auto& r : newRoutines)
        if (r.owner == owner) r.stopped = true;
}

void World::stopRoutinesOf(Entity* entity) {
    for (auto& c : entity->componentList) stopRoutines(c.get());
}

size_t World::liveRoutineCount() const {
    size_t n = 0;
    for (auto& r : routines)
        if (r.handle && !r.stopped) ++n;
    return n + newRoutines.size();
}

void World::invoke(Component* owner, std::string_view method, float delay, float period) {
    // Looked up when the call is scheduled, so an unknown name is reported here and not when it
    // falls due.
    const MethodInfo* info = owner->componentClass().method(method);
    if (!info) {
        Log::write("Invoke: " + std::string(owner->componentClass().name) + " has no operation \"" +
                   std::string(method) + "\"");
        return;
    }
    // Negative values count as 0, and a period of 0 means a single call. Even without a delay the
    // operation does not run inside this call but in runInvokes().
    invokes.push_back({owner, info, time.time + std::max(0.0f, delay), std::max(0.0f, period), false});
}

void World::cancelInvoke(Component* owner, std::string_view method) {
    // Only marked, since an operation may cancel calls while runInvokes() walks the list.
    for (auto& inv : invokes)
        if (inv.owner == owner && (method.empty() || inv.method->name == method)) inv.cancelled = true;
}

bool World::isInvoking(const Component* owner, std::string_view method) const {
    for (auto& inv : invokes)
        if (!inv.cancelled && inv.owner == owner && (method.empty() || inv.method->name == method)) return true;
    return false;
}

void World::runInvokes() {
    // Index loop: an operation may schedule new calls.
    constexpr int maxCatchUp = 1000;
    for (size_t i = 0; i < invokes.size(); ++i) {
        // One entry makes at most 1000 calls a frame; what is still due then follows in the next
        // frame.
        for (int n = 0; n < maxCatchUp; ++n) {
            // A copy, because the operation may add entries and so move the list in memory.
            // Changes therefore go through the index.
            InvokeEntry inv = invokes[i];
            if (inv.cancelled || inv.owner->destroyed) {
                invokes[i].cancelled = true;
                break;
            }
            if (time.time + timeEpsilon < inv.nextAt) break;
            if (!inv.owner->owner->activeHierarchy) {
                // Calls that fall due while the entity is inactive are skipped, not saved up for later.
                if (inv.period <= 0) {
                    invokes[i].cancelled = true;
                } else {
                    // Moves to the first due time still ahead and keeps the rhythm. With a period
                    // of 0.25, nextAt 1.0 and time 1.6, floor(0.6 / 0.25) + 1 is 3, so the next
                    // call is at 1.75.
                    double missed = std::floor((time.time + timeEpsilon - inv.nextAt) / inv.period) + 1;
                    invokes[i].nextAt += missed * inv.period;
                }
                break;
            }
            // Settled before the call, so an operation that runs once is no longer counted by
            // isInvoking() and can schedule itself anew.
            if (inv.period > 0)
                invokes[i].nextAt += inv.period;
            else
                invokes[i].cancelled = true;
            inv.method->call(inv.owner, {});
            if (inv.period <= 0) break;
        }
    }
    std::erase_if(invokes, [](const InvokeEntry& inv) { return inv.cancelled; });
}

// ---- End of frame ---------------------------------------------------------------------------------------

void World::destroyPending() {
    if (!delayedDestroys.empty()) {
        std::erase_if(delayedDestroys, [&](DelayedDestroy& d) {
            if (!d.entity) return true;
            if (time.time + timeEpsilon < d.at) return false;
            destroy(d.entity.get());
            return true;
        });
    }
    if (!endOfFrameDestroys.empty()) {
        // Taken out first, so an entity queued by an onDestroy() hook goes to the emptied list and
        // waits for the next frame. Entities destroyed meanwhile read as null, which destroy()
        // accepts.
        auto list = std::move(endOfFrameDestroys);
        endOfFrameDestroys.clear();
        for (auto& e : list) destroy(e.get());
    }
    if (entitiesHaveHoles || listsHaveHoles) compactLists();
}

void World::compactLists() {
    auto dead = [](Component* c) { return c->destroyed; };
    // The lists of bare pointers are swept first, while the dead components can still be asked for
    // their flag; the memory goes further down.
    std::erase_if(updaters, dead);
    std::erase_if(fixedUpdaters, dead);
    std::erase_if(lateUpdaters, dead);
    std::erase_if(guiPass, dead);
    std::erase_if(pendingStart, dead);
    std::erase_if(colliderList, [](Collider* c) { return static_cast<Component*>(c)->isDestroyed(); });
    std::erase_if(invokes, [](const InvokeEntry& inv) { return inv.owner->destroyed; });
    reapRoutines();
    listsHaveHoles = false;
    // Components destroyed on entities that live on leave their entity's list now.
    for (auto& owner : componentHoles)
        if (owner)
            std::erase_if(owner->componentList, [](const std::unique_ptr<Component>& c) { return c->destroyed; });
    // An owner that was itself destroyed in the meantime reads empty above, and its components are
    // freed with it below.
    componentHoles.clear();
    if (!entitiesHaveHoles) return;
    for (auto& [tag, members] : tags) std::erase_if(members, [](Entity* e) { return e->destroyedFlag; });
    // A destroyed child of a live parent leaves the parent's list; its own children go with it. Every child in a
    // list is an entity whose parent is the list's owner, so this reaches every destroyed child of a live entity
    // without a look at the children of every live one.
    for (auto& e : entities)
        if (e->destroyedFlag && e->parentEntity && !e->parentEntity->destroyedFlag)
            std::erase(e->parentEntity->childList, e.get());
    // Components go before their entities, as a component's destructor may still read its entity.
    for (auto& e : entities)
        if (e->destroyedFlag) e->componentList.clear();
    std::erase_if(entities, [](const std::unique_ptr<Entity>& e) { return e->destroyedFlag; });
    entitiesHaveHoles = false;
}

// ---- Scenes ---------------------------------------------------------------------------------------------

bool World::loadScene(std::string_view name) {
    int index = assetStore->buildIndexOf(name);
    if (index < 0) {
        Log::write("Scene \"" + std::string(name) + "\" is not in the build; staying in \"" + sceneName + "\"");
        return false;
    }
    // Only noted here; the swap comes at the end of the frame. A later request replaces this one,
    // and a refused one leaves it standing.
    pendingSceneName = std::string(name);
    pendingSceneIndex = index;
    pendingScenePath = assetStore->scenePath(name);
    scenePending = true;
    return true;
}

bool World::loadScene(int buildIndex) {
    const auto& list = assetStore->buildList();
    if (buildIndex < 0 || buildIndex >= static_cast<int>(list.size())) {
        Log::write("Scene build index " + std::to_string(buildIndex) + " is not in the build; staying in \"" +
                   sceneName + "\"");
        return false;
    }
    return loadScene(list[static_cast<size_t>(buildIndex)]);
}

void World::loadSceneFile(const std::string& path) {
    pendingScenePath = path;
    pendingSceneName = sceneNameFromPath(path);
    pendingSceneIndex = assetStore->buildIndexOf(pendingSceneName);
    scenePending = true;
}

void World::reloadScene() {
    if (sceneFilePath.empty()) return;
    // The path is kept from the last load, so a scene outside the build list can be reloaded as
    // well.
    pendingScenePath = sceneFilePath;
    pendingSceneName = sceneName;
    pendingSceneIndex = sceneIndex;
    scenePending = true;
}

bool World::loadSceneNow(std::string_view name, std::string& error) {
    int index = assetStore->buildIndexOf(name);
    if (index < 0) {
        error =
            "scene \"" + std::string(name) + "\" is not in the build list " + assetStore->root() + "/scenes/build.json";
        return false;
    }
    // The old scene is freed inside this call, so it must not come from a hook or routine of a
    // component that would go with that scene.
    return instantiateSceneFile(assetStore->scenePath(name), std::string(name), index, error);
}

bool World::loadSceneFileNow(const std::string& path, std::string& error) {
    std::string name = sceneNameFromPath(path);
    return instantiateSceneFile(path, name, assetStore->buildIndexOf(name), error);
}

void World::loadPendingScene() {
    if (!scenePending) return;
    // Lowered before loading, so a scene change asked for by the new scene's components is kept
    // for the next frame.
    scenePending = false;
    std::string error;
    if (!instantiateSceneFile(pendingScenePath, pendingSceneName, pendingSceneIndex, error)) Log::write(error);
}

void World::unloadScene() {
    // Only roots are marked, as their children follow. A persistent root keeps its whole tree,
    // while a persistent child goes with a root that is not.
    for (auto& e : entities)
        if (!e->destroyedFlag && !e->parentEntity && !e->persistent) markDestroyed(e.get());
    // Pending destroys of the replaced scene now read empty; those of the survivors still happen.
    compactLists();
}

bool World::instantiateSceneFile(const std::string& path, const std::string& name, int index, std::string& error) {
    // Read and check the file before anything of the running scene is destroyed.
    std::vector<LoadIssue> issues;
    auto parsed = parseSceneFile(*assetStore, path, issues);
    if (!parsed) {
        error = "Cannot load scene \"" + name + "\": ";
        for (size_t i = 0; i < issues.size() && i < 20; ++i) error += (i ? "; " : "") + issues[i].text();
        return false;
    }
    unloadScene();
    // Set before the entities are made, so components that read them while being created see the
    // new scene. Game time runs on across scenes; only the time since the level loaded begins
    // again at 0.
    sceneName = name;
    sceneIndex = index;
    sceneFilePath = path;
    time.levelLoadTime = time.time;
    // A pause belongs to the scene that paused, and that scene is gone: the new one starts with its clock
    // running. Components that start paused set the scale when they are created, which comes after this.
    time.timeScale = 1;
    graphicsSettings.clearSceneSettings();
    changes.push_back({name, index, time.time});
    issues.clear();
    instantiateParsedScene(*this, *parsed, issues, {}, [this] {
        for (auto& [hookName, hook] : sceneBuiltHooks()) hook(*this);
    });
    for (auto& issue : issues) Log::write(issue.text());
    // Built once the scene's entities exist and before onSceneLoaded, so that callback can already
    // use the navigation.
    navigationSystem.buildFromScene();
    if (onSceneLoaded) onSceneLoaded(*this);
    return true;
}

}  // namespace crown
