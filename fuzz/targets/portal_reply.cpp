// The appearance portal's reply: whatever value the bus hands over, wrapped in any number of
// variants. The value is built from the input as the bus's reader would give it.
#include "FuzzSupport.h"

#include "app/services/AppearancePortal.h"

#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QVariant>

namespace {
// Builds one value by recursion, spending a byte on the kind and further bytes on its content. A
// dry reader gives kind 0 with value 0, so a short input still ends in a plain number.
QVariant valueFrom(fuzz::Reader &reader, int depth)
{
    const quint8 kind = reader.byte() % 18;
    // Past depth 6 only kinds 0 to 12 remain, none of which recurses, so nesting is bounded. Kind
    // 14 at depth 7 becomes 1, a qint32.
    switch (depth > 6 ? kind % 13 : kind) {
    case 0:
        return QVariant::fromValue(quint32(reader.number(UINT32_MAX)));
    case 1:
        return QVariant::fromValue(qint32(reader.number(UINT32_MAX)));
    case 2:
        return QVariant::fromValue(uchar(reader.byte()));
    case 3:
        return QVariant::fromValue(reader.flag());
    case 4:
        return QVariant::fromValue(qint16(reader.number(65536)));
    case 5:
        return QVariant::fromValue(quint16(reader.number(65536)));
    case 6:
        // The sign is applied before the shift. A factor below 2^32 moved by at most 31 bits stays
        // below 2^63, so either sign fits.
        return QVariant::fromValue(
            qint64(reader.number(UINT32_MAX)) * (reader.flag() ? -1 : 1) << reader.number(32));
    case 7:
        return QVariant::fromValue(quint64(reader.number(UINT32_MAX)) << reader.number(32));
    case 8: {
        double number = 0;
        // Pads a short chunk with zeros and cuts a long one to eight bytes, so the copy below has
        // exactly what it reads. No byte can be 0xFF, which would have ended the chunk.
        const QByteArray bytes = reader.chunk().leftJustified(sizeof number, '\0', true);
        std::memcpy(&number, bytes.constData(), sizeof number);
        return QVariant::fromValue(number);
    }
    case 9:
        return QVariant::fromValue(QString::fromUtf8(reader.chunk()));
    case 10:
        return QVariant::fromValue(reader.chunk());
    case 11:
        return QVariant::fromValue(QDBusObjectPath(QString::fromUtf8(reader.chunk())));
    case 12:
        return QVariant::fromValue(QDBusSignature(QString::fromUtf8(reader.chunk())));
    case 13:
        return QVariant::fromValue(QString::fromUtf8(reader.chunk()).split(QLatin1Char(',')));
    case 14: {
        QVariantList list;
        for (quint32 n = reader.number(4); n > 0; --n) {
            list.append(valueFrom(reader, depth + 1));
        }
        return list;
    }
    case 15: {
        QVariantMap map;
        for (quint32 n = reader.number(4); n > 0; --n) {
            // A repeated key replaces the earlier value, so the map may end up with fewer than n
            // entries.
            map.insert(QString::fromUtf8(reader.chunk()), valueFrom(reader, depth + 1));
        }
        return map;
    }
    default:
        // Kinds 16 and 17 both land here, which makes nested variants twice as likely as any other
        // kind.
        return QVariant::fromValue(QDBusVariant(valueFrom(reader, depth + 1)));
    }
}
} // namespace

TAVRIN_FUZZ_TARGET(portal_reply)
{
    fuzz::Reader reader(input);
    const QVariant reply = valueFrom(reader, 0);
    const int scheme = AppearancePortal::colorSchemeFromReply(reply);
    if (scheme < -1) {
        qFatal("a colour scheme below -1");
    }
}
