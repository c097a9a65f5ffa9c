/*
 * Finds the MAC address that the login sends. ZGetMacAddress walks the network adapters in index
 * order, skips loopback, and returns the first address that ZFormatMacAddress accepts, otherwise
 * ZMacNotFound. ZFormatMacAddress is the one place where six raw bytes become dash-separated
 * upper-case hex.
 */
#include "session/ZMac.h"
#include <QNetworkInterface>
#include <algorithm>

QString ZFormatMacAddress(const QByteArray &address)
{
    // Anything other than six bytes, or six zero bytes, gives the not-found text. Bytes 00 1A 2B
    // 3C 4D 5E give "00-1A-2B-3C-4D-5E".
    if (address.size() != 6 || address.count('\0') == 6)
        return ZMacNotFound;
    return QString::fromLatin1(address.toHex('-').toUpper());
}

void ZGetMacAddress(QString &text)
{
    QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    // Sorting by index makes the choice of adapter independent of the order allInterfaces returns.
    std::sort(interfaces.begin(), interfaces.end(),
              [](const QNetworkInterface &a, const QNetworkInterface &b) { return a.index() < b.index(); });
    for (const QNetworkInterface &adapter : interfaces) {
        if (adapter.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        // fromHex skips characters that are not hex digits, so the separators in the adapter's
        // address text drop out. An adapter without an address yields no bytes and is passed over.
        const QByteArray bytes = QByteArray::fromHex(adapter.hardwareAddress().toLatin1());
        const QString formatted = ZFormatMacAddress(bytes);
        if (formatted != ZMacNotFound) {
            text = formatted;
            return;
        }
    }
    text = ZMacNotFound;
}
