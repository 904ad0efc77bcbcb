#include "battleground/Mobile.h"

bool Mobile::camEnabled = true;
bool Mobile::deployMode = true;
bool Mobile::selectionModeMove = false;

void Mobile::declare(crown::ClassBuilder<Mobile>& b) {
    b.method("toggleDeployMode", &Mobile::toggleDeployMode);
}

void Mobile::toggleDeployMode() {
    deployMode = !deployMode;
}
