#pragma once
// A stand-in for the desktop's tray (KDE's StatusNotifierWatcher) on the
// test's private session bus: it owns org.kde.StatusNotifierWatcher, says a
// host is there, and records the items that register. It runs on a thread
// of its own, so the program's blocking questions to it (Qt asks whether a
// tray exists with a blocking call) are answered while the UI thread waits.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>

namespace liaison::test {

class StatusNotifierWatcherObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    QStringList items() const;
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public slots:
    // Items give their bus name (or only an object path: then the sender's).
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message);
    void RegisterStatusNotifierHost(const QString& service);

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    mutable QMutex m_mutex;
    QStringList m_items;
};

class FakeStatusNotifierWatcher {
public:
    FakeStatusNotifierWatcher();
    ~FakeStatusNotifierWatcher();

    // The bus names of the items registered so far, in order.
    QStringList items() const { return m_object->items(); }
    // Its own connection to the bus, for a test to reach the items.
    QDBusConnection bus() const { return m_bus; }

private:
    QThread m_thread;
    StatusNotifierWatcherObject* m_object;
    QDBusConnection m_bus;
};

} // namespace liaison::test
