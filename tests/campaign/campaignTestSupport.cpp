/*
 * Writes small campaign scenes as JSON text and loads them into a world of their own for a test.
 * The entity builders return one JSON object apiece, and sceneText joins them into the document
 * that CampaignScene::load reads. After loading, entity and base find things by the file id
 * written in that text, and runFrames moves the world on in steps of 1/60 s.
 */
#include "campaignTestSupport.h"

#include <stdexcept>
#include <vector>

#include "campaign/gameManager.h"
#include "campaign/globalTouchManager.h"
#include "crownBuildPaths.h"
#include "game/gameComponents.h"
#include "platform/scene/sceneLoader.h"

namespace crown::test {
namespace {

std::string vecText(Vec3 v) {
    return "[" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + "]";
}

}  // namespace

std::string baseEntity(const std::string& id, const std::string& fields, Vec3 position) {
    // The id and fields are pasted in unescaped, so callers must pass text that is already valid
    // inside JSON. Empty fields give an empty object.
    return R"({"id": ")" + id + R"(", "template": "campaign/base", "position": )" + vecText(position) +
           R"(, "components": [{"type": "baseManager", "fields": {)" + fields + "}}]}";
}

std::string pathEntity(const std::string& id, int from, int to, int waypointCount) {
    std::string children;
    // Waypoint i sits at (i, 0, 0) under the name wp followed by i, so a count of 2 gives wp0 at x
    // = 0 and wp1 at x = 1. A count of 0 leaves an empty children list.
    for (int i = 0; i < waypointCount; ++i)
        children += std::string(i ? ", " : "") + R"({"name": "wp)" + std::to_string(i) + R"(", "position": [)" +
                    std::to_string(i) + ", 0, 0]}";
    return R"({"id": ")" + id + R"(", "name": "Path_)" + id + R"(", "components": [{"type": "pathManager", )" +
           R"("fields": {"fromNodeID": )" + std::to_string(from) + R"(, "toNodeID": )" + std::to_string(to) +
           R"(}}], "children": [)" + children + "]}";
}

std::string sceneText(std::initializer_list<std::string> entities) {
    std::string text = R"({"entities": [)";
    bool first = true;
    for (const std::string& e : entities) {
        text += (first ? "" : ",\n") + e;
        first = false;
    }
    return text + "]}";
}

CampaignScene::CampaignScene() : assets(CROWN_SOURCE_ASSETS), world(assets) {
    registerGameComponents();
    // Shared values outlive worlds; a scene without their owners must not see the last test's.
    gameManager::GameIsFinished = false;
    globalTouchManager::selectedBase = nullptr;
    globalTouchManager::objectTapped = nullptr;
}

void CampaignScene::load(const std::string& text) {
    std::vector<LoadIssue> issues;
    bool ok = loadSceneText(world, text, "inline", issues);
    for (const LoadIssue& issue : issues) ADD_FAILURE() << issue.text();
    // ASSERT_TRUE returns from load alone, so the calling test still runs on after a failed load.
    ASSERT_TRUE(ok);
}

// A wrongly wired test throws, which the test framework reports as a failure of that test alone.
baseManager& CampaignScene::base(std::string_view id) {
    baseManager* b = entity(id).get<baseManager>();
    if (!b) throw std::runtime_error(std::string(id) + " has no baseManager");
    return *b;
}

Entity& CampaignScene::entity(std::string_view id) {
    Entity* e = world.findByFileId(id);
    if (!e) throw std::runtime_error("no entity with id " + std::string(id));
    return *e;
}

void CampaignScene::runFrames(int count) {
    for (int i = 0; i < count; ++i) world.runFrame(frameSeconds);
}

}  // namespace crown::test
