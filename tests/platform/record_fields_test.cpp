// Fields that hold plain records, alone or in lists: scenes write them as objects of their members, members
// left out keep their defaults, and every bad member is reported with its path.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "crownBuildPaths.h"
#include "platform/core/world.h"
#include "platform/scene/assets.h"
#include "platform/scene/sceneLoader.h"

namespace crown {
namespace {

// Loads scenes from inline text and compares what reaches a component's record fields, or the
// issue list, with what is expected. Offer is the innermost record. Frame holds one Offer, and
// RecordProbe holds a list of them beside a Frame, so lists and nesting both rest on the same
// declared members. The fixture wraps the field text of a test in a fixed scene of two entities.
// Defaults such as price 7 are not zero, so a member left out can be told from one that was
// cleared.
struct Offer {
    std::string item = "none";
    int32_t price = 7;
    Color tint = Color::white();
    Ref<Entity> shelf;

    // The names given here are the keys a scene must use and the ones that return in issue paths,
    // so renaming one changes both.
    static void declare(RecordBuilder<Offer>& b) {
        b.field("item", &Offer::item)
            .field("price", &Offer::price)
            .field("tint", &Offer::tint)
            .field("shelf", &Offer::shelf);
    }
};

struct Frame {
    float width = 1;
    Offer special;

    static void declare(RecordBuilder<Frame>& b) { b.field("width", &Frame::width).field("special", &Frame::special); }
};

class RecordProbe : public Component {
    CROWN_COMPONENT(RecordProbe)
public:
    std::vector<Offer> offers;
    Frame frame;
};

void RecordProbe::declare(ClassBuilder<RecordProbe>& b) {
    b.field("offers", &RecordProbe::offers).field("frame", &RecordProbe::frame);
}

std::string issuesText(const std::vector<LoadIssue>& issues) {
    std::string out;
    for (auto& i : issues) out += i.text() + "\n";
    return out;
}

class RecordFields : public ::testing::Test {
protected:
    // Runs once before the first test, so the class description has been asked for before a scene
    // text names RecordProbe.
    static void SetUpTestSuite() { classOf<RecordProbe>(); }

    // Pastes the text between the braces of "fields", so callers pass bare members without outer
    // braces. The Shelf entity with id "s" gives references a target to resolve to.
    std::string sceneWith(const std::string& fields) {
        return R"({"entities": [{"id": "s", "name": "Shelf"},
            {"id": "p", "name": "Probe", "components": [{"type": "RecordProbe", "fields": {)" +
               fields + "}}]}]}";
    }

    // Assets must stay above world: members are built in this order, and world is constructed from
    // assets.
    Assets assets{(std::filesystem::path(CROWN_SOURCE_ASSETS).parent_path() / "tests/fixtures/engine").string()};
    World world{assets};
};

TEST_F(RecordFields, DescribesMembersAsFieldsOfTheirOwn) {
    const FieldInfo* offers = classOf<RecordProbe>().field("offers");
    ASSERT_NE(offers, nullptr);
    EXPECT_EQ(offers->type, FieldType::List);
    ASSERT_NE(offers->element, nullptr);
    EXPECT_EQ(offers->element->type, FieldType::Record);
    ASSERT_NE(offers->element->member("price"), nullptr);
    EXPECT_EQ(offers->element->member("price")->type, FieldType::Int);
    EXPECT_EQ(offers->element->member("shelf")->type, FieldType::Entity);
    // Asking for an undeclared member gives null, which is why the price lookup is asserted before
    // it is dereferenced.
    EXPECT_EQ(offers->element->member("missing"), nullptr);
    EXPECT_STREQ(fieldTypeName(FieldType::Record), "record");
}

TEST_F(RecordFields, ListsOfRecordsAndNestedRecordsLoad) {
    std::vector<LoadIssue> issues;
    // An assert, because the lines below dereference the loaded probe. The first offer leaves out
    // tint, the second everything but tint, and the frame everything but one nested member.
    ASSERT_TRUE(loadSceneText(world, sceneWith(R"("offers": [{"item": "sword", "price": 150, "shelf": "s"},
                                                      {"tint": [1, 0, 0, 1]}],
                                           "frame": {"special": {"price": 3}})"),
                              "inline", issues))
        << issuesText(issues);
    const RecordProbe* p = world.find("Probe")->get<RecordProbe>();
    ASSERT_EQ(p->offers.size(), 2u);
    EXPECT_EQ(p->offers[0].item, "sword");
    EXPECT_EQ(p->offers[0].price, 150);
    // The text holds the id "s", and after loading the reference gives the entity itself.
    EXPECT_EQ(p->offers[0].shelf.get(), world.find("Shelf"));
    EXPECT_EQ(p->offers[0].tint, Color::white());
    // Members left out keep the record's defaults.
    EXPECT_EQ(p->offers[1].item, "none");
    EXPECT_EQ(p->offers[1].price, 7);
    EXPECT_EQ(p->offers[1].tint, Color(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(p->frame.width, 1);
    EXPECT_EQ(p->frame.special.price, 3);
}

TEST_F(RecordFields, BadMembersAreReportedWithTheirPath) {
    struct Case {
        const char* fields;
        std::vector<std::string> labels;  // the field path of each issue, in order
        const char* reason;               // part of the first issue's reason
    };
    // A wrong value is reported at the member, as in offers[0].price, but an unknown member at the
    // record that holds it, as in offers[1]. The case with two labels shows that loading goes on
    // after a bad member: a dangling shelf in element 0 does not hide the fractional price in
    // element 1.
    const Case cases[] = {
        {R"("offers": [{"price": "cheap"}])", {"offers[0].price"}, "type mismatch"},
        {R"("offers": [{}, {"colour": [1, 1, 1, 1]}])", {"offers[1]"}, "unknown member \"colour\""},
        {R"("offers": [3])", {"offers[0]"}, "record field expects an object"},
        {R"("offers": [{"shelf": "nowhere"}, {"price": 1.5}])",
         {"offers[0].shelf", "offers[1].price"},
         "dangling reference"},
        {R"("frame": {"special": {"price": true}})", {"frame.special.price"}, "type mismatch"},
        {R"("frame": [1])", {"frame"}, "record field expects an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        // A new world for each case keeps entities of an earlier load out of this one.
        World w(assets);
        std::vector<LoadIssue> issues;
        EXPECT_FALSE(loadSceneText(w, sceneWith(c.fields), "inline", issues));
        // Stops on a different count, since the loop indexes labels by issue and the last check
        // reads issues[0].
        ASSERT_EQ(issues.size(), c.labels.size()) << issuesText(issues);
        for (size_t i = 0; i < issues.size(); ++i) {
            EXPECT_EQ(issues[i].field, c.labels[i]);
            EXPECT_EQ(issues[i].component, "RecordProbe");
        }
        EXPECT_NE(issues[0].reason.find(c.reason), std::string::npos) << issues[0].reason;
    }
}

}  // namespace
}  // namespace crown
