#pragma once
// The world owns the entities of the running scene and runs the frame.
#include <coroutine>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/routine.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/nav/navigation.h"
#include "platform/random/random.h"
#include "platform/render/graphicsSettings.h"

namespace crown {

class PreferenceStore;
class AudioDevice;
class AdServices;
class OsServices;
class Assets;
class Collider;
class Camera;
class NetworkView;
class PhysicsSystem;
class RoomService;
class UiSystem;
struct TemplateAsset;
class TagGrid;
struct Ray;
struct RaycastHit;

struct Screen {
    int width = 1280;
    int height = 720;
};

// Called during the render step of a frame (the window backend draws; headless does nothing).
class FrameRenderer {
public:
    virtual ~FrameRenderer() = default;
    virtual void drawFrame(World& world) = 0;
};

// How the mouse pointer looks: a TextureLibrary image with its hot spot (the pixel that points, counted from the
// image's top left), or the system's own pointer when the texture is empty.
struct MouseCursor {
    std::string texture;
    Vec2 hotSpot;
    bool isSystem() const { return texture.empty(); }
    bool operator==(const MouseCursor&) const = default;
};

struct SceneChange {
    std::string name;
    int buildIndex = -1;
    double time = 0;  // game seconds since start when the new scene began
};

// Game-wide work on every scene a world loads, once the scene's entities exist and before any of their
// components is created: what it adds is there for the scene's own creation. Registered at start-up;
// registering a name again replaces that hook.
void registerSceneBuiltHook(std::string name, std::function<void(World&)> hook);

class World {
public:
    explicit World(Assets& assets);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Time time;
    Screen screen;
    InputState input;
    Random random;

    Assets& assets() const { return *assetStore; }
    PreferenceStore& prefs() const { return *preferenceStore; }
    void setPreferenceStore(PreferenceStore* store) { preferenceStore = store; }
    void setInputSource(InputSource* source) { inputSource = source; }
    void setRenderer(FrameRenderer* r) { renderer = r; }
    PhysicsSystem& physics() const { return *physicsSystem; }
    // The navigation mesh built from the scene's walkable ground, and the crowd of agents on it.
    NavigationSystem& navigation() { return navigationSystem; }
    AudioDevice& audio() const { return *audioDevice; }
    // The window build plays sound through its own device; the world keeps a silent one otherwise.
    void setAudioDevice(AudioDevice* device) { audioDevice = device ? device : silentAudio.get(); }
    // The advert services; the world keeps logging fakes unless the window sets its house adverts.
    AdServices& ads() const { return *adServices; }
    void setAdServices(AdServices* services) { adServices = services ? services : fakeAds.get(); }
    // The picture's quality settings, read by the window's renderer at each frame.
    GraphicsSettings& graphics() { return graphicsSettings; }
    const GraphicsSettings& graphics() const { return graphicsSettings; }
    // The room service of the online duel: the world keeps an offline room of one unless the game sets its own.
    RoomService& room() const { return *roomService; }
    void setRoomService(RoomService* service) { roomService = service ? service : offlineRoom.get(); }
    // The interface widgets: pointer events, focus and the draw list of the frame.
    UiSystem& ui() { return *uiSystem; }
    // Web pages, sharing, quitting, screen sleep: the run's default (the desktop's) unless one is set here.
    OsServices& os() const;
    void setOsServices(OsServices* services) { osServices = services; }
    // The mouse cursor, kept across scene loads. The window shows it; headless runs only keep it, for tests.
    // cursorChanges() grows only when the look really changes, so setting the same cursor every frame is free.
    void setCursor(std::string_view textureName, Vec2 hotSpot);
    void resetCursor() { setCursor({}, {}); }
    const MouseCursor& cursor() const { return mouseCursor; }
    uint64_t cursorChanges() const { return cursorChangeCount; }

    // One frame of `frameSeconds` unscaled seconds, in the engine's fixed order.
    void runFrame(float frameSeconds);

    // Entities.
    Entity* createEntity(std::string name);
    // Spawns a template at a position and rotation; its components are created inside the call.
    // Returns null (with a log line) when the template is missing or broken.
    Entity* spawn(const TemplateRef& templ, Vec3 position, Quat rotation);
    Entity* spawn(std::string_view templateName, Vec3 position, Quat rotation);
    // Marks the entity and its children destroyed at once (refs read empty, no more ticks);
    // memory goes at the end of the frame.
    void destroy(Entity* entity);
    void destroy(Entity* entity, float delaySeconds);
    void destroyAtEndOfFrame(Entity* entity);
    void destroyComponent(Component* component);

    // Finding sees active entities only.
    Entity* find(std::string_view name) const;
    Entity* findWithTag(std::string_view tag) const;
    std::vector<Entity*> findAllWithTag(std::string_view tag) const;
    void findAllWithTag(std::string_view tag, std::vector<Entity*>& out) const;
    Entity* findByFileId(std::string_view id) const;
    // Hidden entities too, for what a scene keeps hidden until it shows it: by name, a shown one before a
    // hidden one; by tag, the first in creation order.
    Entity* findEvenHidden(std::string_view name) const;
    Entity* findWithTagEvenHidden(std::string_view tag) const;
    // The active entity with the tag nearest to `point` (squared distance in space), other than `except`; of
    // equal distances the one that got the tag first. The first search of a tag files its members on a grid
    // that then follows them as they move, so a search looks at a few cells rather than at every member.
    Entity* findNearestWithTag(std::string_view tag, Vec3 point, const Entity* except = nullptr) const;
    // The same answer by a look at every member in tag order: the rule the grid keeps.
    Entity* scanNearestWithTag(std::string_view tag, Vec3 point, const Entity* except = nullptr) const;
    // A soldier's choice of opponent, answered from the same grid: of the active entities with the tag, the
    // first (in the order they got it) within `lockReach` of `point`, if any; else the nearest by distance(),
    // the first among equal distances. Null when there is none. Only entities that got the tag before `before`
    // (a tagMark() taken earlier) count: what joined later is left out.
    Entity* findTargetWithTag(std::string_view tag, Vec3 point, float lockReach, uint64_t before = UINT64_MAX) const;
    // The same answer by a look at every member in tag order.
    Entity* scanTargetWithTag(std::string_view tag, Vec3 point, float lockReach, uint64_t before = UINT64_MAX) const;
    // Where the tag's order stands now: entities that get the tag from now on come after this mark.
    uint64_t tagMark(std::string_view tag) const;

    // Work that must see the world as this frame's ticks, routines and timed calls left it: it runs once, just
    // before the crowd moves the agents. Asking again within the frame with the same work and context is free.
    void beforeAgentsMove(void (*work)(void* context), void* context);
    // State a game system keeps for one world: made on first use, gone with the world.
    struct SystemState {
        virtual ~SystemState() = default;
    };
    template <class T>
    T& systemState() {
        static const char key = 0;
        for (auto& [k, state] : systemStates)
            if (k == &key) return static_cast<T&>(*state);
        return static_cast<T&>(*systemStates.emplace_back(&key, std::make_unique<T>()).second);
    }
    template <class T>
    T* findComponent() const {
        for (auto& e : entities)
            if (!e->destroyedFlag && e->activeInHierarchy())
                if (T* c = e->get<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Entity>>& allEntities() const { return entities; }
    size_t entityCount() const;

    // Networked entities by view id (the same on every device of a room): a direct lookup, null when none.
    NetworkView* networkView(int32_t viewId) const;
    // Used by NetworkView: false when another live view has the id.
    bool enlistNetworkView(NetworkView* view);
    void dropNetworkView(NetworkView* view);
    size_t networkViewCount() const { return networkViewsById.size(); }
    const std::unordered_map<int32_t, NetworkView*>& networkViews() const { return networkViewsById; }

    // The camera of the entity tagged "MainCamera", else the first camera found that draws to the screen.
    Camera* mainCamera() const;
    bool raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const;

    // Scenes. Loads happen at the end of the frame; a name not in the build gives one log line and the
    // current scene goes on. A loaded scene starts with the time scale at 1, whatever the one before left.
    bool loadScene(std::string_view name);
    bool loadScene(int buildIndex);
    void loadSceneFile(const std::string& path);
    void reloadScene();
    const std::string& activeSceneName() const { return sceneName; }
    // A load asked for in this frame that has not happened yet (it happens at the frame's end).
    bool sceneLoadPending() const { return scenePending; }
    int activeSceneIndex() const { return sceneIndex; }
    // Loads now (used at start-up); returns false and fills `error` on a load error.
    bool loadSceneNow(std::string_view name, std::string& error);
    bool loadSceneFileNow(const std::string& path, std::string& error);
    const std::vector<SceneChange>& sceneChanges() const { return changes; }
    // Called after every scene load, before the new scene's first frame.
    std::function<void(World&)> onSceneLoaded;

    // Routines and repeated calls (used by Component).
    RoutineHandle startRoutine(Component* owner, Routine routine);
    void stopRoutine(Component* owner, RoutineHandle handle);
    void stopRoutines(Component* owner);
    void stopRoutinesOf(Entity* entity);
    size_t liveRoutineCount() const;
    void invoke(Component* owner, std::string_view method, float delay, float period);
    void cancelInvoke(Component* owner, std::string_view method);
    bool isInvoking(const Component* owner, std::string_view method) const;

    // Engine internals used by Entity and the scene loader.
    void registerComponent(Component* c);
    void wakeComponent(Component* c);
    void onTagChanged(Entity* e, const std::string& oldTag);
    void onActivated(Entity* e);
    void onEnabled() { startsMayRun = true; }
    void onDeactivated(Entity* e);
    void adoptColliders(Collider* c, bool add);
    // World transform caches of entities with children, by slot (0 is none).
    uint32_t acquireTransformCache();
    void releaseTransformCache(uint32_t slot);
    WorldTransform& transformCache(uint32_t slot) {
        const uint32_t i = slot - 1;
        return transformChunks[i / transformChunk][i % transformChunk];
    }
    void noteMoved(Entity* e);
    const std::vector<Collider*>& colliders() const { return colliderList; }

private:
    struct RoutineEntry {
        std::coroutine_handle<RoutinePromise> handle;
        Component* owner;
        uint64_t id;
        WaitKind kind;
        double resumeAt;
        uint64_t queuedFrame;
        bool stopped;
        bool running;
    };
    struct InvokeEntry {
        Component* owner;
        const MethodInfo* method;
        double nextAt;
        float period;  // 0 for a single call
        bool cancelled;
    };
    // Members in the order they got the tag; destroyed members stay until the end-of-frame compaction.
    using TagList = std::vector<Entity*>;
    struct DelayedDestroy {
        Ref<Entity> entity;
        double at;
    };

    void beginInput();
    void runStarts();
    void runPhysicsSteps();
    void tickComponents();
    void resumeRoutines(WaitKind kind);
    void runInvokes();
    void moveAgents();
    void lateTickComponents();
    void drawFrame();
    void destroyPending();
    void loadPendingScene();

    void resume(RoutineEntry& entry);
    void reapRoutines();
    void markDestroyed(Entity* e);
    void noteName(std::string_view name, int change);
    friend class Entity;  // names its renames
    void unloadScene();
    bool instantiateSceneFile(const std::string& path, const std::string& name, int index, std::string& error);
    void compactLists();
    TagGrid* gridOf(const std::string* tag) const;
    // The grid of the tag, made and filled when it is first asked for; null for a tag nobody has had.
    TagGrid* searchGrid(std::string_view tag) const;

    Assets* assetStore;
    PreferenceStore* preferenceStore = nullptr;
    std::unique_ptr<PreferenceStore> fallbackStore;
    InputSource* inputSource = nullptr;
    FrameRenderer* renderer = nullptr;
    std::unique_ptr<PhysicsSystem> physicsSystem;
    NavigationSystem navigationSystem{*this};
    std::unique_ptr<AudioDevice> silentAudio;
    AudioDevice* audioDevice = nullptr;
    std::unique_ptr<AdServices> fakeAds;
    AdServices* adServices = nullptr;
    std::unique_ptr<RoomService> offlineRoom;
    RoomService* roomService = nullptr;
    OsServices* osServices = nullptr;
    MouseCursor mouseCursor;
    GraphicsSettings graphicsSettings;
    uint64_t cursorChangeCount = 0;
    // Held by pointer so that world.h does not pull the whole interface system into every file.
    std::unique_ptr<UiSystem> uiSystem;

    std::vector<std::unique_ptr<Entity>> entities;
    std::unordered_map<std::string, TagList, TextHash, std::equal_to<>> tags;
    std::unordered_map<int32_t, NetworkView*> networkViewsById;
    // How many entities not destroyed carry each name, so that looking for a name nobody has costs nothing.
    std::unordered_map<std::string, int, TextHash, std::equal_to<>> nameCounts;
    // Spatial grids of the tags that have been searched by distance; a handful at most.
    mutable std::vector<std::unique_ptr<TagGrid>> tagGrids;
    std::vector<std::pair<const void*, std::unique_ptr<SystemState>>> systemStates;
    struct PreMoveWork {
        void (*work)(void*);
        void* context;
    };
    std::vector<PreMoveWork> preMoveWork;
    std::vector<PreMoveWork> preMoveBatch;  // the list moveAgents works through
    // Caches in chunks, so that the store grows a chunk at a time instead of doubling and copying.
    static constexpr uint32_t transformChunk = 256;
    std::vector<std::unique_ptr<WorldTransform[]>> transformChunks;
    uint32_t transformSlots = 0;  // slots handed out so far
    uint32_t freeTransform = 0;   // the first free slot, 0 for none
    std::vector<Component*> pendingStart;
    std::vector<Component*> startBatch;  // the list runStarts works through
    // Whether a component may have become ready to start since the waiting ones were last looked at: one gets
    // ready only by being queued, enabled or activated, so the ones under hidden entities cost nothing a frame.
    bool startsMayRun = false;
    std::vector<Component*> updaters, fixedUpdaters, lateUpdaters, guiPass;
    std::vector<Collider*> colliderList;
    bool listsHaveHoles = false;
    bool entitiesHaveHoles = false;

    std::vector<RoutineEntry> routines;
    std::vector<RoutineEntry> newRoutines;  // started while routines were being resumed
    bool resumingRoutines = false;
    uint64_t nextRoutineId = 1;
    std::vector<InvokeEntry> invokes;
    std::vector<DelayedDestroy> delayedDestroys;
    std::vector<Ref<Entity>> endOfFrameDestroys;
    std::vector<Ref<Entity>> componentHoles;

    double physicsClock = 0;  // game time up to which physics steps have run
    std::string sceneName;
    int sceneIndex = -1;
    std::string sceneFilePath;
    std::string pendingScenePath;
    std::string pendingSceneName;
    int pendingSceneIndex = -1;
    bool scenePending = false;
    std::vector<SceneChange> changes;
};

}  // namespace crown
