// The tray icon as a desktop's tray sees it: a StatusNotifierItem that
// registers with the watcher (a fake one on a private bus), whose
// properties, Activate, ContextMenu and exported menu the test uses as
// the tray would, on the real X display (Qt's tray needs xcb). Without a
// display the tests are skipped, and fail under CI=true.

#include "app/flows/tray_flow.h"
#include "app/platform/threads_at_exit.h"
#include "fake_status_notifier_watcher.h"
#include "private_bus.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QEvent>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <functional>
#include <memory>

using namespace liaison;
using namespace liaison::test;

namespace {

FakeStatusNotifierWatcher* g_watcher = nullptr;

const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");

bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// The test's questions go out on the watcher's connection and are waited
// for with the UI thread running, since the item answers there.
QDBusMessage ask(const QString& service, const QString& path, const QString& interface, const QString& method,
    const QVariantList& arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    QDBusPendingCall pending = g_watcher->bus().asyncCall(call, 5000);
    waitUntil([&] { return pending.isFinished(); }, 6000);
    return pending.reply();
}

QVariant itemProperty(const QString& service, const QString& name)
{
    const QDBusMessage reply = ask(service, kItemPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"), {kItemInterface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().at(0).value<QDBusVariant>().variant();
}

// IconPixmap, a(iiay): every size's bytes, one after the other.
QByteArray pixmapBytes(const QVariant& value)
{
    QByteArray all;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray data;
        argument.beginStructure();
        argument >> width >> height >> data;
        argument.endStructure();
        all += QByteArray::number(width) + 'x' + QByteArray::number(height) + data;
    }
    argument.endArray();
    return all;
}

// ToolTip, (sa(iiay)ss): its title.
QString toolTipTitle(const QVariant& value)
{
    const QDBusArgument argument = value.value<QDBusArgument>();
    QString iconName;
    QString title;
    QString text;
    argument.beginStructure();
    argument >> iconName;
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray data;
        argument.beginStructure();
        argument >> width >> height >> data;
        argument.endStructure();
    }
    argument.endArray();
    argument >> title >> text;
    argument.endStructure();
    return title;
}

struct MenuEntry {
    int id;
    QString label;
};

// The exported menu (com.canonical.dbusmenu GetLayout), flattened.
void readMenu(const QDBusArgument& argument, std::vector<MenuEntry>& entries)
{
    int id = 0;
    QVariantMap properties;
    argument.beginStructure();
    argument >> id >> properties;
    if (properties.contains(QStringLiteral("label")))
        entries.push_back({id, properties.value(QStringLiteral("label")).toString().remove(QLatin1Char('&'))});
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        readMenu(child.variant().value<QDBusArgument>(), entries);
    }
    argument.endArray();
    argument.endStructure();
}

class CloseCounter : public QObject {
public:
    int closes = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            ++closes;
        return false;
    }
};

class TrayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!g_watcher) {
            if (qEnvironmentVariable("CI") == QStringLiteral("true"))
                FAIL() << "no X display for the tray test under CI";
            GTEST_SKIP() << "no X display";
        }
        window = std::make_unique<QWidget>();
        window->resize(300, 200);
        window->installEventFilter(&closes);
        window->show();
        ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }));
    }

    std::unique_ptr<QWidget> window;
    CloseCounter closes;
};

TEST_F(TrayTest, AnItemTheTrayCanShowClickAndMark)
{
    TrayFlow tray(*window);
    EXPECT_FALSE(tray.available());
    tray.start();
    ASSERT_TRUE(tray.available());
    ASSERT_TRUE(waitUntil([] { return !g_watcher->items().isEmpty(); })) << "no item registered with the watcher";
    const QString item = g_watcher->items().last();

    const QByteArray plain = pixmapBytes(itemProperty(item, QStringLiteral("IconPixmap")));
    EXPECT_FALSE(plain.isEmpty());
    EXPECT_EQ(toolTipTitle(itemProperty(item, QStringLiteral("ToolTip"))), QStringLiteral("Liaison 客服助手"));

    // A click (Activate) hides the window, the next shows it.
    ask(item, kItemPath, kItemInterface, QStringLiteral("Activate"), {0, 0});
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    // A customer message while hidden marks the icon; showing clears it.
    tray.noteCustomerMessage();
    EXPECT_TRUE(tray.unread());
    ASSERT_TRUE(waitUntil([&] { return pixmapBytes(itemProperty(item, QStringLiteral("IconPixmap"))) != plain; }));
    EXPECT_TRUE(toolTipTitle(itemProperty(item, QStringLiteral("ToolTip"))).contains(QStringLiteral("新的客户消息")));
    ask(item, kItemPath, kItemInterface, QStringLiteral("Activate"), {0, 0});
    ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }));
    EXPECT_FALSE(tray.unread());
    ASSERT_TRUE(waitUntil([&] { return pixmapBytes(itemProperty(item, QStringLiteral("IconPixmap"))) == plain; }));
    // A message while the window is in view is seen: no mark.
    tray.noteCustomerMessage();
    EXPECT_FALSE(tray.unread());

    // The context menu request does not toggle; the menu is the tray's.
    ask(item, kItemPath, kItemInterface, QStringLiteral("ContextMenu"), {0, 0});
    QTest::qWait(100);
    EXPECT_TRUE(window->isVisible());
    const QString menuPath = itemProperty(item, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    ASSERT_FALSE(menuPath.isEmpty());
    const QDBusMessage layout = ask(
        item, menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"), {0, -1, QStringList()});
    ASSERT_EQ(layout.type(), QDBusMessage::ReplyMessage) << layout.errorMessage().toStdString();
    std::vector<MenuEntry> entries;
    readMenu(layout.arguments().at(1).value<QDBusArgument>(), entries);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].label, QStringLiteral("显示/隐藏"));
    EXPECT_EQ(entries[1].label, QStringLiteral("退出"));

    const auto click = [&](int id) {
        ask(item, menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"),
            {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    };
    click(entries[0].id);
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    click(entries[0].id);
    ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }));
    click(entries[1].id);
    ASSERT_TRUE(waitUntil([&] { return closes.closes == 1; }));
}

} // namespace

int main(int argc, char** argv)
{
    letThreadsEndBeforeExit();
    ::testing::InitGoogleTest(&argc, argv);
    PrivateBus bus;
    if (!bus.start())
        return 1;
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY");
    qputenv("QT_QPA_PLATFORM", display ? "xcb" : "offscreen");
    int result = 0;
    {
        QApplication app(argc, argv);
        // Before the first tray icon: Qt decides once whether the desktop's
        // tray speaks D-Bus.
        std::unique_ptr<FakeStatusNotifierWatcher> watcher;
        if (display) {
            watcher = std::make_unique<FakeStatusNotifierWatcher>();
            g_watcher = watcher.get();
        }
        result = RUN_ALL_TESTS();
        g_watcher = nullptr;
    }
    return result;
}
