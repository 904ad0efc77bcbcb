#pragma once
// The results panel's best time and gold time. It sits on a text under the panel's holder, so it only ticks
// once the panel shows its results; then it reads the level's record (already saved by the panel) and the
// level's gold time, and says when this win set the record.
#include <cstdint>
#include <string>

#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "progress/winPlane.h"

class bestTimeText : public crown::Component {
    CROWN_COMPONENT(bestTimeText)
public:
    // The entity with the results panel (winPlane) whose results these are.
    crown::Ref<crown::Entity> panel;
    // Texts for the gold time and for the new-record note; the best time goes on this entity's own text.
    crown::Ref<crown::Entity> goldTimeText;
    crown::Ref<crown::Entity> newRecordText;

    void update() override;

    // What the three texts show.
    struct Texts {
        std::string bestTime, goldTime, newRecord;
    };
    // The record and the gold time in whole seconds; either at 0 (none yet) shows as "--".
    static Texts textsFor(float recordSeconds, int32_t goldSeconds, bool newRecord);
    // Whole minutes and seconds as the panel writes a duration ("01 : 35"), or "--" for no time.
    static std::string clockText(float seconds);

private:
    // The results last shown, so a second slide-in (the W key) shows its own.
    winPlane::Outcome shownFor;

    void show(const winPlane::Outcome& outcome);
};
