#pragma once
// Shared fixture of the recorder tests: a fresh environment with the default phone, the app's
// database, and the clock set to local times of the device's zone.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DeviceFixture.h"
#include "core/DBHelper.h"
#include "hw/Device.h"
#include "os/Calendar.h"
#include "os/Clock.h"
#include "os/RunLoop.h"

class StatusTest : public kvtest::DeviceTest {
  protected:
    static constexpr const char* kZone = "Asia/Taipei";

    void SetUp() override { os::Clock::shared().setTimeZone(kZone); }

    // Moves the clock to a local time of the device's zone.
    static void setLocal(int year, int month, int day, int hour = 12, int minute = 0,
                         int second = 0) {
        os::Clock::shared().setNow(
            os::Calendar::dateFromComponents({year, month, day, hour, minute, second, 0}, kZone));
    }

    static int64_t scalar(const std::string& sql, const std::vector<SQLValue>& parameters = {}) {
        DBStatement statement = DBHelper::getInstance().rawQuery(sql, parameters);
        return statement.next() ? statement.columnInt(0) : -1;
    }

    static void runFor(double seconds) { os::RunLoop::main().runFor(seconds); }
};
