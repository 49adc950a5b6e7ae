/*
 * Fakes the tray watcher. StatusNotifierWatcherObject exports its slots, signals and properties,
 * and records each registering item under a mutex. FakeStatusNotifierWatcher opens a named
 * connection to the bus given by DBUS_SESSION_BUS_ADDRESS, registers the object, moves it to a
 * thread of its own, and then claims the service name. The destructor gives up the name and
 * object, stops the thread, and lets the object be deleted there.
 */
#include "fake_status_notifier_watcher.h"

#include <QMutexLocker>
#include <QProcessEnvironment>

namespace liaison::test {

namespace {

const QString kConnectionName = QStringLiteral("fake-status-notifier-watcher");

} // namespace

QStringList StatusNotifierWatcherObject::items() const
{
    QMutexLocker lock(&m_mutex);
    return m_items;
}

void StatusNotifierWatcherObject::RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message)
{
    // An item that passes only an object path is recorded under the sender's unique name.
    const QString name = service.startsWith(QLatin1Char('/')) ? message.service() : service;
    {
        // The lock is needed because items() is read from the test's thread while this slot runs
        // on the watcher's thread.
        QMutexLocker lock(&m_mutex);
        m_items.append(name);
    }
    emit StatusNotifierItemRegistered(name);
}

void StatusNotifierWatcherObject::RegisterStatusNotifierHost(const QString&)
{
}

FakeStatusNotifierWatcher::FakeStatusNotifierWatcher()
    : m_object(new StatusNotifierWatcherObject)
    , m_bus(QDBusConnection::connectToBus(
          QProcessEnvironment::systemEnvironment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")), kConnectionName))
{
    // Registered first: the connection gives the object a helper child,
    // which moves to the thread with it.
    m_bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), m_object,
        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals | QDBusConnection::ExportAllProperties);
    m_object->moveToThread(&m_thread);
    // deleteLater on finished deletes the object on its own thread once that thread stops, so the
    // class holds it as a raw pointer.
    QObject::connect(&m_thread, &QThread::finished, m_object, &QObject::deleteLater);
    m_thread.start();
    // The name is claimed last, so no call arrives before the object is registered and running on
    // its thread.
    m_bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

FakeStatusNotifierWatcher::~FakeStatusNotifierWatcher()
{
    m_bus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    m_bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    // The thread stops only after the name and object are unregistered, so no call reaches an
    // object that is about to go away.
    m_thread.quit();
    m_thread.wait();
    QDBusConnection::disconnectFromBus(kConnectionName);
}

} // namespace liaison::test
