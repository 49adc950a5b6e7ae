// F2 through the desktop's portal, with the program in process and a fake
// portal on the private bus: what the program asks for, presses that
// toggle the window, and the account page's line when the portal cannot
// give F2.

#include "app/controls/label.h"
#include "app/platform/global_shortcut_portal.h"
#include "app/window/desktop_notice_row.h"
#include "fake_portal.h"
#include "program_fixture.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <memory>
#include <optional>

using namespace liaison;
using namespace liaison::test;

namespace {

const DesktopSession kGnomeWayland = session(true, true, "GNOME");

class PortalTest : public ProgramTest {
protected:
    Program& startOn(const DesktopSession& session)
    {
        ProgramHooks h = hooks();
        h.hotKey = true;
        h.session = session;
        program = std::make_unique<Program>(h);
        EXPECT_TRUE(program->start());
        return *program;
    }

    DesktopNoticeRow& noticeRow() { return *controls().desktopNoticeRow; }
    QPushButton* addButton() { return noticeRow().findChild<QPushButton*>(QStringLiteral("addShortcutButton")); }

    void TearDown() override
    {
        program.reset();
        portal.reset();
        GlobalShortcutPortal::setTimeouts({});
    }

    std::unique_ptr<FakePortal> portal;
};

TEST_F(PortalTest, BindsF2AndEachActivationTogglesTheWindow)
{
    portal = std::make_unique<FakePortal>(FakePortal::Mode::Binds);
    startOn(kGnomeWayland);
    ASSERT_TRUE(waitUntil([&] { return portal->bindAnswered; }));

    // Offered with the session too, where Plasma 5.27 takes it; this
    // portal binds it when asked.
    ASSERT_EQ(portal->offered.size(), 1u);
    EXPECT_EQ(portal->offered[0].id, QStringLiteral("toggle"));
    ASSERT_EQ(portal->bound.size(), 1u);
    EXPECT_EQ(portal->bound[0].id, QStringLiteral("toggle"));
    EXPECT_EQ(portal->bound[0].properties.value(QStringLiteral("preferred_trigger")).toString(), QStringLiteral("F2"));
    EXPECT_FALSE(portal->bound[0].properties.value(QStringLiteral("description")).toString().isEmpty());
    EXPECT_TRUE(portal->sessionHandle.startsWith(QStringLiteral("/org/freedesktop/portal/desktop/session/")));

    QSignalSpy presses(controls().enterSendLabel, &Label::toggleKeyPressed);
    ASSERT_TRUE(window().isVisible());
    // Another session's shortcut and another id of ours are not F2.
    portal->activate(QStringLiteral("/org/freedesktop/portal/desktop/session/1_99/other"), QStringLiteral("toggle"));
    portal->activate(portal->sessionHandle, QStringLiteral("something-else"));
    portal->activate(portal->sessionHandle, QStringLiteral("toggle"));
    ASSERT_TRUE(waitUntil([&] { return !window().isVisible(); }));
    QTest::qWait(100);
    EXPECT_EQ(presses.count(), 1);

    portal->activate(portal->sessionHandle, QStringLiteral("toggle"));
    ASSERT_TRUE(waitUntil([&] { return window().isVisible(); }));
    // The desktop gives F2: nothing to say.
    EXPECT_TRUE(noticeRow().notice().isEmpty());
}

// Plasma 5.27 binds what CreateSession carries; its BindShortcuts would
// open System Settings at every start, so it is never asked.
TEST_F(PortalTest, TakesF2FromASessionThatBindsItAndLeavesTheSettingsClosed)
{
    portal = std::make_unique<FakePortal>(FakePortal::Mode::Plasma527);
    startOn(session(true, true, "KDE"));
    ASSERT_TRUE(waitUntil([&] { return !portal->bound.empty(); }));
    QTest::qWait(200);
    ASSERT_TRUE(window().isVisible());
    portal->activate(portal->sessionHandle, QStringLiteral("toggle"));
    ASSERT_TRUE(waitUntil([&] { return !window().isVisible(); }));
    EXPECT_EQ(std::count(portal->methods.begin(), portal->methods.end(), QStringLiteral("BindShortcuts")), 0);
    EXPECT_EQ(portal->settingsOpened, 0);
    EXPECT_TRUE(noticeRow().notice().isEmpty());
}

// Plasma 6.3 binds only on BindShortcuts, which also opens System
// Settings; it keeps the binding under the session's token. So the first
// start ever asks (the settings open once) and every later start finds F2
// listed and does not ask again.
TEST_F(PortalTest, BindsOnPlasma63OnTheClickAndFindsF2KeptAtTheNextStart)
{
    const auto binds
        = [&] { return std::count(portal->methods.begin(), portal->methods.end(), QStringLiteral("BindShortcuts")); };
    portal = std::make_unique<FakePortal>(FakePortal::Mode::Plasma63);
    startOn(session(true, true, "KDE"));
    // Binding opens System Settings: not before the operator clicks.
    ASSERT_TRUE(waitUntil([&] { return noticeRow().offersButton(); }));
    EXPECT_EQ(binds(), 0);
    EXPECT_EQ(portal->settingsOpened, 0);
    EXPECT_NE(noticeRow().notice().indexOf(QStringLiteral("点击")), -1);
    noticeRow().findChild<QPushButton*>(QStringLiteral("addShortcutButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return portal->bindAnswered; }));
    ASSERT_TRUE(waitUntil([&] { return noticeRow().notice().isEmpty(); }));
    ASSERT_TRUE(window().isVisible());
    portal->activate(portal->sessionHandle, QStringLiteral("toggle"));
    ASSERT_TRUE(waitUntil([&] { return !window().isVisible(); }));
    EXPECT_EQ(binds(), 1);
    EXPECT_EQ(portal->settingsOpened, 1);

    // The next start, on the same desktop.
    program.reset();
    portal->methods.clear();
    startOn(session(true, true, "KDE"));
    ASSERT_TRUE(waitUntil([&] {
        return std::count(portal->methods.begin(), portal->methods.end(), QStringLiteral("ListShortcuts")) > 0;
    }));
    ASSERT_TRUE(window().isVisible());
    portal->activate(portal->sessionHandle, QStringLiteral("toggle"));
    ASSERT_TRUE(waitUntil([&] { return !window().isVisible(); }));
    EXPECT_EQ(binds(), 0);
    EXPECT_EQ(portal->settingsOpened, 1);
    EXPECT_TRUE(noticeRow().notice().isEmpty());
}

TEST_F(PortalTest, StartsWithoutWaitingForAPortalThatNeverAnswers)
{
    portal = std::make_unique<FakePortal>(FakePortal::Mode::Silent);
    startOn(kGnomeWayland);
    EXPECT_TRUE(window().isVisible());
    ASSERT_TRUE(waitUntil([&] { return !portal->methods.empty(); }));
    // The window goes on while the question is open.
    QTest::qWait(200);
    EXPECT_TRUE(window().isVisible());
    EXPECT_TRUE(noticeRow().notice().isEmpty());
}

// GNOME's BindShortcuts returns at once and answers when the user closes
// its dialog: the user's time is not the portal's time to answer. The
// timeouts are shortened; the user takes four times the answer's.
struct DialogCase {
    const char* name;
    std::optional<bool> approves; // none: the user never closes the dialog
};

void PrintTo(const DialogCase& row, std::ostream* out)
{
    *out << row.name;
}

class PortalDialogTest : public PortalTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(PortalDialogTest, WaitsForTheUsersChoice)
{
    const DialogCase& row = GetParam();
    constexpr int kAnswerMs = 300;
    GlobalShortcutPortal::setTimeouts({kAnswerMs, 3000});
    portal = std::make_unique<FakePortal>(FakePortal::Mode::AsksTheUser);
    startOn(kGnomeWayland);
    ASSERT_TRUE(waitUntil([&] { return portal->dialogOpen.load(); }));
    QTest::qWait(4 * kAnswerMs);
    // Still asking: nothing said yet.
    EXPECT_TRUE(noticeRow().notice().isEmpty()) << noticeRow().notice().toStdString();

    if (!row.approves) {
        // The user's time runs out too, then F2 counts as not bound.
        ASSERT_TRUE(waitUntil([&] { return !noticeRow().notice().isEmpty(); }));
        EXPECT_TRUE(noticeRow().notice().contains(QStringLiteral("系统快捷键")));
        EXPECT_TRUE(noticeRow().offersButton());
        return;
    }
    portal->closeDialog(*row.approves);
    if (!*row.approves) {
        ASSERT_TRUE(waitUntil([&] { return !noticeRow().notice().isEmpty(); }));
        EXPECT_TRUE(noticeRow().notice().contains(QStringLiteral("系统快捷键")));
        return;
    }
    ASSERT_TRUE(window().isVisible());
    portal->activate(portal->sessionHandle, QStringLiteral("toggle"));
    ASSERT_TRUE(waitUntil([&] { return !window().isVisible(); }));
    EXPECT_TRUE(noticeRow().notice().isEmpty()) << noticeRow().notice().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Portal, PortalDialogTest,
    ::testing::Values(
        DialogCase{"Approves", true}, DialogCase{"ClosesTheDialog", false}, DialogCase{"NeverCloses", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the portal cannot give F2, the account page says how to get it.
struct FallbackCase {
    const char* name;
    std::optional<FakePortal::Mode> portal; // none: no portal on the bus
    const char* desktop;
    const char* expectedText; // a part of the line
    bool button;
    int timeoutMs = 10000;
};

void PrintTo(const FallbackCase& row, std::ostream* out)
{
    *out << row.name;
}

class PortalFallbackTest : public PortalTest, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(PortalFallbackTest, SaysHowToHaveF2)
{
    const FallbackCase& row = GetParam();
    if (row.portal)
        portal = std::make_unique<FakePortal>(*row.portal);
    startOn(session(true, true, row.desktop));
    ASSERT_TRUE(waitUntil([&] { return !noticeRow().notice().isEmpty(); }, row.timeoutMs));
    EXPECT_TRUE(noticeRow().notice().contains(QString::fromUtf8(row.expectedText)))
        << noticeRow().notice().toStdString();
    EXPECT_EQ(noticeRow().offersButton(), row.button);
    // The line is on the account page, where the program starts.
    EXPECT_TRUE(noticeRow().isVisible());
    EXPECT_EQ(addButton()->isVisible(), row.button);
    // Counted as bound only with keys; the desktop's settings never opened.
    if (portal) {
        EXPECT_TRUE(portal->bound.empty());
        EXPECT_EQ(portal->settingsOpened, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Portal, PortalFallbackTest,
    ::testing::Values(FallbackCase{"NoPortalOnGnome", std::nullopt, "GNOME", "系统快捷键", true},
        FallbackCase{"PortalWithoutShortcutsOnKde", FakePortal::Mode::NoInterface, "KDE", "liaison --toggle", false},
        FallbackCase{"ShortcutDeclinedOnUbuntuGnome", FakePortal::Mode::Declines, "ubuntu:GNOME", "系统快捷键", true},
        FallbackCase{"F2TakenOnPlasma527", FakePortal::Mode::Plasma527KeyTaken, "KDE", "系统设置 → 快捷键", false},
        // The portal's 10 s for an answer, and then the same line.
        FallbackCase{"PortalNeverAnswersOnKde", FakePortal::Mode::Silent, "KDE", "liaison --toggle", false, 15000}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
