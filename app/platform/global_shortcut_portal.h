#pragma once
// A global shortcut from the desktop itself, through the XDG desktop
// portal's GlobalShortcuts interface (GNOME 48 and later, KDE Plasma 5.27
// and later): where the compositor, not an X server, hears the keys.
//
// Everything is asynchronous and runs on the UI thread: the portal's
// answers arrive as D-Bus replies and signals. bind() ends in exactly one
// of bound() or unavailable(); activated() follows each press after
// bound(). Failures are values: unavailable() says why, in English, for
// the log. A portal that leaves a question unanswered for 10 s counts as
// unavailable; only BindShortcuts' answer, once the call itself has
// returned, may take up to 5 minutes, since the desktop may be asking the
// user to approve or change the keys (GNOME shows a dialog).
//
// The shortcut is counted as bound only when the portal shows it with a
// trigger. Portals differ in where they take it: KDE Plasma 5.27 binds the
// shortcuts given to CreateSession and opens its settings on
// BindShortcuts; the documented way (GNOME 48, Plasma 6) binds them on
// BindShortcuts. So the shortcut goes to CreateSession, then ListShortcuts
// says whether that was enough, and only then BindShortcuts is asked.
// Where BindShortcuts opens the desktop's settings (KDE Plasma 6 does, the
// first time), the owner can have it asked only on the user's word:
// askBeforeBinding(), then bindNow() once the user agreed.

#include <QDBusConnection>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

class QDBusArgument;
class QDBusMessage;
class QDBusPendingCallWatcher;

namespace liaison {

// One shortcut as the portal's methods carry it: its id and properties
// ("description", "preferred_trigger"; "trigger_description" in answers).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
using PortalShortcutList = QList<PortalShortcut>;

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut);
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut);

class GlobalShortcutPortal : public QObject {
    Q_OBJECT
public:
    // `bus`: the session bus the portal lives on.
    explicit GlobalShortcutPortal(QDBusConnection bus, QObject* parent = nullptr);

    // A real portal answers within a second unless it asks the user.
    static constexpr int kAnswerTimeoutMs = 10000;
    // The user's time to approve or change the keys in the desktop's dialog.
    static constexpr int kUserChoiceTimeoutMs = 5 * 60 * 1000;
    // How long the portal may take: `answerMs` for a call's reply and for a
    // request's answer; `userChoiceMs` for BindShortcuts' answer once its
    // call has returned.
    struct Timeouts {
        int answerMs = kAnswerTimeoutMs;
        int userChoiceMs = kUserChoiceTimeoutMs;
    };
    // Process-wide, taken by each portal object when it is made; the
    // defaults unless a test shortens them. UI thread only.
    static void setTimeouts(const Timeouts& timeouts);
    // Closes the portal session, without waiting for an answer.
    ~GlobalShortcutPortal() override;

    // Asks for one shortcut. `preferredTrigger` in the portal's notation,
    // e.g. "F2"; the desktop may ask the user and bind another.
    void bind(const QString& id, const QString& description, const QString& preferredTrigger);
    // Before bind(): when the desktop has not bound the shortcut already,
    // stop before BindShortcuts and emit consentNeeded() instead.
    void askBeforeBinding() { m_askBeforeBinding = true; }
    // After consentNeeded(): asks BindShortcuts now.
    void bindNow();

signals:
    // The desktop delivers the shortcut; `trigger` is how it describes the
    // keys (never empty).
    void bound(const QString& trigger);
    void unavailable(const QString& reason);
    // The desktop has no keys for the shortcut yet, and binding them would
    // open its settings: waiting for bindNow().
    void consentNeeded();
    void activated();

private slots:
    // Slots for QDBusConnection::connect, which takes them by name.
    void onResponse(const QDBusMessage& message);
    void onActivated(const QDBusMessage& message);

private:
    enum class Stage {
        Idle,
        Checking,
        CreatingSession,
        Listing,
        AwaitingConsent,
        Binding,
        ListingAfterBind,
        Bound,
        Failed
    };

    void onVersionRead(QDBusPendingCallWatcher* call);
    void createSession();
    void listShortcuts(Stage stage);
    void bindShortcut();
    void sessionCreated(const QVariantMap& results);
    void answered(const QVariantMap& results);
    // Our shortcut's trigger in an answer's "shortcuts"; empty when the
    // answer lacks it or gives it no keys.
    QString triggerIn(const QVariantMap& results) const;
    PortalShortcut ownShortcut() const;
    void succeed(const QString& trigger);
    // Sends a portal method that answers through a Request object.
    void callWithRequest(const QString& method, const QVariantList& arguments, QVariantMap options);
    // `request`: the Request object the call was sent for.
    void onRequestReply(QDBusPendingCallWatcher* call, const QString& request);
    void fail(const QString& reason);
    QString nextToken();
    void onNoAnswer();

    QDBusConnection m_bus;
    Timeouts m_timeouts;
    Stage m_stage = Stage::Idle;
    QString m_id;
    QString m_description;
    QString m_preferredTrigger;
    QString m_request;       // the Request object whose Response is awaited
    QString m_sessionHandle; // once the session exists
    QString m_asking;        // the method last asked, for the log
    int m_tokens = 0;
    bool m_sessionListedShortcuts = false; // CreateSession's answer carried "shortcuts"
    bool m_askBeforeBinding = false;
    QTimer m_answerTimer; // a question the portal leaves unanswered
};

} // namespace liaison

Q_DECLARE_METATYPE(liaison::PortalShortcut)
