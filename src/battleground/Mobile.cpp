#include "battleground/Mobile.h"

bool Mobile::selectionModeMove = false;

void Mobile::declare(crown::ClassBuilder<Mobile>&) {}
