/*
 * Shows the record and gold time of the latest win once the results panel has an outcome to show.
 * update() polls the panel each tick and rewrites the texts only when the outcome differs from the
 * one last shown. show() reads both times from the preference store, and the static textsFor() and
 * clockText() turn them into text without touching the world.
 */
#include "progress/bestTimeText.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/render/renderers.h"
#include "platform/scene/checker.h"
#include "platform/text/numberText.h"
#include "progress/progressKeys.h"

using crown::Entity;
using crown::Ref;

namespace {

constexpr int32_t secondsPerMinute = 60;
// A damaged store may hold any float; beyond this many seconds the clock text stops growing.
constexpr float longestClock = 99 * 3600;

constexpr const char* noTime = "--";
constexpr const char* newRecordNote = "New record!";

// A label that is unset or has no TextMesh is skipped, so the optional texts need no test at the
// call.
void setText(Entity* label, const std::string& text) {
    if (!label) return;
    if (auto* mesh = label->get<crown::TextMesh>()) mesh->text = text;
}

// Durations are compared exactly, which suits a check for an unchanged copy rather than for a
// nearly equal time.
bool sameResults(const winPlane::Outcome& a, const winPlane::Outcome& b) {
    return a.shown == b.shown && a.saved == b.saved && a.win == b.win && a.durationSeconds == b.durationSeconds &&
           a.newRecord == b.newRecord && a.goldBadge == b.goldBadge && a.money == b.money &&
           a.experience == b.experience;
}

// An unset label passes, since the gold and new-record texts are optional; only a label that is
// set but cannot show text fails.
void checkText(const Ref<Entity>& label, const char* field, crown::CheckContext& ctx) {
    if (label && !label->get<crown::TextMesh>())
        ctx.fail(field, crown::describeEntity(label.get()) + " has no TextMesh to show the time");
}

}  // namespace

void bestTimeText::declare(crown::ClassBuilder<bestTimeText>& b) {
    b.field("panel", &bestTimeText::panel)
        .field("goldTimeText", &bestTimeText::goldTimeText)
        .field("newRecordText", &bestTimeText::newRecordText)
        .check([](bestTimeText& c, crown::CheckContext& ctx) {
            // The panel is required, unlike the two labels: without it update() returns early and
            // no text is ever written.
            if (!c.panel || !c.panel->get<winPlane>())
                ctx.fail("panel", "must name the entity with the results panel (winPlane)");
            if (!c.entity().get<crown::TextMesh>()) ctx.fail("", "its entity has no TextMesh to show the best time");
            checkText(c.goldTimeText, "goldTimeText", ctx);
            checkText(c.newRecordText, "newRecordText", ctx);
        });
}

void bestTimeText::update() {
    const winPlane* results = panel ? panel->get<winPlane>() : nullptr;
    if (!results) return;
    const winPlane::Outcome& outcome = results->lastOutcome();
    if (!outcome.shown || sameResults(outcome, shownFor)) return;
    show(outcome);
    // Kept as a copy, so the next tick compares against what was shown even after the panel's own
    // outcome has changed.
    shownFor = outcome;
}

// The panel has saved by the time its results show, so the record read here includes this win.
void bestTimeText::show(const winPlane::Outcome& outcome) {
    const crown::PreferenceStore& prefs = world().prefs();
    // The record is a float key and the gold time an int key, which is why textsFor takes the two
    // in different types.
    const Texts texts = textsFor(progressKeys::read(prefs, winPlane::recordKeyOf(outcome.scene)),
                                 progressKeys::read(prefs, progressKeys::tmpLevelGoldTime), outcome.newRecord);
    setText(&entity(), texts.bestTime);
    setText(goldTimeText.get(), texts.goldTime);
    setText(newRecordText.get(), texts.newRecord);
}

bestTimeText::Texts bestTimeText::textsFor(float recordSeconds, int32_t goldSeconds, bool newRecord) {
    // Without a new record the note is set to empty text, which wipes a note left by an earlier
    // showing.
    return {clockText(recordSeconds), clockText(static_cast<float>(goldSeconds)), newRecord ? newRecordNote : ""};
}

std::string bestTimeText::clockText(float seconds) {
    // Written as a negated test so that NaN also gives "--"; seconds <= 0 would let it through to
    // the cast below.
    if (!(seconds > 0)) return noTime;
    // Rounded up to whole seconds, as the panel rounds the battle's duration.
    const int32_t whole = static_cast<int32_t>(std::ceil(std::min(seconds, longestClock)));
    // Minutes are not split into hours: 94.2 rounds up to 95 and gives 1 and 35, "01 : 35", while
    // the cap of 356400 gives 5940 minutes. The cap also keeps an infinite value within int32_t.
    return crown::twoDigits(whole / secondsPerMinute) + " : " + crown::twoDigits(whole % secondsPerMinute);
}
