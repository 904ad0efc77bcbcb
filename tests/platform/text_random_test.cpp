// Numbers as the game writes them, and the one random source.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <string>

#include "platform/random/random.h"
#include "platform/text/numberText.h"

namespace crown {
namespace {

// Compares number texts with exact expected strings, then checks the random source by its
// sequence, its ends and its spread. The text tests are tables, one row to a value. The random
// tests build their own Random from fixed seeds, so they share no state and give the same draws on
// each run. Two special seeds reach the very ends of the float range, which ordinary draws would
// seldom hit.
TEST(TextTest, FloatTextHasUpToSevenSignificantDigitsAndNoTrailingZeros) {
    struct Case {
        float value;
        const char* text;
    };
    // Seven digits are the limit: 1234567 stays whole, while 12345678 is rounded to 1.234568 and
    // takes an exponent. Small values switch between 0.0001 and 1E-05, and negative zero loses its
    // sign.
    const Case cases[] = {
        {14.3f, "14.3"},
        {2.016667f, "2.016667"},
        {121.0f / 60, "2.016667"},
        {5, "5"},
        {0.1f, "0.1"},
        {1e7f, "1E+07"},
        {12345678, "1.234568E+07"},
        {1234567, "1234567"},
        {-0.5f, "-0.5"},
        {123456.7f, "123456.7"},
        {0.0001f, "0.0001"},
        {1e-5f, "1E-05"},
        {0, "0"},
        {-0.0f, "0"},
        {100, "100"},
    };
    for (const Case& c : cases) EXPECT_EQ(floatText(c.value), c.text) << "for " << c.value;
}

TEST(TextTest, TwoDigitsPadsWholeNumbersToTwoDigits) {
    struct Case {
        int value;
        const char* text;
    };
    // The sign does not count towards the two digits, so -5 gives "-05". INT_MIN is here because
    // its magnitude does not fit in an int.
    const Case cases[] = {
        {7, "07"}, {0, "00"}, {10, "10"}, {123, "123"}, {-5, "-05"}, {-123, "-123"}, {INT_MIN, "-2147483648"},
    };
    for (const Case& c : cases) EXPECT_EQ(twoDigits(c.value), c.text) << "for " << c.value;
}

TEST(TextTest, TwoDigitsRoundsFloatsHalvesAwayFromZero) {
    struct Case {
        float value;
        const char* text;
    };
    // 2.5 tells this rounding from rounding to even, which would give "02"; -5.5 goes down to -6.
    const Case cases[] = {
        {7.5f, "08"}, {7.4f, "07"}, {2.5f, "03"}, {0.4f, "00"}, {59.6f, "60"}, {-5.5f, "-06"}, {123.2f, "123"},
    };
    for (const Case& c : cases) EXPECT_EQ(twoDigits(c.value), c.text) << "for " << c.value;
}

// Seeds whose first plain draw is exactly the top or the bottom of [0, 1]; the tests check that first.
constexpr uint64_t seedDrawingOne = 8280086;
constexpr uint64_t seedDrawingZero = 15115159;

TEST(RandomTest, TheSameSeedGivesTheSameSequence) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 200; ++i) {
        float va = a.value();
        ASSERT_EQ(va, b.value());
        ASSERT_EQ(a.range(-3.0f, 9.0f), b.range(-3.0f, 9.0f));
        ASSERT_EQ(a.range(0, 1000), b.range(0, 1000));
        differs |= va != c.value();
    }
    EXPECT_TRUE(differs) << "another seed gives another sequence";
    Random fresh(42);
    // Seeding again must drop all that the 200 rounds left behind and start the sequence over.
    a.seed(42);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(a.next(), fresh.next());
}

TEST(RandomTest, FloatRangeIncludesBothEndsAndStaysWithinThem) {
    ASSERT_EQ(Random(seedDrawingOne).value(), 1.0f);
    ASSERT_EQ(Random(seedDrawingZero).value(), 0.0f);
    struct Case {
        float low, high;
    };
    // low + (high - low) * t can round past an end, so awkward fractions are tried at both
    // extremes. In {10, 2} the ends are reversed: the top draw gives 2 and the bottom one 10.
    const Case cases[] = {{0, 1}, {-1, 1}, {0.1f, 0.3f}, {-82.9911575f, 65.9206696f}, {-94.0397263f, 88.9189453f},
                          {2, 2}, {10, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + " to " + std::to_string(c.high));
        EXPECT_EQ(Random(seedDrawingOne).range(c.low, c.high), c.high);
        EXPECT_EQ(Random(seedDrawingZero).range(c.low, c.high), c.low);
        const float lo = std::min(c.low, c.high), hi = std::max(c.low, c.high);
        Random r(7);
        for (int i = 0; i < 20000; ++i) {
            float v = r.range(c.low, c.high);
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
        }
    }
}

TEST(RandomTest, IntRangeCoversTheLowerEndAndExcludesTheUpperEnd) {
    struct Case {
        int low, high;
    };
    const Case cases[] = {{3, 7}, {-2, 1}, {0, 2}, {-10, -9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + " to " + std::to_string(c.high));
        Random r(11);
        std::map<int, int> seen;
        for (int i = 0; i < 4000; ++i) {
            int v = r.range(c.low, c.high);
            ASSERT_GE(v, c.low);
            ASSERT_LT(v, c.high);
            ++seen[v];
        }
        // {3, 7} must give the four keys 3 to 6; {-10, -9} has just one value to give.
        EXPECT_EQ(static_cast<int>(seen.size()), c.high - c.low) << "every value comes up";
    }
    // The width of this range is 2^32 - 1, more than an int can hold.
    Random wide(5);
    for (int i = 0; i < 1000; ++i) ASSERT_LT(wide.range(INT_MIN, INT_MAX), INT_MAX);
}

TEST(RandomTest, AnEmptyIntRangeGivesItsLowerEnd) {
    Random r(3);
    EXPECT_EQ(r.range(5, 5), 5);
    EXPECT_EQ(r.range(5, 3), 5);
    EXPECT_EQ(r.range(-4, -4), -4);
}

TEST(RandomTest, PlainDrawsLieInZeroToOneAndSpreadOverIt) {
    Random r(99);
    float lowest = 1, highest = 0;
    double sum = 0;
    constexpr int draws = 100000;
    for (int i = 0; i < draws; ++i) {
        float v = r.value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
        sum += v;
    }
    // Among 100000 even draws about 100 fall below 0.001, and the mean strays from 0.5 by about
    // 0.001, so these limits leave ample room.
    EXPECT_LT(lowest, 0.001f);
    EXPECT_GT(highest, 0.999f);
    EXPECT_NEAR(sum / draws, 0.5, 0.01);
}

}  // namespace
}  // namespace crown
