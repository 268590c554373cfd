// A window on the fake clock and the effect clock that it drives, for the effects that step on
// the beat; reduced motion is switched back off after each test.
#pragma once

#include "ui/effects/ambient_beat.h"
#include "ui/kit/motion.h"

#include "support/fakes/fake_clock.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace tirven::test {

class BeatFixture : public ::testing::Test {
protected:
    ~BeatFixture() override { setReducedMotion(false); }

    /** `effect` is on the effect clock, with its one timer pending, exactly when `ticking`. */
    void expectOnTheBeat(const void *effect, bool ticking, const std::string &when)
    {
        EXPECT_EQ(beat.contains(effect), ticking) << when;
        EXPECT_EQ(clock.pendingTimers(), ticking ? 1 : 0) << when;
    }

    FakeClock clock;
    AmbientBeat beat{clock};
    QWidget window;
};

} // namespace tirven::test
