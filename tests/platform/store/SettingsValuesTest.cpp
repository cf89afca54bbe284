/*
 * Checks that a SettingsStore gives back the values put in it, both in memory and through its JSON
 * file, and that a read of the wrong type gives that type's zero value. The parameterised suites
 * run one body over a table: the first writes through the store and reopens the file, the second
 * plants raw JSON and tries the four typed reads on it. Both also require that nothing was logged.
 * The plain tests use a store without a file, for absent, removed and retyped keys.
 */
#include <gmock/gmock.h>
#include <limits>
#include <variant>

#include "StoreFixture.h"

namespace nimbrel::platform::testing {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A value of one of the store's types, written and read back with the matching calls.
using Value = std::variant<std::int64_t, double, bool, std::string>;

void writeValue(SettingsStore& store, std::string_view key, Value const& value)
{
    // The setter follows from the type held in the variant, at compile time: 90.0 goes to
    // setFloat, never to setInteger. The last branch takes whatever type the others don't name.
    std::visit(
        [&](auto const& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::int64_t>)
                store.setInteger(v, key);
            else if constexpr (std::is_same_v<T, double>)
                store.setFloat(v, key);
            else if constexpr (std::is_same_v<T, bool>)
                store.setBool(v, key);
            else
                store.setString(v, key);
        },
        value);
}

// Only the type held in like matters here, not its content. The result carries the same
// alternative, so comparing it with the original checks type and value together: variants holding
// different alternatives are never equal.
Value readLike(SettingsStore const& store, std::string_view key, Value const& like)
{
    return std::visit(
        [&](auto const& v) -> Value {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::int64_t>)
                return store.integerForKey(key);
            else if constexpr (std::is_same_v<T, double>)
                return store.floatForKey(key);
            else if constexpr (std::is_same_v<T, bool>)
                return store.boolForKey(key);
            else
                return store.stringForKey(key);
        },
        like);
}

struct RoundTrip {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits.
    char const* name;
    Value value;
};

// The alternative each row holds decides which calls are tested, hence the spelled-out types. The
// extremes catch lossy paths: the largest integer, 2^63 - 1, would turn into 2^63 if it passed
// through a double, and 0.7f widened to double is no longer 0.7, so it needs its full digits in
// the file.
std::vector<RoundTrip> const roundTrips {
    { "LargestInteger", std::numeric_limits<std::int64_t>::max() },
    { "SmallestInteger", std::numeric_limits<std::int64_t>::min() },
    { "NegativeInteger", std::int64_t { -1 } },
    { "ZeroInteger", std::int64_t { 0 } },
    { "Percentage", 90.0 },
    { "Fraction", 0.7 },
    { "SinglePrecisionFraction", static_cast<double>(0.7f) },
    { "Tiny", 5e-324 },
    { "Huge", std::numeric_limits<double>::max() },
    { "NegativeFloat", -12.5 },
    { "True", true },
    { "False", false },
    { "EmptyString", std::string() },
    { "Text", std::string("Ünïcode ☔ \"quoted\"\n\ttabbed \\ slash") },
};

class StoreRoundTripTest : public StoreFileTest, public ::testing::WithParamInterface<RoundTrip> { };

TEST_P(StoreRoundTripTest, AValueReadsBackTheSameInMemoryAndAfterReopening)
{
    auto const& value = GetParam().value;
    {
        // This store is gone before the next one opens the file, so the second read can only be
        // served from disk.
        SettingsStore store(file);
        writeValue(store, "key", value);
        EXPECT_EQ(readLike(store, "key", value), value);
        EXPECT_TRUE(store.synchronize());
    }
    SettingsStore reopened(file);
    EXPECT_EQ(readLike(reopened, "key", value), value);
    EXPECT_THAT(logged.lines(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(SettingsStore, StoreRoundTripTest, ::testing::ValuesIn(roundTrips),
    [](auto const& param) { return std::string(param.param.name); });

TEST(SettingsStore, AbsentKeysReadAsZeroFalseAndEmpty)
{
    SettingsStore store;
    EXPECT_EQ(store.integerForKey("currentStorm"), 0);
    EXPECT_EQ(store.floatForKey("rainVolume"), 0.0);
    EXPECT_FALSE(store.boolForKey("timerInOperation"));
    EXPECT_EQ(store.stringForKey("anything"), "");
    // The reads above did not create the key. hasKey is what tells an absent key from a stored
    // zero.
    EXPECT_FALSE(store.hasKey("currentStorm"));
}

TEST(SettingsStore, ARemovedKeyReadsAsAbsentAgain)
{
    SettingsStore store;
    store.setInteger(1800, "sleepTiming");
    ASSERT_TRUE(store.hasKey("sleepTiming"));

    store.remove("sleepTiming");

    EXPECT_EQ(store.integerForKey("sleepTiming"), 0);
    EXPECT_FALSE(store.hasKey("sleepTiming"));
    store.remove("sleepTiming"); // removing an absent key is harmless
}

TEST(SettingsStore, AWriteOfAnotherTypeReplacesTheValue)
{
    SettingsStore store;
    store.setInteger(5, "key");
    store.setFloat(2.5, "key");
    // Neither the old 5 nor a truncated 2: the float took the integer's place.
    EXPECT_EQ(store.integerForKey("key"), 0);
    EXPECT_EQ(store.floatForKey("key"), 2.5);
    store.setBool(true, "key");
    EXPECT_EQ(store.floatForKey("key"), 0.0);
    EXPECT_TRUE(store.boolForKey("key"));
}

// What each typed read returns for a value of some kind found in the file.
struct TypedReads {
    char const* name;
    // Pasted into the file as it is, so a string brings its own quotes. The row "7" gives {"key":
    // 7, "other": 1}.
    char const* json;
    std::int64_t integer;
    double floating;
    bool boolean;
    char const* text;
};

class StoreTypeMismatchTest : public StoreFileTest, public ::testing::WithParamInterface<TypedReads> { };

TEST_P(StoreTypeMismatchTest, AValueOfAnotherTypeReadsAsAbsent)
{
    auto const& reads = GetParam();
    writeFile(file, std::string(R"({"key": )") + reads.json + R"(, "other": 1})");

    SettingsStore store(file);

    EXPECT_EQ(store.integerForKey("key"), reads.integer);
    EXPECT_EQ(store.floatForKey("key"), reads.floating);
    EXPECT_EQ(store.boolForKey("key"), reads.boolean);
    EXPECT_EQ(store.stringForKey("key"), reads.text);
    EXPECT_THAT(logged.lines(), IsEmpty()); // an odd value is not a corrupt file

    // Values the store does not understand are kept when it writes the file again.
    store.setInteger(2, "other");
    // The change to "other" gives the store something new to write, and "key" has to survive that
    // rewrite.
    ASSERT_TRUE(store.synchronize());
    SettingsStore reopened(file);
    EXPECT_EQ(reopened.stringForKey("key"), reads.text);
    EXPECT_EQ(reopened.integerForKey("key"), reads.integer);
    // Holds for the null row too: the key is present although its typed reads all give zero
    // values.
    EXPECT_TRUE(reopened.hasKey("key"));
}

// Conversion goes one way: 7 reads as 7.0, but 3.0 does not read as the integer 3. The last row is
// 2^64 - 1, beyond the int64 maximum of 2^63 - 1, so the integer read gives 0 while the float read
// gives the nearest double.
INSTANTIATE_TEST_SUITE_P(SettingsStore, StoreTypeMismatchTest,
    ::testing::Values(
        // An integer also reads as a float: "rainVolume": 90 in a hand-edited file means 90.0.
        // (An array or object as a value makes the whole file unusable: see CorruptFileTest.)
        TypedReads { "Integer", "7", 7, 7.0, false, "" }, TypedReads { "Float", "1.5", 0, 1.5, false, "" },
        TypedReads { "WholeFloat", "3.0", 0, 3.0, false, "" }, TypedReads { "Boolean", "true", 0, 0.0, true, "" },
        TypedReads { "String", R"("90")", 0, 0.0, false, "90" }, TypedReads { "Null", "null", 0, 0.0, false, "" },
        TypedReads { "BeyondInt64", "18446744073709551615", 0, 18446744073709551615.0, false, "" }),
    [](auto const& param) { return std::string(param.param.name); });

}
