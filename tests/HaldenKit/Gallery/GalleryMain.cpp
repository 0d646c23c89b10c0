// haldenkit-gallery: shows every HaldenKit component under a chosen theme, or writes one PNG
// per theme with --render <folder> (offscreen works: QT_QPA_PLATFORM=offscreen).
#include "HaldenKit/Testing/Gallery.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QScrollArea>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption themeOption(QStringLiteral("theme"),
        QStringLiteral("Theme name (light, dark.dimmed, …)"), QStringLiteral("name"),
        QStringLiteral("light"));
    const QCommandLineOption renderOption(QStringLiteral("render"),
        QStringLiteral("Write <folder>/<theme name>.png for every theme and quit"),
        QStringLiteral("folder"));
    parser.addOptions({themeOption, renderOption});
    parser.process(app);

    if (parser.isSet(renderOption)) {
        const QDir folder(parser.value(renderOption));
        QDir().mkpath(folder.path());
        for (const Theme &theme : Theme::all()) {
            HUI::Gallery gallery;
            HUI::withTheme(&gallery, theme);
            HUI::withThemeColorScheme(&gallery);
            gallery.show();
            QCoreApplication::processEvents();
            const QString path = folder.filePath(theme.name + QStringLiteral(".png"));
            if (!gallery.grab().save(path)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
            std::printf("%s\n", qPrintable(path));
        }
        return 0;
    }

    const Theme *theme = Theme::find(parser.value(themeOption));
    if (!theme) {
        std::fprintf(stderr, "no theme named %s\n", qPrintable(parser.value(themeOption)));
        return 2;
    }
    QScrollArea window;
    auto *gallery = new HUI::Gallery;
    window.setWidget(gallery);
    HUI::withTheme(&window, *theme);
    HUI::withThemeColorScheme(&window);
    window.resize(gallery->sizeHint().width() + 24, 900);
    window.setWindowTitle(QStringLiteral("HaldenKit gallery — ") + theme->displayName);
    window.show();
    return app.exec();
}
