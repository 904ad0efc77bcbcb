#pragma once
// On each deploy button: shows the unit's statistics (the child "Stats") while the pointer rests on the button,
// and chooses the unit as soon as the button is pressed, so that a drag onto the field deploys it.
#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/ui/pointerEvents.h"

class CharacterManager;

class buttonStats : public crown::Component, public crown::PointerHandler {
    CROWN_COMPONENT(buttonStats)
public:
    bool selectUnitOnClick = true;
    crown::Ref<crown::Entity> stats;
    crown::Ref<CharacterManager> manager;

    void awake() override;

    uint32_t handledPointerEvents() const override {
        return crown::pointerEnter | crown::pointerExit | crown::pointerDown | crown::pointerUp;
    }
    void onPointerEnter(const crown::PointerEvent& e) override;
    void onPointerExit(const crown::PointerEvent& e) override;
    void onPointerDown(const crown::PointerEvent& e) override;
    void onPointerUp(const crown::PointerEvent& e) override;

private:
    void showStats(bool shown);
};
