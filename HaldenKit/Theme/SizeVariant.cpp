#include "HaldenKit/Theme/SizeVariant.h"

#include <QReadWriteLock>

namespace {

QReadWriteLock &lock()
{
    static QReadWriteLock instance;
    return instance;
}

HUI::SizeVariantProvider &provider()
{
    static HUI::SizeVariantProvider instance;
    return instance;
}

} // namespace

void HUI::setSizeVariantProvider(SizeVariantProvider newProvider)
{
    QWriteLocker locker(&lock());
    provider() = std::move(newProvider);
}

QString HUI::sizeVariant()
{
    QReadLocker locker(&lock());
    if (provider()) {
        QString variant = provider()();
        if (!variant.isNull()) {
            return variant;
        }
    }
    return QStringLiteral("normal");
}
