#include "battleground/Manager.h"

int32_t Manager::enemiesKilled = 0;

void Manager::declare(crown::ClassBuilder<Manager>&) {}
