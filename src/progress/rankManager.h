#pragma once
// Maps the player's total experience onto one of six military ranks and keeps the rank's index and label in
// the preference store. Everything here belongs to the class: the update needs no instance.
#include <cstdint>
#include <string>

#include "platform/core/component.h"

namespace crown {
class PreferenceStore;
}

class rankManager : public crown::Component {
    CROWN_COMPONENT(rankManager)
public:
    static constexpr int32_t rankCount = 6;

    // Lowest experience of ranks 1 to 5 and the labels of ranks 0 to 5; set by every update.
    static int32_t rank_lvl_1_min, rank_lvl_2_min, rank_lvl_3_min, rank_lvl_4_min, rank_lvl_5_min;
    static std::string rank_lvl_0_lable, rank_lvl_1_lable, rank_lvl_2_lable, rank_lvl_3_lable, rank_lvl_4_lable,
        rank_lvl_5_lable;

    // Stores "rankIndex" and "currentRank" for the total experience `exp`. A negative total matches no rank
    // and leaves the stored rank as it was.
    static void updateRankState(crown::PreferenceStore& store, int32_t exp);

    // The rank of a total, or -1 for a negative one.
    static int32_t rankIndexFor(int32_t exp);
    static const std::string& rankLabel(int32_t index);

private:
    static void assignRankTable();
};
