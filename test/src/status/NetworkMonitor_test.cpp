// The network-usage recorder on the virtual clock (dates of readings lie after the device's profile
// was loaded, so its uptime grows with the clock): traffic booked per local day across a 32-bit
// counter wrap and a relaunch, the billing periods around paydays, and the quota alarms.
#include "status/NetworkMonitor.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "StatusTest.h"
#include "core/CustomSetting.h"
#include "hw/SystemInfo.h"
#include "notifications/LocalNotifications.h"
#include "os/Calendar.h"
#include "os/Clock.h"
#include "os/Format.h"
#include "os/Value.h"

namespace {

constexpr uint32_t kUp = hw::kIffUp | hw::kIffRunning;
constexpr uint64_t kMB = 1024 * 1024;

class NetworkMonitorTest : public StatusTest {
  protected:
    void SetUp() override {
        StatusTest::SetUp();
        setInterfaces(0, 0);
    }

    // One interface's counters since boot; packets of 1500 bytes unless given.
    struct Link {
        uint64_t bytesIn = 0, bytesOut = 0;
        std::optional<uint64_t> packetsIn, packetsOut;
        uint32_t flags = kUp;
    };
    static Link linkOf(uint64_t bytesIn, uint64_t bytesOut) {
        Link out;
        out.bytesIn = bytesIn;
        out.bytesOut = bytesOut;
        return out;
    }

    // Wi-Fi ("en0") and cellular ("pdp_ip0") interfaces.
    void setLinks(const Link& wifiLink, const Link& cellLink) {
        const auto spec = [](const char* name, const char* ipv4, const Link& link) {
            hw::InterfaceSpec out;
            out.name = name;
            out.flags = link.flags;
            out.ipv4 = ipv4;
            out.bytesIn = link.bytesIn;
            out.bytesOut = link.bytesOut;
            out.packetsIn = link.packetsIn.value_or((link.bytesIn + 1499) / 1500);
            out.packetsOut = link.packetsOut.value_or((link.bytesOut + 1499) / 1500);
            return out;
        };
        device().system().setInterfaces(
            {spec("en0", "192.168.1.20", wifiLink), spec("pdp_ip0", "10.20.30.40", cellLink)});
    }

    // Only a cellular interface, whose received counter grows by `bytes` a day as time passes.
    void setCellularDownloadingDaily(uint64_t bytes) {
        hw::InterfaceSpec cell;
        cell.name = "pdp_ip0";
        cell.flags = kUp;
        cell.ipv4 = "10.0.0.2";
        cell.dailyBytesIn = bytes;
        device().system().setInterfaces({cell});
    }

    // Only Wi-Fi's received and cellular's sent counters move.
    void setInterfaces(uint64_t wifiIn, uint64_t cellOut, uint32_t cellFlags = kUp,
                       std::optional<uint64_t> cellPacketsOut = std::nullopt) {
        Link cell = linkOf(0, cellOut);
        cell.packetsOut = cellPacketsOut;
        cell.flags = cellFlags;
        setLinks(linkOf(wifiIn, 0), cell);
    }

    static std::string todayBooked() {
        const os::DateComponents today = os::Calendar::components(os::Clock::shared().now());
        return os::format("%d-%02d-%02d", today.year, today.month, today.day);
    }

    static int64_t booked(const std::string& day, const std::string& type,
                          const std::string& column) {
        return scalar("SELECT " + column + " FROM network_usage WHERE date=? AND type=?",
                      {day, type});
    }

    // Cellular KB booked on a day, written as the recorder writes it.
    static void bookCellular(const std::string& day, int64_t kb) {
        auto& db = DBHelper::getInstance();
        if (scalar("SELECT COUNT(*) FROM network_usage WHERE date=? AND type='CELLULAR'", {day}) ==
            0)
            db.exeSQL("INSERT INTO network_usage VALUES (NULL, ?, 'CELLULAR', 0, 0)", {day});
        db.exeSQL("UPDATE network_usage SET download=download+? WHERE date=? AND type='CELLULAR'",
                  {kb, day});
    }

    static std::vector<std::string> alarmRows() {
        std::vector<std::string> rows;
        DBStatement statement = DBHelper::getInstance().rawQuery(
            "SELECT DATE, type, usage, quota FROM push_history ORDER BY id");
        while (statement.next())
            rows.push_back(statement.columnText(0).value_or("") + " " +
                           statement.columnText(1).value_or("") + " " +
                           std::to_string(statement.columnInt(2)) + "/" +
                           std::to_string(statement.columnInt(3)));
        return rows;
    }

    // The notification texts as an English-speaking user reads them.
    static constexpr const char* kOverQuota = "You have used up this month's cellular data.";
    static std::string percentText(int percent) {
        return os::format("You have used %d%% of this month's cellular data.", percent);
    }

    static std::vector<std::string> deliveredTexts() {
        std::vector<std::string> texts;
        for (const auto& delivery : notifications::LocalNotificationCenter::shared().delivered())
            texts.push_back(delivery.notification->alertBody);
        return texts;
    }
};

TEST_F(NetworkMonitorTest, BooksTrafficPerLocalDayAcrossACounterWrapAndARelaunch) {
    // Wi-Fi's received counter starts 1 MB below its 32-bit wrap.
    const uint64_t nearWrap = (uint64_t{1} << 32) - kMB;
    setInterfaces(nearWrap, 0);
    setLocal(2026, 3, 10, 9);
    auto monitor = NetworkMonitor::getInstance();
    monitor->updateNetworkUsage();  // the first reading only sets the base
    EXPECT_EQ(booked("2026-03-10", "WIFI", "download"), 0);

    struct Step {
        uint64_t wifiIn, cellOut;              // traffic since the step before
        int hour;                              // local hour of 10 March of the reading
        int64_t wifiDownload, cellularUpload;  // booked on 10 March so far, KB
    };
    const Step steps[] = {
        {3 * kMB, 0, 10, 3072, 0},              // across the wrap: nothing lost
        {1536, 2 * kMB + 512, 11, 3073, 2048},  // sub-KB parts carry over
        {512, 512, 13, 3074, 2049},
    };
    uint64_t wifi = nearWrap, cell = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.hour);
        wifi += step.wifiIn;
        cell += step.cellOut;
        setInterfaces(wifi, cell);
        setLocal(2026, 3, 10, step.hour);
        monitor->updateNetworkUsage();
        EXPECT_EQ(booked("2026-03-10", "WIFI", "download"), step.wifiDownload);
        EXPECT_EQ(booked("2026-03-10", "CELLULAR", "upload"), step.cellularUpload);
    }
    EXPECT_EQ(NetworkMonitor::getCellularSummaryUsage(), (std::vector<uint64_t>{2049, 0}));

    // Traffic in the evening is read in the hour's last second, before the day ends, and not
    // before: an hour's reading waits for its end.
    setLocal(2026, 3, 10, 23, 30);
    runFor(1);
    setInterfaces(wifi += 5 * kMB, cell);
    runFor(29 * 60);  // 23:59:01
    EXPECT_EQ(booked("2026-03-10", "WIFI", "download"), 3074);
    runFor(60);  // 00:00:01
    EXPECT_EQ(booked("2026-03-10", "WIFI", "download"), 3074 + 5120);
    EXPECT_EQ(booked("2026-03-11", "WIFI", "download"), 0);
    // The next reading is at the end of the new day's first hour.
    setInterfaces(wifi += kMB, cell);
    runFor(58 * 60);  // 00:58:01
    EXPECT_EQ(booked("2026-03-11", "WIFI", "download"), 0);
    runFor(2 * 60);  // 01:00:01
    EXPECT_EQ(booked("2026-03-11", "WIFI", "download"), 1024);

    // A relaunch the next day books on the new day, from the base the last launch stored.
    monitor.reset();
    env.relaunch();
    setInterfaces(wifi + 2 * kMB, cell + kMB);
    setLocal(2026, 3, 11, 8);
    NetworkMonitor::getInstance()->updateNetworkUsage();
    EXPECT_EQ(booked("2026-03-10", "WIFI", "download"), 3074 + 5120);
    EXPECT_EQ(booked("2026-03-11", "WIFI", "download"), 1024 + 2048);
    EXPECT_EQ(booked("2026-03-11", "CELLULAR", "upload"), 1024);
    EXPECT_EQ(NetworkMonitor::getInstance()->getTodayUsage(), 1024);
}

// A launch less than half a second before an hour's reading takes it half a second later, still
// in that hour, and books the traffic since the last reading on its day.
TEST_F(NetworkMonitorTest, ALaunchJustBeforeAnHoursReadingBooksItOnItsDay) {
    setLocal(2026, 3, 10, 22);
    NetworkMonitor::getInstance()->updateNetworkUsage();  // the base
    env.relaunch();
    setInterfaces(kMB, 0);
    setLocal(2026, 3, 10, 23, 59, 58);
    os::Clock::shared().setNow(os::Clock::shared().now() + 0.8);
    auto monitor = NetworkMonitor::getInstance();
    runFor(1);
    EXPECT_EQ(booked("2026-03-10", "WIFI", "download"), 1024);
}

// Each interface's counters of the last reading are kept in a key row of their own, which the
// shipped database does not hold: made at the first reading, then updated, never doubled.
TEST_F(NetworkMonitorTest, TheInterfacesLastCountersKeepOneRowMadeAtTheFirstReading) {
    const auto rows = [] {
        return scalar("SELECT COUNT(*) FROM app_config WHERE key='NETWORK_INTERFACE_LAST_VALUES'");
    };
    DBHelper::getInstance().exeSQL(
        "DELETE FROM app_config WHERE key='NETWORK_INTERFACE_LAST_VALUES'");
    struct Reading {
        uint64_t wifiIn, cellOut;              // counters since boot
        int hour;                              // local hour of 2 April
        int64_t wifiDownload, cellularUpload;  // booked that day so far, KB
    };
    // The first sets the base; each later one counts from the one before, as the row kept it.
    const Reading readings[] = {
        {0, 0, 9, 0, 0}, {3 * kMB, kMB, 10, 3072, 1024}, {4 * kMB, kMB, 11, 4096, 1024}};
    auto monitor = NetworkMonitor::getInstance();
    for (const Reading& r : readings) {
        SCOPED_TRACE(r.hour);
        setInterfaces(r.wifiIn, r.cellOut);
        setLocal(2026, 4, 2, r.hour);
        monitor->updateNetworkUsage();
        EXPECT_EQ(rows(), 1);
        EXPECT_EQ(booked("2026-04-02", "WIFI", "download"), r.wifiDownload);
        EXPECT_EQ(booked("2026-04-02", "CELLULAR", "upload"), r.cellularUpload);
    }
}

TEST_F(NetworkMonitorTest, ACounterThatFallsIsAWrapOnlyWhenTheLinkCouldHaveCarriedIt) {
    constexpr uint64_t kGiB = uint64_t{1} << 30;
    constexpr uint64_t kSpan = uint64_t{1} << 32;
    struct Case {
        const char* name;
        uint64_t before, after;                // the counter, unwrapped; the platform wraps it
        std::optional<uint64_t> packetsAfter;  // 1500-byte packets when not given
        double seconds;                        // between the two readings; below 0 set back
        uint32_t flags;
        int64_t bookedKB;
        bool wifiReceived = false;  // the counter: Wi-Fi's received, else cellular's sent
    };
    const Case cases[] = {
        {"wraps while up", kSpan - kMB, kSpan + 3 * kMB, std::nullopt, 3600, kUp, 4096},
        // Its packet count started again too: nothing wrapped, 10 MB since the restart.
        {"counter restarts while up", 3 * kGiB, 10 * kMB, std::nullopt, 3600, kUp, 10240},
        // A wrap would be 40 KB, less than one packet carries, but its packets fell.
        {"counter and packets restart just below the wrap", kSpan - 30 * 1024, 10 * 1024, 7, 3600,
         kUp, 10},
        // A wrap would be 3.5 GiB in 2 s, more than any phone's link moves.
        {"falls further than the link carries in the time", kGiB, kGiB / 2, 3 * kGiB / 1500, 2, kUp,
         512 * 1024},
        // Its packets moved by one since: a wrap of 4 MB cannot have passed, 3 MB since a reset.
        {"falls further than its packets carry", kSpan - kMB, kSpan + 3 * kMB,
         (kSpan - kMB + 1499) / 1500 + 1, 3600, kUp, 3072},
        {"received falls further than its packets carry", kSpan - kMB, kSpan + 3 * kMB,
         (kSpan - kMB + 1499) / 1500 + 1, 3600, kUp, 3072, true},
        // No time passed for a wrap, however many packets moved.
        {"falls while the clock was set back", kSpan - kMB, kSpan + 3 * kMB,
         (kSpan - kMB + 1499) / 1500 + 100, -60, kUp, 3072},
        {"interface went down", 40 * kMB, 0, 0, 3600, 0, 0},
    };
    setLocal(2026, 5, 1, 9);
    auto monitor = NetworkMonitor::getInstance();
    const auto set = [this](const Case& c, uint64_t bytes, uint32_t flags,
                            std::optional<uint64_t> packets) {
        if (c.wifiReceived) {
            Link wifi = linkOf(bytes, 0);
            wifi.packetsIn = packets;
            setLinks(wifi, {});
        } else {
            setInterfaces(0, bytes, flags, packets);
        }
    };
    const auto bookedNow = [](const Case& c) {
        return c.wifiReceived ? booked(todayBooked(), "WIFI", "download")
                              : booked(todayBooked(), "CELLULAR", "upload");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set(c, c.before, kUp, std::nullopt);
        monitor->updateNetworkUsage();
        const int64_t start = bookedNow(c);
        set(c, c.after, c.flags, c.packetsAfter);
        if (c.seconds >= 0)
            runFor(c.seconds);
        else
            os::Clock::shared().setNow(os::Clock::shared().now() + c.seconds);
        monitor->updateNetworkUsage();
        EXPECT_EQ(bookedNow(c) - start, c.bookedKB);
    }
    // Up again, the interface books what it counted since: the fall added not a byte.
    const int64_t down = booked(todayBooked(), "CELLULAR", "upload");
    setInterfaces(0, 1023);
    monitor->updateNetworkUsage();
    EXPECT_EQ(booked(todayBooked(), "CELLULAR", "upload"), down);

    // A failed interface walk books nothing and leaves a zero base.
    setInterfaces(0, kMB);
    monitor->updateNetworkUsage();
    const int64_t before = booked(todayBooked(), "CELLULAR", "upload");
    device().system().setInterfaceListFails(true);
    monitor->updateNetworkUsage();
    EXPECT_EQ(monitor->getNetworkCounter()["WWANSent"], "0");
    EXPECT_EQ(booked(todayBooked(), "CELLULAR", "upload"), before);
}

// Each of the four counters books its own traffic, and the bytes below a whole KB it carries to
// the next reading, its own and no other counter's.
TEST_F(NetworkMonitorTest, EachCounterCarriesItsOwnBytesBelowAKB) {
    setLocal(2026, 5, 1, 9);
    auto monitor = NetworkMonitor::getInstance();
    monitor->updateNetworkUsage();  // the base
    struct Step {
        std::array<uint64_t, 4> bytes;   // Wi-Fi sent and received, cellular sent and received
        std::array<int64_t, 4> totalKB;  // booked so far
    };
    const Step steps[] = {
        {{2047, 1025, 2047, 1792}, {1, 1, 1, 1}},  // 1023, 1, 1023 and 768 bytes carried
        {{512, 512, 1, 1}, {2, 1, 2, 1}},
    };
    std::array<uint64_t, 4> counters{};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.bytes[0]);
        for (size_t i = 0; i < 4; ++i) counters[i] += step.bytes[i];
        setLinks(linkOf(counters[1], counters[0]), linkOf(counters[3], counters[2]));
        monitor->updateNetworkUsage();
        EXPECT_EQ((std::array<int64_t, 4>{booked(todayBooked(), "WIFI", "upload"),
                                          booked(todayBooked(), "WIFI", "download"),
                                          booked(todayBooked(), "CELLULAR", "upload"),
                                          booked(todayBooked(), "CELLULAR", "download")}),
                  step.totalKB);
    }
}

TEST_F(NetworkMonitorTest, ARestartBooksTheTrafficSinceIt) {
    constexpr uint64_t kGiB = uint64_t{1} << 30;
    setLocal(2026, 5, 1, 9);
    auto monitor = NetworkMonitor::getInstance();
    setInterfaces(0, 3 * kGiB);
    monitor->updateNetworkUsage();
    const int64_t start = booked(todayBooked(), "CELLULAR", "upload");
    runFor(3600);
    // The device restarted: its uptime and counters began again. Its packets alone would let the
    // fall pass for a wrap of a gigabyte.
    loadDevice("iphone-15-pro");
    os::Clock::shared().setTimeZone(kZone);
    setLocal(2026, 5, 1, 10, 30);  // half an hour after the last reading: time for a wrap
    setInterfaces(0, 10 * kMB, kUp, 4 * kGiB / 1500);
    monitor->updateNetworkUsage();
    EXPECT_EQ(booked(todayBooked(), "CELLULAR", "upload") - start, 10240);
    EXPECT_EQ(NetworkMonitor::getCellularSummaryUsage()[0], uint64_t{10240});
}

// The first reading after an update takes up the last reading of the version before, whether it
// kept only the four sums (the traffic of every interface of a kind added up) or each interface's
// two byte counters: what each grew since is booked, once.
TEST_F(NetworkMonitorTest, AnEarlierVersionsLastReadingIsTakenUp) {
    const auto link = [](const char* name, uint64_t in, uint64_t out) {
        hw::InterfaceSpec spec;
        spec.name = name;
        spec.flags = kUp;
        spec.bytesIn = in;
        spec.bytesOut = out;
        spec.packetsIn = (in + 1499) / 1500;
        spec.packetsOut = (out + 1499) / 1500;
        return spec;
    };
    for (const bool sumsOnly : {true, false}) {
        SCOPED_TRACE(sumsOnly ? "the sums" : "two counters an interface");
        setLocal(2026, 4, 2 + (sumsOnly ? 0 : 1), 9);
        const std::string day = todayBooked();
        device().system().setInterfaces(
            {link("en0", kMB, kMB), link("en1", 0, 0), link("pdp_ip0", 0, 4 * kMB)});
        os::Value interfaces = os::Value::object();
        interfaces["en0"] = {kMB, kMB};
        interfaces["en1"] = {uint64_t{0}, uint64_t{0}};
        interfaces["pdp_ip0"] = {4 * kMB, uint64_t{0}};
        const os::Value record = {
            {"boot", os::Clock::shared().now() - device().system().systemUptime()},
            {"interfaces", interfaces}};
        CustomSetting::storeNetworkReading({kMB, kMB, 4 * kMB, 0}, os::Clock::shared().now(),
                                           sumsOnly ? "" : record.dump());
        if (sumsOnly)
            DBHelper::getInstance().exeSQL(
                "DELETE FROM app_config WHERE key='NETWORK_INTERFACE_LAST_VALUES'");
        device().system().setInterfaces({link("en0", 3 * kMB, 3 * kMB), link("en1", 2 * kMB, 0),
                                         link("pdp_ip0", kMB, 6 * kMB)});
        runFor(3600);
        NetworkMonitor::getInstance()->updateNetworkUsage();
        EXPECT_EQ(booked(day, "WIFI", "download"), 4096);
        EXPECT_EQ(booked(day, "WIFI", "upload"), 2048);
        EXPECT_EQ(booked(day, "CELLULAR", "upload"), 2048);
        EXPECT_EQ(booked(day, "CELLULAR", "download"), 1024);
    }
}

// An interface that came up since the last reading books all its counters have counted.
TEST_F(NetworkMonitorTest, AnInterfaceThatCameUpSinceTheLastReadingBooksItsCountersWhole) {
    setLocal(2026, 5, 1, 9);
    hw::InterfaceSpec wifi;
    wifi.name = "en0";
    wifi.flags = kUp;
    wifi.bytesIn = kMB;
    wifi.packetsIn = (kMB + 1499) / 1500;
    device().system().setInterfaces({wifi});
    auto monitor = NetworkMonitor::getInstance();
    monitor->updateNetworkUsage();
    runFor(600);
    setInterfaces(kMB, 2 * kMB);
    monitor->updateNetworkUsage();
    EXPECT_EQ(booked(todayBooked(), "CELLULAR", "upload"), 2048);
    EXPECT_EQ(booked(todayBooked(), "WIFI", "download"), 0);
}

TEST_F(NetworkMonitorTest, NoAlarmWhileTheAlarmSwitchIsOff) {
    setLocal(2024, 6, 3, 9);
    auto monitor = NetworkMonitor::getInstance();
    monitor->setQuota(100);  // 102 400 KB
    monitor->setAlarm(false);
    EXPECT_FALSE(monitor->isUsageTimerRunning());
    bookCellular("2024-06-03", 122880);  // 120 %
    monitor->checkNetworkUsage();
    runFor(3 * 3600);
    EXPECT_TRUE(alarmRows().empty());
    // Nor at the next launch, which checks a plan whose alarm is on.
    monitor.reset();
    env.relaunch();
    monitor = NetworkMonitor::getInstance();
    runFor(3600);
    EXPECT_FALSE(monitor->isUsageTimerRunning());
    EXPECT_TRUE(alarmRows().empty());
    EXPECT_TRUE(deliveredTexts().empty());
    // Switched on, the hourly check raises the first level.
    monitor->setAlarm(true);
    EXPECT_TRUE(monitor->isUsageTimerRunning());
    runFor(3600);
    ASSERT_EQ(alarmRows().size(), 1u);
    EXPECT_NE(alarmRows()[0].find("NETUSAGE_MONTH_80 122880/102400"), std::string::npos);
    // And off again, the timer stops.
    monitor->setAlarm(false);
    EXPECT_FALSE(monitor->isUsageTimerRunning());
    monitor->checkNetworkUsage();
    EXPECT_EQ(alarmRows().size(), 1u);
}

// The notification gives the share used, cut to a whole number, up to 99 %; at 100 % it says the
// quota is used up. Levels raised within the same second leave one notification, the latest.
TEST_F(NetworkMonitorTest, TheNotificationSaysTheShareUsedAndOnlyTheLatestIsShown) {
    setLocal(2024, 6, 3, 9);
    auto monitor = NetworkMonitor::getInstance();
    monitor->setQuota(100);  // 102 400 KB
    monitor->setAlarm(true);
    bookCellular("2024-06-03", 102000);  // 99.6 %
    monitor->checkNetworkUsage();
    runFor(2);
    EXPECT_EQ(deliveredTexts(), std::vector<std::string>{percentText(99)});
    for (const auto& delivery : notifications::LocalNotificationCenter::shared().delivered())
        EXPECT_FALSE(delivery.notification->hasAction);

    bookCellular("2024-06-03", 400);  // 100 %
    monitor->checkNetworkUsage();     // 90 %
    monitor->checkNetworkUsage();     // 100 %, within the same second
    runFor(2);
    EXPECT_EQ(alarmRows().size(), 3u);
    EXPECT_EQ(deliveredTexts(), (std::vector<std::string>{percentText(99), kOverQuota}));
}

// The alarm switched on without a plan raises nothing, however much is used.
TEST_F(NetworkMonitorTest, NoAlarmWithoutAPlan) {
    setLocal(2024, 6, 3, 9);
    auto monitor = NetworkMonitor::getInstance();
    monitor->setQuota(0);
    monitor->setAlarm(true);
    bookCellular("2024-06-03", 900LL * 1024 * 1024);
    runFor(3 * 3600);
    EXPECT_TRUE(alarmRows().empty());
    EXPECT_TRUE(deliveredTexts().empty());
}

// A launch with a plan whose alarm is on checks the usage at once and then every hour, without
// the plan panel being opened again.
TEST_F(NetworkMonitorTest, ALaunchWithThePlansAlarmOnChecksAtOnceAndEveryHour) {
    setLocal(2024, 6, 3, 9);
    auto monitor = NetworkMonitor::getInstance();
    monitor->setQuota(100);  // 102 400 KB
    monitor->setAlarm(true);
    bookCellular("2024-06-03", 40960);  // 40 %
    monitor.reset();
    env.relaunch();
    monitor = NetworkMonitor::getInstance();
    runFor(10);
    EXPECT_TRUE(alarmRows().empty());
    bookCellular("2024-06-03", 46592);  // 85.5 %, read as 85
    runFor(3600);
    ASSERT_EQ(alarmRows().size(), 1u);
    EXPECT_NE(alarmRows()[0].find("NETUSAGE_MONTH_80 87552/102400"), std::string::npos);
    EXPECT_EQ(deliveredTexts(), std::vector<std::string>{percentText(85)});

    // Over 90 % before the next launch: that launch raises the next level at once.
    bookCellular("2024-06-03", 9728);  // 95 %
    monitor.reset();
    env.relaunch();
    monitor = NetworkMonitor::getInstance();
    runFor(10);
    ASSERT_EQ(alarmRows().size(), 2u);
    EXPECT_NE(alarmRows()[1].find("NETUSAGE_MONTH_90 97280/102400"), std::string::npos);
}

TEST_F(NetworkMonitorTest, ProfileBackgroundUseIsBookedAsTheDaysPass) {
    setCellularDownloadingDaily(100 * kMB);
    setLocal(2026, 6, 30, 0, 30);
    auto monitor = NetworkMonitor::getInstance();
    monitor->updateNetworkUsage();
    runFor(3 * 86400);
    monitor->updateNetworkUsage();  // the last half hour
    // Each whole day between got its share; the first and last days their part of it.
    for (const char* day : {"2026-07-01", "2026-07-02"}) {
        SCOPED_TRACE(day);
        EXPECT_NEAR(booked(day, "CELLULAR", "download"), 100 * 1024, 2);
    }
    EXPECT_NEAR(monitor->getUsageFrom_To_Type("2026-06-29", "2026-07-03", std::string("CELLULAR")),
                300 * 1024, 4);
}

// A day of the recorder is a local day, whatever the zone's offset from UTC: each local day holds
// the traffic of its own hours, the launch day that of the hours left after the launch.
struct LocalDayCase {
    const char* name;
    const char* zone;
    int launchHour, launchMinute;  // local, on 30 June
    int64_t launchDayKB;           // 100 MB a day over the hours left
};

void PrintTo(const LocalDayCase& c, std::ostream* out) {
    *out << c.name;
}

class NetworkMonitorDayTest : public NetworkMonitorTest,
                              public testing::WithParamInterface<LocalDayCase> {};

TEST_P(NetworkMonitorDayTest, EachLocalDayHoldsItsOwnHoursTraffic) {
    const LocalDayCase& c = GetParam();
    setCellularDownloadingDaily(100 * kMB);
    os::Clock& clock = os::Clock::shared();
    clock.setTimeZone(c.zone);
    const auto local = [&c](int day, int hour, int minute) {
        return os::Calendar::dateFromComponents({2026, day == 30 ? 6 : 7, day, hour, minute, 0, 0},
                                                c.zone);
    };
    clock.setNow(local(30, c.launchHour, c.launchMinute));
    auto monitor = NetworkMonitor::getInstance();
    monitor->updateNetworkUsage();
    // The launch hour's reading is in its last second, not before.
    const double hourEnd = local(30, c.launchHour, 59) + 59;
    runFor(hourEnd - 1 - clock.now());
    EXPECT_EQ(CustomSetting::lastNetworkReading().time,
              static_cast<int64_t>(local(30, c.launchHour, c.launchMinute)));
    runFor(1.25);
    EXPECT_EQ(CustomSetting::lastNetworkReading().time, static_cast<int64_t>(hourEnd));
    runFor(local(3, 12, 0) - clock.now());
    monitor->updateNetworkUsage();  // the morning of 3 July
    EXPECT_NEAR(booked("2026-06-30", "CELLULAR", "download"), c.launchDayKB, 2);
    for (const char* day : {"2026-07-01", "2026-07-02"}) {
        SCOPED_TRACE(day);
        EXPECT_NEAR(booked(day, "CELLULAR", "download"), 100 * 1024, 2);
    }
    EXPECT_NEAR(booked("2026-07-03", "CELLULAR", "download"), 50 * 1024, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Zones, NetworkMonitorDayTest,
    testing::Values(LocalDayCase{"whole_hour_zone_at_midnight", "Asia/Taipei", 0, 30, 100267},
                    LocalDayCase{"whole_hour_zone", "Asia/Taipei", 13, 35, 44444},
                    LocalDayCase{"half_hour_zone", "Asia/Kolkata", 13, 35, 44444},
                    LocalDayCase{"quarter_hour_zone", "Asia/Kathmandu", 13, 35, 44444},
                    LocalDayCase{"half_hour_zone_behind_utc", "America/St_Johns", 13, 35, 44444}),
    [](const testing::TestParamInfo<LocalDayCase>& info) { return info.param.name; });

TEST(BillingPeriod, PaydaysAroundShortMonthsAndLeapYears) {
    struct Case {
        int payday, year, month, day;
        const char* from;
        const char* to;
        int remaining;
        const char* firstDay;  // first day inside the period
        const char* lastDay;   // last day inside the period
    };
    const Case cases[] = {
        {1, 2024, 3, 1, "2024-02-01", "2024-03-01", 1, "2024-02-02", "2024-03-01"},
        {1, 2024, 3, 2, "2024-03-01", "2024-04-01", 30, "2024-03-02", "2024-04-01"},
        {15, 2024, 3, 10, "2024-02-15", "2024-03-15", 5, "2024-02-16", "2024-03-15"},
        {15, 2024, 3, 14, "2024-02-15", "2024-03-15", 1, "2024-02-16", "2024-03-15"},
        {15, 2024, 3, 15, "2024-02-15", "2024-03-15", 1, "2024-02-16", "2024-03-15"},
        {15, 2024, 3, 16, "2024-03-15", "2024-04-15", 30, "2024-03-16", "2024-04-15"},
        {15, 2024, 12, 20, "2024-12-15", "2025-01-15", 26, "2024-12-16", "2025-01-15"},
        {15, 2025, 1, 10, "2024-12-15", "2025-01-15", 5, "2024-12-16", "2025-01-15"},
        // 29 and 30 in February of a leap year and of a common year.
        {29, 2024, 2, 10, "2024-01-29", "2024-02-29", 19, "2024-01-30", "2024-02-29"},
        {29, 2025, 2, 10, "2025-01-29", "2025-02-29", 18, "2025-01-30", "2025-02-28"},
        {29, 2025, 3, 1, "2025-02-29", "2025-03-29", 28, "2025-03-01", "2025-03-29"},
        {30, 2024, 2, 10, "2024-01-30", "2024-02-30", 19, "2024-01-31", "2024-02-29"},
        {30, 2100, 2, 28, "2100-01-30", "2100-02-30", 1, "2100-01-31", "2100-02-28"},
        {30, 2100, 3, 1, "2100-02-30", "2100-03-30", 29, "2100-03-01", "2100-03-30"},
        // 31 in 30-day months and in February.
        {31, 2024, 4, 10, "2024-03-31", "2024-04-31", 20, "2024-04-01", "2024-04-30"},
        {31, 2024, 4, 30, "2024-03-31", "2024-04-31", 1, "2024-04-01", "2024-04-30"},
        {31, 2024, 5, 1, "2024-04-31", "2024-05-31", 30, "2024-05-01", "2024-05-31"},
        {31, 2023, 2, 27, "2023-01-31", "2023-02-31", 1, "2023-02-01", "2023-02-28"},
        {31, 2000, 2, 1, "2000-01-31", "2000-02-31", 28, "2000-02-01", "2000-02-29"},
        // A payday outside 1-31 counts as 1.
        {0, 2024, 6, 5, "2024-06-01", "2024-07-01", 26, "2024-06-02", "2024-07-01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "payday " << c.payday << " on " << c.year << "-"
                                          << c.month << "-" << c.day);
        const BillingPeriod period =
            BillingPeriod::forPayday_year_month_day(c.payday, c.year, c.month, c.day);
        EXPECT_EQ(period.from, c.from);
        EXPECT_EQ(period.to, c.to);
        EXPECT_EQ(
            BillingPeriod::remainingDaysForPayday_year_month_day(c.payday, c.year, c.month, c.day),
            c.remaining);
        EXPECT_TRUE(period.contains(c.firstDay));
        EXPECT_TRUE(period.contains(c.lastDay));
        EXPECT_TRUE(period.contains(std::string(c.lastDay) + " 23:59:59"));
        EXPECT_FALSE(period.contains(period.from));
        // The day after the last day belongs to the next period.
        const BillingPeriod next = BillingPeriod::forPayday_year_month_day(
            c.payday, std::stoi(std::string(c.lastDay).substr(0, 4)),
            std::stoi(std::string(c.lastDay).substr(5, 2)),
            std::stoi(std::string(c.lastDay).substr(8, 2)));
        EXPECT_EQ(next.to, period.to);
    }
}

TEST_F(NetworkMonitorTest, EachAlarmIsRaisedOncePerPeriodWithItsNotificationAndRow) {
    setLocal(2024, 3, 10, 9);
    auto monitor = NetworkMonitor::getInstance();
    monitor->setPayday(15);
    monitor->setQuota(1000);  // 1 024 000 KB
    monitor->setAlarm(true);
    EXPECT_TRUE(monitor->isUsageTimerRunning());

    struct Step {
        int64_t addKB;      // cellular traffic booked before the check
        const char* level;  // the level raised by this check, or nullptr
    };
    const Step steps[] = {
        {819199, nullptr},          // just below 80 %
        {1, "NETUSAGE_MONTH_80"},   // 819 200 KB
        {0, nullptr},               // 80 % already raised
        {102399, nullptr},          // just below 90 %
        {1, "NETUSAGE_MONTH_90"},   // 921 600 KB
        {102399, nullptr},          // just below 100 %
        {1, "NETUSAGE_MONTH_100"},  // 1 024 000 KB
        {500000, nullptr},          // all three raised in this period
    };
    size_t rows = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::Message() << "+" << step.addKB);
        bookCellular("2024-03-10", step.addKB);
        runFor(3600);  // the hourly check
        const auto history = alarmRows();
        if (step.level) {
            ASSERT_EQ(history.size(), ++rows);
            EXPECT_NE(history.back().find(step.level), std::string::npos) << history.back();
            EXPECT_NE(history.back().find("/1024000"), std::string::npos);
        } else {
            EXPECT_EQ(history.size(), rows);
        }
    }
    EXPECT_EQ(deliveredTexts(),
              (std::vector<std::string>{percentText(80), percentText(90), kOverQuota}));

    // The payday ends the period; the next day starts a new one with no level raised, and usage of
    // the old period does not count.
    setLocal(2024, 3, 16, 9);
    bookCellular("2024-03-16", 900000);
    runFor(3600);
    ASSERT_EQ(alarmRows().size(), 4u);
    EXPECT_NE(alarmRows().back().find("NETUSAGE_MONTH_80 900000/1024000"), std::string::npos);
}

TEST_F(NetworkMonitorTest, UsageFarOverTheQuotaRaisesOneLevelPerCheckLowestFirst) {
    setLocal(2024, 6, 3, 9);
    auto monitor = NetworkMonitor::getInstance();
    monitor->setQuota(100);  // 102 400 KB
    monitor->setAlarm(true);
    bookCellular("2024-06-03", 122880);  // 120 %
    monitor->checkNetworkUsage();
    runFor(2);
    const auto first = deliveredTexts();
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(alarmRows().size(), 1u);
    EXPECT_NE(alarmRows()[0].find("NETUSAGE_MONTH_80"), std::string::npos);
    runFor(2 * 3600);
    ASSERT_EQ(alarmRows().size(), 3u);
    EXPECT_NE(alarmRows()[2].find("NETUSAGE_MONTH_100"), std::string::npos);
    // Every notification says the quota is used up (120 %).
    const std::string over = kOverQuota;
    EXPECT_EQ(deliveredTexts(), (std::vector<std::string>{over, over, over}));
}

TEST_F(NetworkMonitorTest, SettingTheQuotaAgainClearsTheLocalBillingPeriodsAlarms) {
    // Payday 31: 1 April 01:00 in Taipei is still 31 March in UTC.
    setLocal(2024, 4, 1, 1);
    auto monitor = NetworkMonitor::getInstance();
    monitor->setPayday(31);
    EXPECT_EQ(monitor->getPayday(), 31);
    monitor->setQuota(10);
    monitor->setAlarm(true);
    bookCellular("2024-04-01", 9000);
    monitor->checkNetworkUsage();
    ASSERT_EQ(alarmRows().size(), 1u);
    EXPECT_EQ(alarmRows()[0].substr(0, 19), "2024-04-01 01:00:00");
    monitor->checkNetworkUsage();
    EXPECT_EQ(alarmRows().size(), 1u);  // 90 % not reached (9 216 KB)

    // Setting the same quota again lets the period's levels be raised again.
    monitor->setQuota(10);
    EXPECT_TRUE(alarmRows().empty());
    monitor->checkNetworkUsage();
    EXPECT_EQ(alarmRows().size(), 1u);
    // Lowering the quota keeps them; 0 stops the timer and the checks.
    monitor->setQuota(9);
    EXPECT_EQ(alarmRows().size(), 1u);
    monitor->setQuota(0);
    EXPECT_FALSE(monitor->isUsageTimerRunning());
    EXPECT_EQ(monitor->getQuota(), 0);
    monitor->setPayday(32);
    EXPECT_EQ(monitor->getPayday(), 1);

    // A plan set again, the smallest or a large one: the hourly check starts again and raises the
    // period's first level; the same plan set once more lets it be raised again.
    monitor->setPayday(31);
    for (int quota : {1, 2000}) {
        SCOPED_TRACE(quota);
        DBHelper::getInstance().exeSQL("DELETE FROM push_history");
        DBHelper::getInstance().exeSQL("DELETE FROM network_usage");
        bookCellular("2024-04-01", int64_t{quota} * 1024 * 85 / 100);
        monitor->setQuota(quota);
        runFor(3600);
        ASSERT_EQ(alarmRows().size(), 1u);
        monitor->setQuota(quota);
        EXPECT_TRUE(alarmRows().empty());
        monitor->setQuota(0);
    }
}

TEST_F(NetworkMonitorTest, StoredPlanValuesAreHeldToThePanelsBounds) {
    struct Case {
        const char* quota;
        const char* payday;
        int64_t quotaKB;
        int paydayRead;
    };
    const Case cases[] = {
        {"9007199254740991", "15", 1000000LL * 1024, 15},
        {"10000000000000", "99", 1000000LL * 1024, 1},
        {"1000001", "-3", 1000000LL * 1024, 1},
        {"-5", "31", 0, 31},
        {"1", "1", 1024, 1},  // the smallest plan is one
        {"0", "2", 0, 2},
        {"5", "0", 5 * 1024, 1},
        {"5", "32", 5 * 1024, 1},
    };
    setLocal(2024, 6, 3, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.quota) + ", payday " + c.payday);
        auto& db = DBHelper::getInstance();  // each launch opens the database anew
        db.exeSQL("UPDATE app_config SET value=? WHERE key='NETWORK_CELLULAR_MONTH_QUOTA'",
                  {std::string(c.quota)});
        db.exeSQL("UPDATE app_config SET value=? WHERE key='NETWORK_CELLULAR_MONTH_PAYDAY'",
                  {std::string(c.payday)});
        db.exeSQL("UPDATE app_config SET value=1 WHERE key='NETWORK_CELLULAR_MONTH_ALERT'");
        db.exeSQL("DELETE FROM push_history");
        bookCellular("2024-06-03", 900LL * 1024 * 1024);  // 900 GB
        // A launch runs the alarm check on the stored plan at once.
        env.relaunch();
        auto monitor = NetworkMonitor::getInstance();
        EXPECT_EQ(monitor->getQuota(), c.quotaKB);
        EXPECT_EQ(monitor->getPayday(), c.paydayRead);
        EXPECT_EQ(alarmRows().size(), c.quotaKB > 0 ? 1u : 0u);
        EXPECT_EQ(monitor->isUsageTimerRunning(), c.quotaKB > 0);
    }
}

TEST_F(NetworkMonitorTest, DailyUsageOfACalendarMonth) {
    setLocal(2024, 2, 20);
    EXPECT_EQ(NetworkMonitor::getDailyUsageWithMonth_Year(2, 2024), (os::Value{{"0", "1"}}));
    EXPECT_EQ(NetworkMonitor::getInstance()->getTodayUsage(), 0);
    bookCellular("2024-01-31", 70);
    bookCellular("2024-02-01", 300);
    bookCellular("2024-02-29", 45);
    bookCellular("2024-03-01", 900);
    EXPECT_EQ(NetworkMonitor::getDailyUsageWithMonth_Year(2, 2024),
              (os::Value{{"01", "300"}, {"29", "45"}, {"0", "300"}}));
}

}  // namespace
