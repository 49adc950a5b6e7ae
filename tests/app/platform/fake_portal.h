#pragma once
// A stand-in for the desktop portal's GlobalShortcuts on the test's
// private session bus, on a connection of its own: it owns the portal's
// name, records the calls it gets, answers through Request objects as the
// real portal does, and sends Activated when a test presses the shortcut.
// Its modes are portals met in the field, not only the documented one.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <map>
#include <vector>

namespace liaison::test {

class FakePortal : public QDBusVirtualObject {
public:
    enum class Mode {
        Binds,       // as documented: BindShortcuts binds what it is asked
        NoInterface, // a portal without GlobalShortcuts
        Declines,    // the user says no to the shortcut
        Silent,      // gives its version, then never answers a request
        // KDE Plasma 5.27: binds the shortcuts CreateSession carries and
        // lists them in its answer; BindShortcuts binds nothing, answers an
        // empty list at once and opens the desktop's settings.
        Plasma527,
        Plasma527KeyTaken, // the same, with F2 held by another shortcut: no trigger
        // KDE Plasma 6.3 behind portal 1.20: the shortcuts given to
        // CreateSession never reach the desktop; BindShortcuts binds what it
        // is asked and opens the desktop's settings, at each call. The
        // desktop keeps a session's shortcuts under the session's token: a
        // later session with that token lists them at once.
        Plasma63,
        // GNOME 48: BindShortcuts returns its request at once and shows the
        // user a dialog; the answer comes when the test calls closeDialog().
        AsksTheUser,
    };

    struct BoundShortcut {
        QString id;
        QVariantMap properties;
    };

    explicit FakePortal(Mode mode);
    ~FakePortal() override;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

    // As a press of the bound keys would: Activated with this session and id.
    void activate(const QString& sessionHandle, const QString& id);
    // AsksTheUser, once dialogOpen: the user approves the keys (the
    // shortcuts are bound and listed) or closes the dialog (answer 1).
    void closeDialog(bool approved);

    std::vector<QString> methods;        // members called, in order
    QString sessionHandle;               // made by CreateSession
    std::vector<BoundShortcut> offered;  // given with CreateSession
    std::vector<BoundShortcut> bound;    // holding keys now
    bool bindAnswered = false;           // BindShortcuts answered
    int settingsOpened = 0;              // Plasma's BindShortcuts opens them
    std::atomic<bool> dialogOpen{false}; // AsksTheUser: awaiting closeDialog()

private:
    void respond(const QString& request, uint code, const QVariantMap& results);
    QVariant boundList() const;

    Mode m_mode;
    QDBusConnection m_bus;
    QString m_sessionToken;
    std::map<QString, std::vector<BoundShortcut>> m_kept; // Plasma 6.3: by session token
    QString m_dialogRequest;                              // AsksTheUser: the open BindShortcuts
    std::vector<BoundShortcut> m_dialogShortcuts;
};

} // namespace liaison::test
