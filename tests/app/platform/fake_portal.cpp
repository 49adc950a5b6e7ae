#include "fake_portal.h"

#include "app/platform/global_shortcut_portal.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QProcessEnvironment>

namespace liaison::test {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kConnectionName = QStringLiteral("fake-portal");

QVariantMap mapOf(const QVariant& value)
{
    return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
}

// ":1.42" -> "1_42", as the portal names request and session objects.
QString senderPart(const QString& sender)
{
    QString part = sender.mid(1);
    part.replace(QLatin1Char('.'), QLatin1Char('_'));
    return part;
}

} // namespace

FakePortal::FakePortal(Mode mode)
    : m_mode(mode)
    , m_bus(QDBusConnection::connectToBus(
          QProcessEnvironment::systemEnvironment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")), kConnectionName))
{
    m_bus.registerVirtualObject(kPath, this, QDBusConnection::SubPath);
    m_bus.registerService(kService);
}

FakePortal::~FakePortal()
{
    m_bus.unregisterService(kService);
    m_bus.unregisterObject(kPath, QDBusConnection::UnregisterTree);
    QDBusConnection::disconnectFromBus(kConnectionName);
}

QString FakePortal::introspect(const QString&) const
{
    return {};
}

bool FakePortal::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    const QString member = message.member();
    methods.push_back(member);
    if (m_mode == Mode::Silent) {
        message.setDelayedReply(true); // and never reply
        return true;
    }
    const QVariantList arguments = message.arguments();
    if (member == QStringLiteral("Get")) {
        if (m_mode == Mode::NoInterface || arguments.value(0).toString() != kInterface)
            connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"), QStringLiteral("No such interface")));
        else
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
        return true;
    }
    if (member == QStringLiteral("CreateSession")) {
        const QVariantMap options = mapOf(arguments.value(0));
        const QString request = kPath + QStringLiteral("/request/") + senderPart(message.service()) + QLatin1Char('/')
            + options.value(QStringLiteral("handle_token")).toString();
        sessionHandle = kPath + QStringLiteral("/session/") + senderPart(message.service()) + QLatin1Char('/')
            + options.value(QStringLiteral("session_handle_token")).toString();
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        // The real portal sends the session's handle as a string.
        respond(request, 0, {{QStringLiteral("session_handle"), sessionHandle}});
        return true;
    }
    if (member == QStringLiteral("BindShortcuts")) {
        const QString session = arguments.value(0).value<QDBusObjectPath>().path();
        const QDBusArgument shortcuts = arguments.value(1).value<QDBusArgument>();
        shortcuts.beginArray();
        while (!shortcuts.atEnd()) {
            BoundShortcut shortcut;
            shortcuts.beginStructure();
            shortcuts >> shortcut.id >> shortcut.properties;
            shortcuts.endStructure();
            bound.push_back(shortcut);
        }
        shortcuts.endArray();
        const QVariantMap options = mapOf(arguments.value(3));
        const QString request = kPath + QStringLiteral("/request/") + senderPart(message.service()) + QLatin1Char('/')
            + options.value(QStringLiteral("handle_token")).toString();
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        if (m_mode == Mode::Declines || session != sessionHandle) {
            respond(request, 1, {});
        } else {
            PortalShortcutList answer;
            for (const BoundShortcut& shortcut : bound)
                answer.append({shortcut.id, {{QStringLiteral("trigger_description"), QStringLiteral("F2")}}});
            respond(request, 0, {{QStringLiteral("shortcuts"), QVariant::fromValue(answer)}});
        }
        bindAnswered = true;
        return true;
    }
    // Register, Close and anything else: unknown here, as on an older portal.
    connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member));
    return true;
}

void FakePortal::respond(const QString& request, uint code, const QVariantMap& results)
{
    QDBusMessage response = QDBusMessage::createSignal(
        request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    response << code << results;
    m_bus.send(response);
}

void FakePortal::activate(const QString& session, const QString& id)
{
    QDBusMessage activated = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("Activated"));
    activated << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(0) << QVariantMap();
    m_bus.send(activated);
}

} // namespace liaison::test
