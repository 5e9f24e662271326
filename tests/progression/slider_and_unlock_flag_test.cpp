/*
 * Checks two small components on worlds built by hand. SliderScript reads and moves the scrollbar
 * it is given, both when called directly and from the bar's own change event; ItemButton keeps its
 * unlocked state in the settings store, under its object's name.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/store/settings_store.h"
#include "engine/ui/widgets.h"
#include "progression/item_button.h"
#include "progression/slider_script.h"

TEST(SliderScript, AnyValueAboveZeroSnapsToTheFarEndAndZeroStays) {
    const struct {
        float from, to;
        const char* line;
    } cases[] = {{0.01f, 1.0f, "Onslider is call:0.01"}, {0.5f, 1.0f, "Onslider is call:0.5"},
                 {1.0f, 1.0f, "Onslider is call:1"}, {0.0f, 0.0f, "Onslider is call:0"}};
    for (auto c : cases) {
        SCOPED_TRACE(c.line);
        engine::World w;
        auto& o = w.create("bar");
        auto& bar = o.add<engine::Scrollbar>();
        auto& slider = o.add<zavtik::SliderScript>();
        slider.scrollbar = bar.handleAs<engine::Scrollbar>();
        bar.setValueSilently(c.from);
        engine::LogCapture cap;
        slider.OnSlider();
        EXPECT_FLOAT_EQ(bar.value(), c.to);
        // The line carries the value from before the snap: 0.01 is logged although the bar already
        // stands at 1.
        EXPECT_EQ(cap.count(engine::LogLevel::Info, c.line), 1);
    }
}

// setValue(0.3) raises the first event, whose handler snaps the bar to 1 and so raises a second.
// The handler then finds the bar at 1 and causes no third, hence two calls.
TEST(SliderScript, BoundToTheChangeEventTheSnapsOwnEventEndsIt) {
    engine::World w;
    auto& o = w.create("bar");
    auto& bar = o.add<engine::Scrollbar>();
    auto& slider = o.add<zavtik::SliderScript>();
    slider.scrollbar = bar.handleAs<engine::Scrollbar>();
    int calls = 0;
    bar.onValueChanged.add([&](float) {
        ++calls;
        slider.OnSlider();
    });
    bar.setValue(0.3f);
    EXPECT_FLOAT_EQ(bar.value(), 1.0f);
    EXPECT_EQ(calls, 2);
}

TEST(ItemButtonStatus, SavedUnderTheObjectsNameAndAnyNonZeroReadsUnlocked) {
    // Declared outside the block, because the world only borrows it and must end first.
    auto store = engine::SettingsStore::openInMemory();
    {
        engine::World w;
        w.services().lend(*store);
        auto& item = w.create("Hero7").add<zavtik::ItemButton>();
        EXPECT_FALSE(item.Status());
        EXPECT_FALSE(store->hasKey("Hero7"));  // reading writes nothing
        store->setInt("Hero7", 3);
        EXPECT_TRUE(item.Status());
        // Writes exactly 1, replacing the 3 stored above.
        item.Status(true);
        EXPECT_EQ(store->getInt("Hero7", 0), 1);
    }
}
