// Operations called by value: every value kind reaches its parameter exactly, several arguments keep their order,
// calls whose arguments do not fit run nothing and say why, and the text bindings of scenes work as before.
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

// Calls component methods by name with typed values and checks what arrived. The two probes that
// take calls name their methods in declare(), and each method appends a line of text to a log, so
// a test sees which one ran, in what order and with what values. callOnComponents offers a call to
// the components of one entity and reports how many ran and who refused; MethodBinding and the
// scene loader start from text instead. The table tests share one probe between rows, so what
// earlier rows logged has to be kept in mind.
class CallProbe : public Component {
    CROWN_COMPONENT(CallProbe)
public:
    std::vector<std::string> heard;
    bool flag = false;
    int32_t number = 0;
    float amount = 0;
    std::string text;
    Vec3 point;
    Quat turn;
    std::vector<int32_t> ids;

    void takeBool(bool b) { heard.push_back("bool " + describeValue(b)); }
    void takeVector(Vec3 v) { heard.push_back("vector " + describeValue(v)); }
    void takeRotation(Quat q) { heard.push_back("rotation " + describeValue(q)); }
    void takeIds(const std::vector<int32_t>& list) { heard.push_back("ids " + describeValue(list)); }
    void takeText(const std::string& t) { heard.push_back("text " + describeValue(t)); }
    void spawnAt(Vec3 position, int32_t selected) {
        heard.push_back("spawnAt " + describeValue(position) + " " + std::to_string(selected));
    }
    // The last two are of one kind, so a swap could not be refused; the test gives them 12 and 7
    // to show it.
    void endBattle(float seconds, bool masterWon, int32_t masterKills, int32_t clientKills) {
        heard.push_back("endBattle " + describeValue(seconds) + " " + describeValue(masterWon) + " " +
                        std::to_string(masterKills) + " " + std::to_string(clientKills));
    }
    // The kinds a button binding has always given.
    void plain() { heard.push_back("plain"); }
    void setNumber(int n) { heard.push_back("int " + std::to_string(n)); }
    void setAmount(float f) { heard.push_back("float " + describeValue(f)); }
    // Takes its string by value where takeText takes a const reference; both are recorded as
    // String.
    void setName(std::string s) { heard.push_back("string " + describeValue(s)); }
};

// These strings are the names that calls, bindings and scenes use, so renaming one breaks them
// even though the code still compiles.
void CallProbe::declare(ClassBuilder<CallProbe>& b) {
    b.method("takeBool", &CallProbe::takeBool)
        .method("takeVector", &CallProbe::takeVector)
        .method("takeRotation", &CallProbe::takeRotation)
        .method("takeIds", &CallProbe::takeIds)
        .method("takeText", &CallProbe::takeText)
        .method("spawnAt", &CallProbe::spawnAt)
        .method("endBattle", &CallProbe::endBattle)
        .method("plain", &CallProbe::plain)
        .method("setNumber", &CallProbe::setNumber)
        .method("setAmount", &CallProbe::setAmount)
        .method("setName", &CallProbe::setName);
}

// A second class with an operation of the same name: a call by name reaches both.
class EchoProbe : public Component {
    CROWN_COMPONENT(EchoProbe)
public:
    std::vector<std::string> heard;
    void takeBool(bool b) { heard.push_back("echo " + describeValue(b)); }
    // Shares its name with a method of CallProbe that takes a vector and an int, so a lone int
    // fits only this one.
    void spawnAt(int32_t selected) { heard.push_back("echo spawnAt " + std::to_string(selected)); }
};

void EchoProbe::declare(ClassBuilder<EchoProbe>& b) {
    b.method("takeBool", &EchoProbe::takeBool).method("spawnAt", &EchoProbe::spawnAt);
}

std::string issuesText(const std::vector<LoadIssue>& issues) {
    std::string out;
    for (auto& i : issues) out += i.text() + "\n";
    return out;
}

class TypedOperations : public ::testing::Test {
protected:
    // The results are dropped: the calls are made so that the classes are known before a scene
    // names CallProbe as text.
    static void SetUpTestSuite() {
        classOf<CallProbe>();
        classOf<EchoProbe>();
    }

    // The three members below are each built from the one before, and members are initialised in
    // this order, so it has to stay.
    Assets assets{(std::filesystem::path(CROWN_SOURCE_ASSETS).parent_path() / "tests/fixtures/engine").string()};
    World world{assets};
    Entity* holder = world.createEntity("Holder");
    CallProbe* probe = holder->add<CallProbe>();

    CallOutcome call(std::string_view method, std::vector<CallValue> args) {
        return callOnComponents(*holder, method, args);
    }
};

TEST_F(TypedOperations, EveryValueKindReachesItsParameterExactly) {
    struct Case {
        const char* method;
        CallValue value;
        const char* heard;
    };
    // The smallest int is written as a subtraction because 2147483648 does not fit in an int. An
    // empty list and an empty string are values too: the method still runs with them.
    const std::vector<Case> cases = {
        {"takeBool", true, "bool true"},
        {"setNumber", int32_t{-2147483647 - 1}, "int -2147483648"},
        {"setAmount", 0.1f, "float 0.1"},
        {"takeText", std::string("ENEMY KNIGHT"), "text \"ENEMY KNIGHT\""},
        {"takeVector", Vec3{1.5f, 0.25f, -3}, "vector (1.5, 0.25, -3)"},
        {"takeRotation", Quat{0, 1, 0, 0}, "rotation (0, 1, 0, 0)"},
        {"takeIds", std::vector<int32_t>{1001, 1002, 2005}, "ids [1001, 1002, 2005]"},
        {"takeIds", std::vector<int32_t>{}, "ids []"},
        {"setName", std::string(), "string \"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // The probe is shared by the rows, so the last row's line has to go before the size is
        // checked.
        probe->heard.clear();
        CallOutcome outcome = call(c.method, {c.value});
        EXPECT_EQ(outcome.ran, 1);
        EXPECT_EQ(outcome.refused, "");
        ASSERT_EQ(probe->heard.size(), 1u);
        EXPECT_EQ(probe->heard[0], c.heard);
    }
}

TEST_F(TypedOperations, SeveralArgumentsArriveInTheirOrder) {
    EXPECT_EQ(call("spawnAt", {Vec3{4, 0.25f, -6}, int32_t{2}}).ran, 1);
    EXPECT_EQ(call("endBattle", {93.5f, false, int32_t{12}, int32_t{7}}).ran, 1);
    EXPECT_EQ(probe->heard, (std::vector<std::string>{"spawnAt (4, 0.25, -6) 2", "endBattle 93.5 false 12 7"}));
}

TEST_F(TypedOperations, ArgumentsThatDoNotFitRunNothingAndSayWhy) {
    struct Case {
        const char* method;
        std::vector<CallValue> args;
        const char* reason;
    };
    // Kinds must match exactly and in order. Even int and float are not converted into each other,
    // and too few arguments are refused like wrong ones.
    const std::vector<Case> cases = {
        {"spawnAt", {int32_t{2}, Vec3{}}, "operation spawnAt takes vector, int, not int, vector"},
        {"spawnAt", {Vec3{}}, "operation spawnAt takes vector, int, not vector"},
        {"plain", {true}, "operation plain takes no arguments, not bool"},
        {"setNumber", {1.0f}, "operation setNumber takes int, not float"},
        {"setAmount", {int32_t{1}}, "operation setAmount takes float, not int"},
        {"takeIds", {}, "operation takeIds takes int array, not no arguments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        CallOutcome outcome = call(c.method, c.args);
        EXPECT_EQ(outcome.ran, 0);
        EXPECT_EQ(outcome.refused, std::string("CallProbe: ") + c.reason);
    }
    EXPECT_TRUE(probe->heard.empty());
    // An unknown name is not a refusal: nothing runs and no reason is given, so only ran shows it.
    EXPECT_EQ(call("noSuchOperation", {}).ran, 0);
    EXPECT_EQ(call("noSuchOperation", {}).refused, "");
}

TEST_F(TypedOperations, ACallByNameRunsOnEveryComponentThatFits) {
    EchoProbe* echo = holder->add<EchoProbe>();
    CallOutcome both = call("takeBool", {false});
    EXPECT_EQ(both.ran, 2);
    EXPECT_EQ(probe->heard, std::vector<std::string>{"bool false"});
    EXPECT_EQ(echo->heard, std::vector<std::string>{"echo false"});

    // Same name, other parameters: the component that fits runs, the other is named in the refusal.
    CallOutcome one = call("spawnAt", {int32_t{3}});
    // A refusal does not mean that nothing ran: here EchoProbe took the 3 while CallProbe refused
    // it.
    EXPECT_EQ(one.ran, 1);
    EXPECT_EQ(one.refused, "CallProbe: operation spawnAt takes vector, int, not int");
    // The log still holds "echo false" from the first call, so only its last line is compared.
    EXPECT_EQ(echo->heard.back(), "echo spawnAt 3");

    // The component stops taking calls at once, without a frame being run first; echo is not to be
    // used after this.
    world.destroyComponent(echo);
    EXPECT_EQ(call("takeBool", {true}).ran, 1);
}

TEST_F(TypedOperations, TextBindingsReachTheOperationsTheyAlwaysDid) {
    struct Case {
        const char* method;
        const char* argument;
        const char* heard;
    };
    // The argument is text in every row and the method's parameter decides how it is read: "true"
    // becomes a bool for takeBool, while "scene2" stays a string for takeText.
    const std::vector<Case> cases = {
        {"plain", "", "plain"},
        {"setNumber", "42", "int 42"},
        {"setAmount", "2.5", "float 2.5"},
        {"setName", "Knight", "string \"Knight\""},
        {"takeBool", "true", "bool true"},
        {"takeBool", "false", "bool false"},
        {"takeText", "scene2", "text \"scene2\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        probe->heard.clear();
        MethodBinding binding{Ref<Entity>(holder), "CallProbe", c.method, c.argument};
        binding.invoke();
        ASSERT_EQ(probe->heard.size(), 1u);
        EXPECT_EQ(probe->heard[0], c.heard);
    }
    // No text gives a vector: such a binding does nothing.
    probe->heard.clear();
    MethodBinding{Ref<Entity>(holder), "CallProbe", "takeVector", "1"}.invoke();
    EXPECT_TRUE(probe->heard.empty());
}

TEST_F(TypedOperations, TheClassRecordsWhatEachOperationTakes) {
    const ComponentClass& cls = classOf<CallProbe>();
    struct Case {
        const char* method;
        MethodArg arg;
        std::vector<ValueKind> params;
    };
    // A single bool, int, float or string has a MethodArg of its own, the forms that text can
    // give. A lone vector, rotation or int array, or more than one parameter, is recorded as
    // Values, and only params then tells the kinds.
    const std::vector<Case> cases = {
        {"plain", MethodArg::None, {}},
        {"setNumber", MethodArg::Int, {ValueKind::Int}},
        {"setAmount", MethodArg::Float, {ValueKind::Float}},
        {"setName", MethodArg::String, {ValueKind::String}},
        {"takeText", MethodArg::String, {ValueKind::String}},
        {"takeBool", MethodArg::Bool, {ValueKind::Bool}},
        {"takeVector", MethodArg::Values, {ValueKind::Vector}},
        {"takeRotation", MethodArg::Values, {ValueKind::Rotation}},
        {"takeIds", MethodArg::Values, {ValueKind::IntArray}},
        {"spawnAt", MethodArg::Values, {ValueKind::Vector, ValueKind::Int}},
        {"endBattle", MethodArg::Values, {ValueKind::Float, ValueKind::Bool, ValueKind::Int, ValueKind::Int}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        const MethodInfo* m = cls.method(c.method);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->arg, c.arg);
        EXPECT_EQ(m->params, c.params);
    }
}

// Holds nothing but a binding, which the scene text below fills through the field name "onClick".
class BindingProbe : public Component {
    CROWN_COMPONENT(BindingProbe)
public:
    MethodBinding onClick;
};

void BindingProbe::declare(ClassBuilder<BindingProbe>& b) {
    b.field("onClick", &BindingProbe::onClick);
}

TEST_F(TypedOperations, ScenesBindOnlyWhatTextCanGive) {
    classOf<BindingProbe>();
    struct Case {
        const char* binding;
        const char* issue;  // empty: loads
    };
    // Mistakes are found when the scene loads, not when the binding is invoked: "yes" is no bool,
    // "seven" no number, and spawnAt and takeVector take kinds that text cannot give.
    const std::vector<Case> cases = {
        {R"({"target": "t", "method": "takeBool", "argument": "true"})", ""},
        {R"({"target": "t", "method": "setNumber", "argument": "7"})", ""},
        {R"({"target": "t", "method": "takeBool", "argument": "yes"})",
         "operation takeBool takes true or false, the argument is \"yes\""},
        {R"({"target": "t", "method": "setNumber", "argument": "seven"})",
         "operation setNumber takes a whole number, the argument is \"seven\""},
        {R"({"target": "t", "method": "spawnAt"})", "operation spawnAt takes arguments that a binding cannot give"},
        {R"({"target": "t", "method": "takeVector", "argument": "1"})",
         "operation takeVector takes arguments that a binding cannot give"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.binding);
        // Every row uses the ids "t" and "b", so each gets a world of its own.
        World scene{assets};
        std::vector<LoadIssue> issues;
        std::string text = std::string(R"({"entities": [{"id": "t", "name": "T", "components": [{"type": "CallProbe"}]},
            {"id": "b", "name": "B", "components": [{"type": "BindingProbe", "fields": {"onClick": )") +
                           c.binding + "}}]}]}";
        const bool loaded = loadSceneText(scene, text, "bindings.json", issues);
        const std::string reported = issuesText(issues);
        if (std::string(c.issue).empty()) {
            EXPECT_TRUE(loaded) << reported;
            EXPECT_EQ(reported, "");
        } else {
            // The message is looked for inside the report, which may hold more text around it.
            EXPECT_NE(reported.find(c.issue), std::string::npos) << reported;
        }
    }
}

}  // namespace
}  // namespace crown
