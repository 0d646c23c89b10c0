#include "HaldenKit/Components/IconGlyphs.h"

#include "HaldenKit/Components/LibraryLog.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <mutex>

static void initIconResources()
{
    Q_INIT_RESOURCE(HaldenKitIcons);
}

namespace {

QString iconFamily()
{
    static QString family;
    static std::once_flag once;
    if (!qGuiApp) {
        return QStringLiteral("Material Icons");
    }
    std::call_once(once, [] {
        initIconResources();
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral(":/HaldenKit/icons/MaterialIcons-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        family = families.isEmpty() ? QStringLiteral("Material Icons") : families.first();
    });
    return family;
}

} // namespace

std::optional<char32_t> HUI::IconGlyphs::codePoint(const QString &name)
{
    const QByteArray key = name.toUtf8();
    const Entry *end = table + tableSize;
    const Entry *found
        = std::lower_bound(table, end, key, [](const Entry &entry, const QByteArray &k) {
              return std::strcmp(entry.symbol, k.constData()) < 0;
          });
    if (found != end && key == found->symbol) {
        return found->codePoint;
    }
    return std::nullopt;
}

QString HUI::IconGlyphs::glyph(const QString &name)
{
    if (const auto point = codePoint(name)) {
        const char32_t value = *point;
        return QString::fromUcs4(&value, 1);
    }
    static QSet<QString> reported;
    if (!reported.contains(name)) {
        reported.insert(name);
        logLine(QStringLiteral("[HUI.Icon] No glyph for symbol \"%1\"").arg(name));
    }
    return {};
}

QFont HUI::IconGlyphs::font(double pixelSize)
{
    QFont font(iconFamily());
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}
