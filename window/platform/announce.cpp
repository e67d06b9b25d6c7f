#include "window/platform/announce.h"

#include <QAccessible>
#include <QRegularExpression>
#include <QVariantMap>
#include <QWidget>

#ifdef MEANDIFF_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#endif

QString OneLine(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|[\r\n]"));
    return QString(text).replace(breaks, QStringLiteral(" "));
}

void Announce(QWidget* source, const QString& text) {
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(source);
    if (!iface)
        return;
#ifdef MEANDIFF_DBUS
    // Qt 6.4 has no announcement event of its own. On Linux its accessibility bridge speaks to
    // screen readers over the accessibility bus, on a connection of its own named "a11y", and names
    // each object by its accessible id; the announcement is sent on that connection, from that
    // object, as the AT-SPI protocol words it (Orca speaks it).
    const QDBusConnection bus(QStringLiteral("a11y"));
    if (!bus.isConnected())
        return;
    const QString path =
        QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(iface));
    QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"),
                                                     QStringLiteral("Announcement"));
    constexpr int Polite = 1;
    signal << QString() << Polite << 0 << QVariant::fromValue(QDBusVariant(text)) << QVariantMap();
    bus.send(signal);
#else
    Q_UNUSED(text);
#endif
}
