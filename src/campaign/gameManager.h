#pragma once
// The campaign's match monitor. Only the end-of-match flag exists so far; behaviour comes with the match
// monitor.
#include "platform/core/component.h"

class gameManager : public crown::Component {
    CROWN_COMPONENT(gameManager)
public:
    // The match has ended: production, player input and the commanders stop.
    static bool GameIsFinished;

    void awake() override;
};
