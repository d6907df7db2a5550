/*
 * Checks that hw::sysctlbyname and hw::sysctl answer from the loaded profile with fixed value
 * sizes, return codes and errno. Two tables run through parameterized tests, one by name and one
 * by class and selector, and the remaining tests cover short buffers, clamping, refused calls and
 * overrides. The length argument carries the buffer's capacity in and the value's size out, so it
 * is set again before a buffer of another size is passed. Where errno is checked it is cleared
 * first, so an earlier failure cannot satisfy the check.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "DeviceFixture.h"
#include "hw/Device.h"
#include "hw/SystemInfo.h"

namespace {

// GoogleTest builds a new fixture object for each test, so loading the device in the constructor
// gives every test the iphone-8 values to start from.
class Sysctl : public kvtest::DeviceTest {
  protected:
    Sysctl() { loadDevice("iphone-8"); }

    // Reads a text of up to 100 bytes including its NUL. Any failure, whether an unknown name or a
    // longer text, comes back as nullopt.
    static std::optional<std::string> text(const char* name) {
        char buffer[100] = {};
        size_t length = sizeof buffer;
        if (hw::sysctlbyname(name, buffer, &length, nullptr, 0) != 0) return std::nullopt;
        return std::string(buffer);
    }
    // Works for four-byte values only: an eight-byte one such as hw.memsize fails for want of room
    // and gives nullopt, just like an unknown name.
    static std::optional<int32_t> int32(const char* name) {
        int32_t value = 0;
        size_t length = sizeof value;
        if (hw::sysctlbyname(name, &value, &length, nullptr, 0) != 0) return std::nullopt;
        return value;
    }
};

// A size of 0 selects the text comparison and number is then ignored; otherwise size is the exact
// byte count, 4 or 8, and text stays null.
struct ByNameCase {
    const char* name;
    size_t size;  // 0 for text
    int64_t number;
    const char* text;
};

void PrintTo(const ByNameCase& c, std::ostream* os) {
    *os << c.name;
}

class SysctlByName : public Sysctl, public ::testing::WithParamInterface<ByNameCase> {};

TEST_P(SysctlByName, ReadsTheProfileWithThePlatformSizes) {
    const ByNameCase& c = GetParam();
    size_t needed = 0;
    // A null buffer asks only for the size, which must agree with what the real read below
    // reports.
    ASSERT_EQ(hw::sysctlbyname(c.name, nullptr, &needed, nullptr, 0), 0) << c.name;
    if (c.size == 0) {
        EXPECT_EQ(needed, std::strlen(c.text) + 1) << "texts count their NUL";
        EXPECT_EQ(text(c.name), c.text);
        return;
    }
    EXPECT_EQ(needed, c.size) << c.name;
    // Eight bytes are offered whatever the value's size, so the length that comes back shows how
    // many the call really used.
    int64_t value = 0;
    size_t length = sizeof value;
    ASSERT_EQ(hw::sysctlbyname(c.name, &value, &length, nullptr, 0), 0);
    EXPECT_EQ(length, c.size);
    if (c.size == 4) {
        int32_t narrow;
        // A four-byte result sits in the first four bytes of value. Copying those out gives the
        // right number on either byte order, which comparing the whole of value would not.
        std::memcpy(&narrow, &value, 4);
        EXPECT_EQ(narrow, c.number) << c.name;
    } else {
        EXPECT_EQ(value, c.number) << c.name;
    }
}

// hw.memsize and hw.physmem give the same figure in 8 and 4 bytes; 2071019520 is below 2147483647,
// so the narrow one can hold it.
INSTANTIATE_TEST_SUITE_P(Names, SysctlByName,
                         ::testing::Values(ByNameCase{"hw.machine", 0, 0, "iPhone10,1"},
                                           ByNameCase{"hw.model", 0, 0, "KV201AP"},
                                           ByNameCase{"kern.osrelease", 0, 0, "22.6.0"},
                                           ByNameCase{"kern.osversion", 0, 0, "20H343"},
                                           ByNameCase{"kern.ostype", 0, 0, "Simkern"},
                                           ByNameCase{"hw.cputype", 4, 16777228, nullptr},
                                           ByNameCase{"hw.cpusubtype", 4, 0, nullptr},
                                           ByNameCase{"hw.cpu64bit_capable", 4, 1, nullptr},
                                           ByNameCase{"hw.ncpu", 4, 6, nullptr},
                                           ByNameCase{"hw.physicalcpu", 4, 6, nullptr},
                                           ByNameCase{"hw.memsize", 8, 2071019520, nullptr},
                                           ByNameCase{"hw.physmem", 4, 2071019520, nullptr},
                                           ByNameCase{"hw.pagesize", 8, 16384, nullptr},
                                           ByNameCase{"hw.cachelinesize", 8, 64, nullptr},
                                           ByNameCase{"hw.l2cachesize", 8, 8388608, nullptr}));

TEST_F(Sysctl, FourByteReadOfASixtyFourBitValueFails) {
    int32_t narrow = -1;
    size_t length = sizeof narrow;
    errno = 0;
    EXPECT_EQ(hw::sysctlbyname("hw.memsize", &narrow, &length, nullptr, 0), -1);
    EXPECT_EQ(errno, ENOMEM);
    EXPECT_EQ(length, 8u) << "reports the size it needed";
    int mib[2] = {hw::kCtlHw, hw::kHwMemSize};
    // The failed call left 8 in length. Passing that on would claim eight bytes of room for a
    // four-byte variable.
    length = sizeof narrow;
    // The memory size stays eight bytes wide through the selector form as well, so a four-byte
    // read has to fail here too.
    EXPECT_EQ(hw::sysctl(mib, 2, &narrow, &length, nullptr, 0), -1);
    int64_t wide = 0;
    length = sizeof wide;
    ASSERT_EQ(hw::sysctl(mib, 2, &wide, &length, nullptr, 0), 0);
    EXPECT_EQ(wide, 2071019520);
}

// One two-level lookup. A non-null text selects the text read, otherwise number is expected;
// exists false means that the call must fail.
struct MibCase {
    int cls;
    int selector;
    int64_t number;    // for numbers read into 4 bytes
    const char* text;  // for texts read into 100 bytes
    bool exists;
};

void PrintTo(const MibCase& c, std::ostream* os) {
    *os << "{" << c.cls << ", " << c.selector << "}";
}

class SysctlBySelector : public Sysctl, public ::testing::WithParamInterface<MibCase> {};

TEST_P(SysctlBySelector, ReadsTheOlderFixedSizeForms) {
    const MibCase& c = GetParam();
    int mib[2] = {c.cls, c.selector};
    if (c.text) {
        char buffer[100];
        // Filled with a non-zero byte so that the string comparison succeeds only if the call
        // writes the terminating NUL itself.
        std::memset(buffer, 'x', sizeof buffer);
        size_t length = sizeof buffer;
        ASSERT_EQ(hw::sysctl(mib, 2, buffer, &length, nullptr, 0), c.exists ? 0 : -1);
        if (c.exists) {
            EXPECT_STREQ(buffer, c.text);
            EXPECT_EQ(length, std::strlen(c.text) + 1);
        }
        return;
    }
    uint32_t value = 0;
    size_t length = sizeof value;
    errno = 0;
    int result = hw::sysctl(mib, 2, &value, &length, nullptr, 0);
    if (!c.exists) {
        EXPECT_EQ(result, -1);
        EXPECT_EQ(errno, ENOENT);
        return;
    }
    ASSERT_EQ(result, 0);
    EXPECT_EQ(value, static_cast<uint32_t>(c.number));
}

// Page size, cache line and L2 size are read into 4 bytes here, though the same figures take 8
// bytes by name. The missing L3 cache, the unknown selector 99 and the unknown class 42 all have
// to end in ENOENT.
INSTANTIATE_TEST_SUITE_P(
    Selectors, SysctlBySelector,
    ::testing::Values(MibCase{hw::kCtlHw, hw::kHwMachine, 0, "iPhone10,1", true},
                      MibCase{hw::kCtlHw, hw::kHwModel, 0, "KV201AP", true},
                      MibCase{hw::kCtlHw, hw::kHwNcpu, 6, nullptr, true},
                      MibCase{hw::kCtlHw, hw::kHwPhysMem, 2071019520, nullptr, true},
                      MibCase{hw::kCtlHw, hw::kHwPageSize, 16384, nullptr, true},
                      MibCase{hw::kCtlHw, hw::kHwCacheLine, 64, nullptr, true},
                      MibCase{hw::kCtlHw, hw::kHwL1ICacheSize, 65536, nullptr, true},
                      MibCase{hw::kCtlHw, hw::kHwL1DCacheSize, 65536, nullptr, true},
                      MibCase{hw::kCtlHw, hw::kHwL2CacheSize, 8388608, nullptr, true},
                      MibCase{hw::kCtlHw, hw::kHwL3CacheSize, 0, nullptr, false},
                      MibCase{hw::kCtlKern, hw::kKernOsType, 0, "Simkern", true},
                      MibCase{hw::kCtlKern, hw::kKernOsRelease, 0, "22.6.0", true},
                      MibCase{hw::kCtlKern, hw::kKernOsRevision, 199506, nullptr, true},
                      MibCase{hw::kCtlKern, hw::kKernHostname, 0, "iPhone-8", true},
                      MibCase{hw::kCtlKern, hw::kKernOsVersion, 0, "20H343", true},
                      MibCase{hw::kCtlHw, 99, 0, nullptr, false},
                      MibCase{42, 1, 0, nullptr, false}));

TEST_F(Sysctl, PhysicalMemoryAboveTwoGigabytesIsClampedInTheOlderForm) {
    // 6 GiB is 6442450944. Cutting it to 32 bits would give 2147483648, one more than the clamped
    // 2147483647 expected below, so the check tells the two apart. The ULL suffix keeps the shift
    // from overflowing an int.
    device().system().setPhysicalMemory(6ULL << 30);
    int mib[2] = {hw::kCtlHw, hw::kHwPhysMem};
    uint32_t value = 0;
    size_t length = sizeof value;
    ASSERT_EQ(hw::sysctl(mib, 2, &value, &length, nullptr, 0), 0);
    EXPECT_EQ(value, 2147483647u);
    int64_t wide = 0;
    length = sizeof wide;
    ASSERT_EQ(hw::sysctlbyname("hw.memsize", &wide, &length, nullptr, 0), 0);
    EXPECT_EQ(wide, int64_t{6} << 30);
}

TEST_F(Sysctl, TextIntoASmallBufferFailsWithWhatFits) {
    char buffer[4] = {};
    size_t length = sizeof buffer;
    errno = 0;
    EXPECT_EQ(hw::sysctlbyname("hw.machine", buffer, &length, nullptr, 0), -1);
    EXPECT_EQ(errno, ENOMEM);
    // The four bytes that fit are filled with text and no NUL, so the string is built with an
    // explicit length. The reported length is the full need: 10 characters plus the NUL, 11.
    EXPECT_EQ(std::string(buffer, 4), "iPho");
    EXPECT_EQ(length, std::strlen("iPhone10,1") + 1);
}

TEST_F(Sysctl, UnknownNamesWritesAndBadArgumentsFail) {
    int32_t value = 0;
    size_t length = sizeof value;
    errno = 0;
    EXPECT_EQ(hw::sysctlbyname("machdep.cpu.family", &value, &length, nullptr, 0), -1);
    EXPECT_EQ(errno, ENOENT);
    int32_t newValue = 1;
    errno = 0;
    // hw.ncpu can be read, so the refusal comes from passing a new value, even though no old value
    // is asked for.
    EXPECT_EQ(hw::sysctlbyname("hw.ncpu", nullptr, nullptr, &newValue, sizeof newValue), -1);
    EXPECT_EQ(errno, EPERM);
    errno = 0;
    EXPECT_EQ(hw::sysctlbyname(nullptr, &value, &length, nullptr, 0), -1);
    EXPECT_EQ(errno, EINVAL);
    // A class without a selector names no value, so a one-element path must fail.
    int mib[1] = {hw::kCtlHw};
    EXPECT_EQ(hw::sysctl(mib, 1, &value, &length, nullptr, 0), -1);
}

TEST_F(Sysctl, TestsCanChangeAnyValue) {
    // This name is unknown in the test above; setting a value makes it exist, while removing
    // hw.cputype makes that one fail like any unknown name.
    device().system().setControlValue("machdep.cpu.family", 6);
    device().system().setControlText("hw.model", "N00AP");
    device().system().removeControlValue("hw.cputype");
    EXPECT_EQ(int32("machdep.cpu.family"), 6);
    EXPECT_EQ(text("hw.model"), "N00AP");
    EXPECT_FALSE(int32("hw.cputype").has_value());
    // The model was overridden by name, and the selector form must show the same override.
    int mib[2] = {hw::kCtlHw, hw::kHwModel};
    char buffer[100];
    size_t length = sizeof buffer;
    ASSERT_EQ(hw::sysctl(mib, 2, buffer, &length, nullptr, 0), 0);
    EXPECT_STREQ(buffer, "N00AP");
    // A new profile starts from its own values again.
    loadDevice("iphone-15-pro");
    // Both the removed value and the replaced text are back, so overrides last only until the next
    // profile is loaded.
    EXPECT_EQ(int32("hw.cputype"), 16777228);
    EXPECT_EQ(text("hw.model"), "KV161AP");
}

}  // namespace
