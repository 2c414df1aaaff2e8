#include "settings/UserConfigPage.h"
#include "support/ComponentTesting.h"
#include "support/ControllerFixture.h"

// The page on its own, with a controller whose 1000 ms tick does not run: the moments between a
// transfer's start and its answer stay still long enough to look at.
namespace
{
    struct SettingsPageTransferTest : ControllerFixture
    {
        std::unique_ptr<UserConfigPage> page = std::make_unique<UserConfigPage> (*controller);
        std::unique_ptr<TestWindow> window;

        SettingsPageTransferTest()
        {
            page->setBounds (0, 0, 1180, 648);
            window = std::make_unique<TestWindow> (*page, 1180, 648);
        }

        ~SettingsPageTransferTest() override
        {
            window.reset();
            page.reset();
        }

        void waitIdle()
        {
            settle();
            EXPECT_TRUE (pumpUntil ([this] { return page == nullptr || ! page->isBusy(); }));
            settle();
        }
    };
}

TEST_F (SettingsPageTransferTest, AReadThatEndsAfterTheModelChangedIsNotTaken)
{
    connect (Model::veloria).setSettings ({ 1, 11000, 0, 3, 74, false });
    page->refreshFromDevice();
    waitIdle();
    ASSERT_TRUE (page->hasDeviceData());

    // The user leaves for an Ithrane while a read of the Veloria is on its way; its answer comes
    // only after the page has seen the change.
    units.front()->addFault ('w', Fault::dropped());
    page->readFromDevice();
    page->setModel ("ithrane");
    controller->leaveDefinition();
    addUnit (Model::ithrane).setSettings ({ 0, 10000, 3, 3, 74, false });
    controller->scanPorts();
    controller->setDefinition ("ithrane");   // the link is busy, so no unit is chosen yet
    settle();
    expire();
    waitIdle();

    EXPECT_FALSE (page->hasDeviceData());
    EXPECT_EQ (page->getStatusText(), "Connect an Ithrane via USB to read its settings");
    EXPECT_EQ (page->gatherParams().mode, 0);

    controller->autoSelectUnit();
    waitIdle();
    EXPECT_EQ (page->gatherParams().channel, 3);
    EXPECT_EQ (page->getStatusText(), "In sync with device");
}

TEST_F (SettingsPageTransferTest, ADeletedPageIgnoresTheAnswerToItsLastRequest)
{
    page->setModel ("ithrane");
    connect (Model::ithrane);
    page->readFromDevice();
    ASSERT_TRUE (page->isBusy());
    window.reset();
    page.reset();
    waitIdle();
}
