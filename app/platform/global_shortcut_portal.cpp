#include "app/platform/global_shortcut_portal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace liaison {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");
const QString kRegistryInterface = QStringLiteral("org.freedesktop.host.portal.Registry");
// The id of the program's desktop entry, by which the desktop lists the
// shortcut and remembers the user's choice of keys.
const QString kAppId = QStringLiteral("localhost.liaison.assistant");
// Tests shorten them; see setTimeouts().
GlobalShortcutPortal::Timeouts timeoutsInUse;

void registerTypes()
{
    static const bool once = [] {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<PortalShortcutList>();
        return true;
    }();
    (void)once;
}

// Session handles come as strings from some portals and as object paths
// from others.
QString pathText(const QVariant& value)
{
    if (value.canConvert<QDBusObjectPath>() && value.userType() == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

QVariantMap mapOf(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

} // namespace

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

void GlobalShortcutPortal::setTimeouts(const Timeouts& timeouts)
{
    timeoutsInUse = timeouts;
}

GlobalShortcutPortal::GlobalShortcutPortal(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_timeouts(timeoutsInUse)
{
    registerTypes();
    m_answerTimer.setSingleShot(true);
    connect(&m_answerTimer, &QTimer::timeout, this, &GlobalShortcutPortal::onNoAnswer);
}

GlobalShortcutPortal::~GlobalShortcutPortal()
{
    if (!m_sessionHandle.isEmpty()) {
        // The portal ends the session when our connection goes; saying so
        // earlier frees the shortcut at once. No answer is awaited.
        m_bus.send(
            QDBusMessage::createMethodCall(kService, m_sessionHandle, kSessionInterface, QStringLiteral("Close")));
    }
}

void GlobalShortcutPortal::bind(const QString& id, const QString& description, const QString& preferredTrigger)
{
    if (m_stage != Stage::Idle)
        return;
    m_id = id;
    m_description = description;
    m_preferredTrigger = preferredTrigger;
    if (!m_bus.isConnected()) {
        m_stage = Stage::Failed;
        // Said after the caller has connected to our signals.
        QMetaObject::invokeMethod(
            this, [this] { emit unavailable(QStringLiteral("no session bus")); }, Qt::QueuedConnection);
        return;
    }
    m_stage = Stage::Checking;

    // Outside a sandbox the portal learns who we are from this call, if it
    // knows it (older portals do not; they guess from the process).
    QDBusMessage registerCall
        = QDBusMessage::createMethodCall(kService, kPath, kRegistryInterface, QStringLiteral("Register"));
    registerCall << kAppId << QVariantMap();
    m_bus.send(registerCall);

    // Whether the portal has the interface at all: reading its version
    // fails at once where it does not.
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << QStringLiteral("version");
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get, m_timeouts.answerMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &GlobalShortcutPortal::onVersionRead);
}

void GlobalShortcutPortal::onVersionRead(QDBusPendingCallWatcher* call)
{
    call->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *call;
    if (reply.error().type() == QDBusError::NoReply)
        return fail(
            QStringLiteral("the portal did not answer the version query within %1 ms").arg(m_timeouts.answerMs));
    if (reply.isError())
        return fail(QStringLiteral("no global shortcuts portal (%1)").arg(reply.error().name()));
    createSession();
}

QString GlobalShortcutPortal::nextToken()
{
    return QStringLiteral("liaison%1").arg(++m_tokens);
}

void GlobalShortcutPortal::createSession()
{
    m_stage = Stage::CreatingSession;
    QVariantMap options;
    options.insert(QStringLiteral("session_handle_token"), nextToken());
    // Where Plasma 5.27 takes the shortcuts from; other portals ignore it.
    options.insert(QStringLiteral("shortcuts"), QVariant::fromValue(PortalShortcutList{ownShortcut()}));
    callWithRequest(QStringLiteral("CreateSession"), {}, options);
}

PortalShortcut GlobalShortcutPortal::ownShortcut() const
{
    PortalShortcut shortcut;
    shortcut.id = m_id;
    shortcut.properties.insert(QStringLiteral("description"), m_description);
    shortcut.properties.insert(QStringLiteral("preferred_trigger"), m_preferredTrigger);
    return shortcut;
}

void GlobalShortcutPortal::listShortcuts(Stage stage)
{
    m_stage = stage;
    callWithRequest(
        QStringLiteral("ListShortcuts"), {QVariant::fromValue(QDBusObjectPath(m_sessionHandle))}, QVariantMap());
}

void GlobalShortcutPortal::bindNow()
{
    if (m_stage == Stage::AwaitingConsent)
        bindShortcut();
}

void GlobalShortcutPortal::bindShortcut()
{
    m_stage = Stage::Binding;
    const QVariantList arguments{QVariant::fromValue(QDBusObjectPath(m_sessionHandle)),
        QVariant::fromValue(PortalShortcutList{ownShortcut()}), QString()};
    callWithRequest(QStringLiteral("BindShortcuts"), arguments, {});
}

void GlobalShortcutPortal::callWithRequest(const QString& method, const QVariantList& arguments, QVariantMap options)
{
    // The portal answers on a Request object whose path it derives from
    // our name and the token; listening there before calling means the
    // answer cannot slip past, however fast it comes.
    const QString token = nextToken();
    options.insert(QStringLiteral("handle_token"), token);
    QString sender = m_bus.baseService();
    sender.remove(0, sender.startsWith(QLatin1Char(':')) ? 1 : 0);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    m_request = kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    m_bus.connect(
        kService, m_request, kRequestInterface, QStringLiteral("Response"), this, SLOT(onResponse(QDBusMessage)));

    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    QVariantList all = arguments;
    all.append(options);
    message.setArguments(all);
    m_asking = method;
    m_answerTimer.start(m_timeouts.answerMs);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, m_timeouts.answerMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, request = m_request](QDBusPendingCallWatcher* call) { onRequestReply(call, request); });
}

void GlobalShortcutPortal::onRequestReply(QDBusPendingCallWatcher* call, const QString& request)
{
    call->deleteLater();
    if (m_stage == Stage::Failed || m_stage == Stage::Bound)
        return;
    // The answer may come before the call's reply is handled: then the
    // request is over, and a later one must keep its own object and timer.
    if (request != m_request)
        return;
    const QDBusPendingReply<QDBusObjectPath> reply = *call;
    if (reply.isError())
        return fail(QStringLiteral("the portal refused the call (%1)").arg(reply.error().name()));
    // Older portals pick the request's path themselves.
    const QString handle = reply.value().path();
    if (handle != m_request && !handle.isEmpty()) {
        m_bus.disconnect(
            kService, m_request, kRequestInterface, QStringLiteral("Response"), this, SLOT(onResponse(QDBusMessage)));
        m_request = handle;
        m_bus.connect(
            kService, m_request, kRequestInterface, QStringLiteral("Response"), this, SLOT(onResponse(QDBusMessage)));
    }
    // The portal has taken the binding; the desktop may now be asking the
    // user, who takes the time a dialog takes.
    if (m_stage == Stage::Binding)
        m_answerTimer.start(m_timeouts.userChoiceMs);
}

void GlobalShortcutPortal::onResponse(const QDBusMessage& message)
{
    if (message.path() != m_request || message.arguments().size() < 2)
        return;
    m_bus.disconnect(
        kService, m_request, kRequestInterface, QStringLiteral("Response"), this, SLOT(onResponse(QDBusMessage)));
    m_request.clear();
    m_answerTimer.stop();
    const uint code = message.arguments().at(0).toUInt();
    if (code != 0) {
        // 1: the user said no; 2: anything else.
        return fail(QStringLiteral("the desktop declined (response %1)").arg(code));
    }
    const QVariantMap results = mapOf(message.arguments().at(1));
    if (m_stage == Stage::CreatingSession)
        sessionCreated(results);
    else
        answered(results);
}

void GlobalShortcutPortal::sessionCreated(const QVariantMap& results)
{
    m_sessionHandle = pathText(results.value(QStringLiteral("session_handle")));
    if (m_sessionHandle.isEmpty())
        return fail(QStringLiteral("the portal gave no session"));
    // Activations may come as soon as the session has the shortcut.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this, SLOT(onActivated(QDBusMessage)));
    m_sessionListedShortcuts = results.contains(QStringLiteral("shortcuts"));
    if (const QString trigger = triggerIn(results); !trigger.isEmpty())
        return succeed(trigger);
    listShortcuts(Stage::Listing);
}

void GlobalShortcutPortal::answered(const QVariantMap& results)
{
    if (const QString trigger = triggerIn(results); !trigger.isEmpty())
        return succeed(trigger);
    switch (m_stage) {
    case Stage::Listing:
        // A portal that took the shortcuts from CreateSession and gave ours
        // no keys (another shortcut holds F2): its BindShortcuts would only
        // open the desktop's settings, at every start.
        if (m_sessionListedShortcuts)
            return fail(QStringLiteral("the desktop gave the shortcut no keys at CreateSession"));
        if (m_askBeforeBinding) {
            m_answerTimer.stop();
            m_stage = Stage::AwaitingConsent;
            emit consentNeeded();
            return;
        }
        return bindShortcut();
    case Stage::Binding: return listShortcuts(Stage::ListingAfterBind);
    case Stage::ListingAfterBind: return fail(QStringLiteral("the desktop bound the shortcut to no keys"));
    default: return;
    }
}

QString GlobalShortcutPortal::triggerIn(const QVariantMap& results) const
{
    const QVariant shortcuts = results.value(QStringLiteral("shortcuts"));
    PortalShortcutList list;
    if (shortcuts.userType() == qMetaTypeId<QDBusArgument>())
        list = qdbus_cast<PortalShortcutList>(shortcuts.value<QDBusArgument>());
    else if (shortcuts.canConvert<PortalShortcutList>())
        list = shortcuts.value<PortalShortcutList>();
    for (const PortalShortcut& shortcut : list)
        if (shortcut.id == m_id)
            return shortcut.properties.value(QStringLiteral("trigger_description")).toString().trimmed();
    return {};
}

void GlobalShortcutPortal::succeed(const QString& trigger)
{
    m_answerTimer.stop();
    m_stage = Stage::Bound;
    emit bound(trigger);
}

void GlobalShortcutPortal::onNoAnswer()
{
    if (m_stage == Stage::Failed || m_stage == Stage::Bound)
        return;
    fail(QStringLiteral("the portal did not answer %1 within %2 ms").arg(m_asking).arg(m_answerTimer.interval()));
}

void GlobalShortcutPortal::onActivated(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    if (m_stage != Stage::Bound || arguments.size() < 2)
        return;
    if (pathText(arguments.at(0)) == m_sessionHandle && arguments.at(1).toString() == m_id)
        emit activated();
}

void GlobalShortcutPortal::fail(const QString& reason)
{
    if (!m_request.isEmpty()) {
        m_bus.disconnect(
            kService, m_request, kRequestInterface, QStringLiteral("Response"), this, SLOT(onResponse(QDBusMessage)));
        m_request.clear();
    }
    m_answerTimer.stop();
    m_stage = Stage::Failed;
    emit unavailable(reason);
}

} // namespace liaison
