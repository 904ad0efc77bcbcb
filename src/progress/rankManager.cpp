/*
 * Turns an experience total into a rank index by comparing it with five rising thresholds, then
 * stores the index together with its label. The thresholds and labels are statics that start as
 * zeros and empty strings, so both lookups refill them first and need no setup call.
 */
#include "progress/rankManager.h"

#include "progress/progressKeys.h"

int32_t rankManager::rank_lvl_1_min = 0;
int32_t rankManager::rank_lvl_2_min = 0;
int32_t rankManager::rank_lvl_3_min = 0;
int32_t rankManager::rank_lvl_4_min = 0;
int32_t rankManager::rank_lvl_5_min = 0;
std::string rankManager::rank_lvl_0_lable, rankManager::rank_lvl_1_lable, rankManager::rank_lvl_2_lable,
    rankManager::rank_lvl_3_lable, rankManager::rank_lvl_4_lable, rankManager::rank_lvl_5_lable;

void rankManager::declare(crown::ClassBuilder<rankManager>&) {}

void rankManager::assignRankTable() {
    rank_lvl_1_min = 4000;
    rank_lvl_2_min = 8000;
    rank_lvl_3_min = 12000;
    rank_lvl_4_min = 16000;
    rank_lvl_5_min = 20000;
    rank_lvl_0_lable = "Soldier [lvl 0]";
    rank_lvl_1_lable = "Private [lvl 1]";
    rank_lvl_2_lable = "Lieutenant [lvl 2]";
    rank_lvl_3_lable = "Captain [lvl 3]";
    rank_lvl_4_lable = "Colonel [lvl 4]";
    rank_lvl_5_lable = "General [lvl 5]";
}

int32_t rankManager::rankIndexFor(int32_t exp) {
    assignRankTable();
    if (exp < 0) return -1;
    // Each threshold belongs to the higher rank: 3999 gives 0, 4000 gives 1, and 20000 or more
    // gives 5.
    if (exp < rank_lvl_1_min) return 0;
    if (exp < rank_lvl_2_min) return 1;
    if (exp < rank_lvl_3_min) return 2;
    if (exp < rank_lvl_4_min) return 3;
    if (exp < rank_lvl_5_min) return 4;
    return 5;
}

const std::string& rankManager::rankLabel(int32_t index) {
    assignRankTable();
    const std::string* labels[rankCount] = {&rank_lvl_0_lable, &rank_lvl_1_lable, &rank_lvl_2_lable,
                                            &rank_lvl_3_lable, &rank_lvl_4_lable, &rank_lvl_5_lable};
    // An index outside the table is clamped, not refused: -1 gets the label of rank 0 and 6 that
    // of rank 5.
    if (index < 0) index = 0;
    if (index >= rankCount) index = rankCount - 1;
    return *labels[index];
}

void rankManager::updateRankState(crown::PreferenceStore& store, int32_t exp) {
    const int32_t index = rankIndexFor(exp);
    // Without this return, -1 would be stored as the index beside the label of rank 0.
    if (index < 0) return;
    progressKeys::write(store, progressKeys::rankIndex, index);
    progressKeys::write(store, progressKeys::currentRank, rankLabel(index));
}
