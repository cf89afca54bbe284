#include <gmock/gmock.h>

#include "platform/store/SettingsStore.h"
#include "settings/SettingsKeys.h"

namespace nimbrel::settings {

TEST(SettingsKeys, TypedAccessGoesThroughTheKeysOwnType)
{
    platform::SettingsStore store;
    write(store, keys::currentStorm, 3);
    write(store, keys::rainVolume, 0.7f);
    write(store, keys::timerInOperation, true);

    EXPECT_EQ(read(store, keys::currentStorm), 3);
    EXPECT_EQ(read(store, keys::rainVolume), 0.7f);
    EXPECT_TRUE(read(store, keys::timerInOperation));
    // The key converts to its text for the untyped calls, and compares with text.
    EXPECT_EQ(store.integerForKey(keys::currentStorm), 3);
    EXPECT_TRUE(keys::rainVolume == std::string_view("rainVolume"));
}

TEST(SettingsKeys, AFloatIsStoredAsItsShortestDecimal)
{
    // A float widened to double is 0.699999988079071; the file should say 0.7, and still read
    // back as exactly the float that was written.
    for (float value : { 0.7f, 0.1f, 90.0f, 1e-7f, 0.33333334f }) {
        platform::SettingsStore store;
        write(store, keys::rp1, value);
        EXPECT_EQ(read(store, keys::rp1), value);
    }
    EXPECT_EQ(storedFloat(0.7f), 0.7);
    EXPECT_EQ(storedFloat(0.1f), 0.1);
}

}
