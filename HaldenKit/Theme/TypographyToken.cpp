#include "HaldenKit/Theme/TypographyToken.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QGuiApplication>

#include <mutex>

#ifdef HALDENKIT_EMBEDDED_FONTS
static void initFontResources()
{
    Q_INIT_RESOURCE(HaldenKitFonts);
}
#endif

QFont::Weight qtFontWeight(FontWeight weight)
{
    switch (weight) {
    case FontWeight::light:
        return QFont::Light;
    case FontWeight::regular:
        return QFont::Normal;
    case FontWeight::medium:
        return QFont::Medium;
    case FontWeight::semibold:
        return QFont::DemiBold;
    case FontWeight::bold:
        return QFont::Bold;
    }
    return QFont::Normal;
}

void HUI::registerFonts()
{
    static std::once_flag once;
    if (!qGuiApp) {
        return;
    }
    std::call_once(once, [] {
#ifdef HALDENKIT_EMBEDDED_FONTS
        // The embedded copies are the build machine's own font files: where the system has the
        // family installed it serves the same faces from files mapped on demand, and loading the
        // copies would keep all of them in memory for the life of the process.
        const QStringList installed = QFontDatabase::families();
        const bool haveInter = installed.contains(QStringLiteral("Inter"));
        const bool haveMono = installed.contains(QStringLiteral("DejaVu Sans Mono"));
        if (haveInter && haveMono) {
            return;
        }
        initFontResources();
        QDirIterator it(QStringLiteral(":/HaldenKit/fonts"));
        while (it.hasNext()) {
            const QString file = it.next();
            const bool mono = file.contains(QStringLiteral("DejaVuSansMono"));
            if (mono ? !haveMono : !haveInter) {
                QFontDatabase::addApplicationFont(file);
            }
        }
#endif
    });
}

QFont TypographyToken::font() const
{
    HUI::registerFonts();
    QFont font(design == FontDesign::monospaced ? QStringLiteral("DejaVu Sans Mono")
                                                : QStringLiteral("Inter"));
    font.setStyleHint(design == FontDesign::monospaced ? QFont::Monospace : QFont::SansSerif);
    font.setPixelSize(qMax(1, qRound(size)));
    font.setWeight(qtFontWeight(weight));
    return font;
}
