/*
 * Checks the two tables behind an MCI open: device types that name a driver, and options kept per
 * driver. Most tests change the tables, open a device through mciSendString and read what the
 * recording driver received.
 */
#include <gtest/gtest.h>

#include "mci_fixture.h"

namespace {

using mcitest::MciTest;

TEST_F(MciTest, RegistryNamesIgnoreCase) {
    win16::mci::clearRegistry();
    win16::mci::setDeviceType("VorQM5", "FAKE");
    EXPECT_EQ(send("open VORQM5 alias q"), 0u);
    ASSERT_EQ(log.opens.size(), 1u);
    // The driver gets the type in lower case, however the registry or the command spelled it.
    EXPECT_EQ(log.opens[0].deviceType, "vorqm5");
}

TEST_F(MciTest, AnOpenCarriesItsDriversOptionsOnly) {
    win16::mci::setDriverOption("Fake", "Save", "C:\\Frames\\A.bmp");
    win16::mci::setDriverOption("fake", "where", "0 0 768 576");
    win16::mci::setDriverOption("other", "save", "elsewhere.bmp");
    ASSERT_EQ(send("open vorqm5 alias q"), 0u);
    ASSERT_EQ(log.opens.size(), 1u);
    // Driver names and option keys are folded to lower case, while values keep their case.
    std::map<std::string, std::string> expected{{"save", "C:\\Frames\\A.bmp"}, {"where", "0 0 768 576"}};
    EXPECT_EQ(log.opens[0].options, expected);
    EXPECT_EQ(win16::mci::driverOptions("FAKE"), expected) << "asked for outside an open";
    EXPECT_TRUE(win16::mci::driverOptions("nobody").empty());
}

TEST_F(MciTest, ClearingTheRegistryKeepsTheDrivers) {
    win16::mci::setDriverOption("fake", "save", "a.bmp");
    win16::mci::clearRegistry();
    // Clearing drops the type, so the open fails until setDeviceType names the driver again. The
    // driver itself needs no new registration.
    EXPECT_EQ(send("open vorqm5 alias q"), DWORD(MCIERR_INVALID_DEVICE_NAME));
    win16::mci::setDeviceType("vorqm5", "fake");
    EXPECT_EQ(send("open vorqm5 alias q"), 0u);
    ASSERT_EQ(log.opens.size(), 1u);
    EXPECT_TRUE(log.opens[0].options.empty());
}

TEST_F(MciTest, RemovedTypesAndDriversAnswerTheirOwnErrors) {
    win16::mci::removeDeviceType("OVERLAY");
    EXPECT_EQ(send("open overlay"), DWORD(MCIERR_INVALID_DEVICE_NAME));
    win16::mci::unregisterDriver("Fake");
    // The type still stands but its driver is gone, which is a different error from an unknown
    // type.
    EXPECT_EQ(send("open vorqm5 alias q"), DWORD(MCIERR_CANNOT_LOAD_DRIVER));
    EXPECT_TRUE(log.opens.empty());
}

}  // namespace
