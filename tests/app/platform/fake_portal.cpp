/*
 * Fakes the GlobalShortcuts interface on the session bus, over a named connection that owns the
 * portal's service name and serves every path under the portal object through handleMessage. Each
 * call is recorded in methods, answered with a request path, and then respond emits Response on
 * that path, as a two-step portal answer. Mode selects the behaviour: errors, silence, Plasma
 * binding at CreateSession or opening settings, or a dialog that closeDialog answers later.
 * CreateSession is expected first, since it sets the session handle and the token that
 * BindShortcuts and the kept map rely on. activate sends Activated, as a key press would.
 */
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
// The connection name lets the destructor disconnect exactly this connection.
const QString kConnectionName = QStringLiteral("fake-portal");

QVariantMap mapOf(const QVariant& value)
{
    // Options arrive as an a{sv} QDBusArgument wrapped in a QVariant, and are demarshalled here
    // into a plain map.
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
    // SubPath registration routes every path below kPath, including request and session paths, to
    // handleMessage.
    m_bus.registerVirtualObject(kPath, this, QDBusConnection::SubPath);
    m_bus.registerService(kService);
}

FakePortal::~FakePortal()
{
    m_bus.unregisterService(kService);
    m_bus.unregisterObject(kPath, QDBusConnection::UnregisterTree);
    // Teardown runs in reverse order: drop the name, then the objects, then the named connection.
    QDBusConnection::disconnectFromBus(kConnectionName);
}

QString FakePortal::introspect(const QString&) const
{
    return {};
}

namespace {

// Reads an a(sa{sv}) argument, meaning an id plus properties per shortcut, keeping the caller's
// order.
std::vector<FakePortal::BoundShortcut> readShortcuts(const QVariant& value)
{
    std::vector<FakePortal::BoundShortcut> list;
    const QDBusArgument shortcuts = value.value<QDBusArgument>();
    shortcuts.beginArray();
    while (!shortcuts.atEnd()) {
        FakePortal::BoundShortcut shortcut;
        shortcuts.beginStructure();
        shortcuts >> shortcut.id >> shortcut.properties;
        shortcuts.endStructure();
        list.push_back(shortcut);
    }
    shortcuts.endArray();
    return list;
}

} // namespace

bool FakePortal::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    const QString member = message.member();
    // The member is recorded before any mode check, so calls that are refused or never answered
    // still appear in methods.
    methods.push_back(member);
    const QVariantList arguments = message.arguments();
    if (member == QStringLiteral("Get")) {
        // Only a Get for the GlobalShortcuts interface is answered, with the value uint 1.
        // NoInterface, or any other interface, gets InvalidArgs.
        if (m_mode == Mode::NoInterface || arguments.value(0).toString() != kInterface)
            connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"), QStringLiteral("No such interface")));
        else
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
        return true;
    }
    // Silent answers only Get; Register falls through to the UnknownMethod error below. Any other
    // call is marked delayed and never replied to, so the caller waits until its own timeout.
    if (m_mode == Mode::Silent && member != QStringLiteral("Register")) {
        message.setDelayedReply(true); // and never reply
        return true;
    }
    const bool plasma = m_mode == Mode::Plasma527 || m_mode == Mode::Plasma527KeyTaken;
    // Every request's options come last.
    const QVariantMap options = arguments.isEmpty() ? QVariantMap() : mapOf(arguments.last());
    // The path is built from the caller's unique name and handle_token. For example, sender
    // ":1.42" with token "t1" gives ".../request/1_42/t1". Response is emitted on this path.
    const QString request = kPath + QStringLiteral("/request/") + senderPart(message.service()) + QLatin1Char('/')
        + options.value(QStringLiteral("handle_token")).toString();
    if (member == QStringLiteral("CreateSession")) {
        m_sessionToken = options.value(QStringLiteral("session_handle_token")).toString();
        sessionHandle
            = kPath + QStringLiteral("/session/") + senderPart(message.service()) + QLatin1Char('/') + m_sessionToken;
        if (options.contains(QStringLiteral("shortcuts")))
            offered = readShortcuts(options.value(QStringLiteral("shortcuts")));
        // operator[] yields an empty list for a token no earlier session kept, so a fresh token
        // starts with nothing bound.
        if (m_mode == Mode::Plasma63)
            bound = m_kept[m_sessionToken];
        // The reply carrying the request path goes out before the Response signal on it.
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        // The real portal sends the session's handle as a string.
        QVariantMap results{{QStringLiteral("session_handle"), sessionHandle}};
        // Plasma527 binds the offered shortcuts and lists them with trigger F2. Plasma527KeyTaken
        // lists them with an empty trigger and binds nothing.
        if (plasma) {
            if (m_mode == Mode::Plasma527)
                bound = offered;
            PortalShortcutList answer;
            for (const BoundShortcut& shortcut : offered)
                answer.append({shortcut.id,
                    {{QStringLiteral("description"), shortcut.properties.value(QStringLiteral("description"))},
                        {QStringLiteral("trigger_description"),
                            m_mode == Mode::Plasma527 ? QStringLiteral("F2") : QString()}}});
            results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(answer));
        }
        respond(request, 0, results);
        return true;
    }
    if (member == QStringLiteral("BindShortcuts")) {
        const QString session = arguments.value(0).value<QDBusObjectPath>().path();
        const std::vector<BoundShortcut> asked = readShortcuts(arguments.value(1));
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        // AsksTheUser sends no Response here; the request and its shortcuts are kept for
        // closeDialog.
        if (m_mode == Mode::AsksTheUser && session == sessionHandle) {
            m_dialogRequest = request;
            m_dialogShortcuts = asked;
            dialogOpen = true; // last: the test may answer from now on
            return true;
        }
        // Both Plasma527 modes count a settings opening and answer an empty list, leaving bound
        // untouched.
        if (plasma) {
            ++settingsOpened;
            respond(request, 0, {{QStringLiteral("shortcuts"), QVariant::fromValue(PortalShortcutList{})}});
        } else if (m_mode == Mode::Declines || session != sessionHandle) {
            respond(request, 1, {});
        } else {
            bound = asked;
            if (m_mode == Mode::Plasma63) {
                ++settingsOpened;
                m_kept[m_sessionToken] = asked;
            }
            respond(request, 0, {{QStringLiteral("shortcuts"), boundList()}});
        }
        // Set only after a Response has been sent. The dialog path returns earlier and sets it in
        // closeDialog.
        bindAnswered = true;
        return true;
    }
    if (member == QStringLiteral("ListShortcuts")) {
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        respond(request, 0, {{QStringLiteral("shortcuts"), boundList()}});
        return true;
    }
    // Register, Close and anything else: unknown here, as on an older portal.
    connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member));
    return true;
}

QVariant FakePortal::boundList() const
{
    PortalShortcutList answer;
    // Every bound shortcut is reported with trigger F2 and no description.
    for (const BoundShortcut& shortcut : bound)
        answer.append({shortcut.id, {{QStringLiteral("trigger_description"), QStringLiteral("F2")}}});
    return QVariant::fromValue(answer);
}

void FakePortal::respond(const QString& request, uint code, const QVariantMap& results)
{
    // The signal is sent from the request's own path on the Request interface. Code 0 carries
    // results here; code 1 carries none.
    QDBusMessage response = QDBusMessage::createSignal(
        request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    response << code << results;
    m_bus.send(response);
}

void FakePortal::closeDialog(bool approved)
{
    // exchange makes the call a no-op when no dialog is open, and ensures that only the first of
    // two calls answers.
    if (!dialogOpen.exchange(false))
        return;
    if (approved)
        bound = m_dialogShortcuts;
    respond(m_dialogRequest, approved ? 0 : 1,
        approved ? QVariantMap{{QStringLiteral("shortcuts"), boundList()}} : QVariantMap());
    bindAnswered = true;
}

void FakePortal::activate(const QString& session, const QString& id)
{
    QDBusMessage activated = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("Activated"));
    // The arguments are the session path, the shortcut id, a timestamp of 0, and empty options.
    activated << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(0) << QVariantMap();
    m_bus.send(activated);
}

} // namespace liaison::test
