#pragma once
// A stand-in for the desktop portal's GlobalShortcuts on the test's
// private session bus, on a connection of its own: it owns the portal's
// name, records the calls it gets, answers through Request objects as the
// real portal does, and sends Activated when a test presses the shortcut.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QString>
#include <QVariantMap>
#include <vector>

namespace liaison::test {

class FakePortal : public QDBusVirtualObject {
public:
    enum class Mode {
        Binds,       // creates the session and binds what it is asked
        NoInterface, // a portal without GlobalShortcuts
        Declines,    // the user says no to the shortcut
        Silent,      // never answers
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

    std::vector<QString> methods; // members called, in order
    QString sessionHandle;        // made by CreateSession
    std::vector<BoundShortcut> bound;
    bool bindAnswered = false;

private:
    void respond(const QString& request, uint code, const QVariantMap& results);

    Mode m_mode;
    QDBusConnection m_bus;
};

} // namespace liaison::test
