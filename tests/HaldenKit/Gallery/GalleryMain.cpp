// haldenkit-gallery: shows every HaldenKit component under a chosen theme, one page with
// --page NAME (--list-pages names them), or writes <folder>/<theme>.png for the first page and
// <folder>/<page>/<theme>.png for each other rendered page with --render <folder> (offscreen
// works: QT_QPA_PLATFORM=offscreen). --diagnostics shows the colour diagnostics board (the
// "diagnostics" page) under --theme; --render-diagnostics <folder> writes <folder>/<theme>.png of
// the board after a run of its colour tests, for every theme. The app's own pages (notes) are
// among the pages.
#include "HaldenKit/Testing/DiagnosticsBoard.h"
#include "HaldenKit/Testing/Gallery.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"
#include "tests/app/notes/NotesGalleryPage.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QScrollArea>

#include <cstdio>
#include <memory>

// Runs the first mode that applies, in the order list, render, render diagnostics, then a window.
// Returns 0 on success, 1 when a picture can't be written and 2 for an unknown theme or page; the
// window modes return what the event loop returns.
int main(int argc, char **argv)
{
    // Has to exist before the first widget is made. As the first local it is also destroyed last,
    // after the windows below.
    QApplication app(argc, argv);
    // Before the page list is read or a page is created, otherwise the notes page would be missing
    // from both.
    NotesGalleryPage::registerPage();
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption themeOption(QStringLiteral("theme"),
        QStringLiteral("Theme name (light, dark.dimmed, …)"), QStringLiteral("name"),
        QStringLiteral("light"));
    const QCommandLineOption renderOption(QStringLiteral("render"),
        QStringLiteral("Write <folder>/<theme name>.png for every theme and quit"),
        QStringLiteral("folder"));
    const QCommandLineOption pageOption(QStringLiteral("page"),
        QStringLiteral("Show the gallery page NAME in a window of its own"),
        QStringLiteral("name"));
    const QCommandLineOption listOption(
        QStringLiteral("list-pages"), QStringLiteral("Print the page names and quit"));
    const QCommandLineOption diagnosticsOption(QStringLiteral("diagnostics"),
        QStringLiteral("Show the colour diagnostics board in a window of its own"));
    const QCommandLineOption renderDiagnosticsOption(QStringLiteral("render-diagnostics"),
        QStringLiteral("Write <folder>/<theme name>.png of the diagnostics board after a run of "
                       "its colour tests for every theme and quit"),
        QStringLiteral("folder"));
    parser.addOptions({themeOption, renderOption, pageOption, listOption, diagnosticsOption,
        renderDiagnosticsOption});
    // Ends the program itself on --help or on an option it does not know, so the code below sees
    // only options it has declared.
    parser.process(app);

    // Needs no theme and creates no page, so it works whatever --theme says.
    if (parser.isSet(listOption)) {
        for (const QString &name : HUI::Gallery::pageNames()) {
            std::printf("%s\n", qPrintable(name));
        }
        return 0;
    }

    if (parser.isSet(renderOption)) {
        const QDir folder(parser.value(renderOption));
        QDir().mkpath(folder.path());
        // The shorter list, without pages registered as not to be rendered, such as the
        // diagnostics board. Its first entry decides which page is written straight into the
        // folder.
        const QStringList pages = HUI::Gallery::pageNames(true);
        for (const Theme &theme : Theme::all()) {
            for (const QString &name : pages) {
                // A fresh page for each picture, deleted before the next one is made, so no state
                // passes from one theme to another.
                std::unique_ptr<QWidget> page(HUI::Gallery::createPage(name));
                // Theme and scheme are set before the page is shown, so its first layout and
                // painting already use them.
                HUI::withTheme(page.get(), theme);
                HUI::withThemeColorScheme(page.get());
                page->show();
                // Lets the events queued by show() run, so the layout has settled before the page
                // is grabbed.
                QCoreApplication::processEvents();
                const bool first = name == pages.first();
                if (!first) {
                    // Also succeeds when the folder is already there, as it is from the second
                    // theme on.
                    folder.mkpath(name);
                }
                // With --render out and the theme light.high-contrast, the first page goes to
                // out/light.high-contrast.png and a later page named inputs to
                // out/inputs/light.high-contrast.png.
                const QString path = first ? folder.filePath(theme.name + QStringLiteral(".png"))
                                           : folder.filePath(name + QLatin1Char('/') + theme.name
                                               + QStringLiteral(".png"));
                // The first failed write ends the whole run; pictures already written stay.
                if (!page->grab().save(path)) {
                    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                    return 1;
                }
                std::printf("%s\n", qPrintable(path));
            }
        }
        return 0;
    }

    if (parser.isSet(renderDiagnosticsOption)) {
        const QDir folder(parser.value(renderDiagnosticsOption));
        QDir().mkpath(folder.path());
        for (const Theme &theme : Theme::all()) {
            const QString path = folder.filePath(theme.name + QStringLiteral(".png"));
            // Made inside the loop so that each theme's picture comes from a board that has run
            // its tests only once.
            HUI::DiagnosticsBoard board;
            if (!board.renderAfterRun(theme).save(path)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
            std::printf("%s\n", qPrintable(path));
        }
        return 0;
    }

    // Looked up only here, since the modes above either ignore the theme or go through all of
    // them. Without --theme the option's default, light, is used.
    const Theme *theme = Theme::find(parser.value(themeOption));
    if (!theme) {
        std::fprintf(stderr, "no theme named %s\n", qPrintable(parser.value(themeOption)));
        return 2;
    }
    if (parser.isSet(pageOption) || parser.isSet(diagnosticsOption)) {
        // If both options are given, --diagnostics wins and the value of --page is ignored.
        const QString name = parser.isSet(diagnosticsOption) ? QStringLiteral("diagnostics")
                                                             : parser.value(pageOption);
        std::unique_ptr<QWidget> page(HUI::Gallery::createPage(name));
        if (!page) {
            std::fprintf(stderr, "no gallery page named %s\n", qPrintable(name));
            return 2;
        }
        HUI::withTheme(page.get(), *theme);
        HUI::withThemeColorScheme(page.get());
        // A title set by the page itself is kept; the page name only fills in for a missing one.
        if (page->windowTitle().isEmpty()) {
            page->setWindowTitle(name);
        }
        if (parser.isSet(diagnosticsOption)) {
            // Qt caps a window's first size at two thirds of the screen; the board asks for more.
            page->resize(page->sizeHint());
        }
        page->show();
        // The loop runs before the locals are destroyed, so the page lives until its window is
        // done.
        return app.exec();
    }

    // Neither a page nor the board was asked for: the whole component gallery, in a scrolling
    // window.
    QScrollArea window;
    auto *gallery = new HUI::Gallery;
    // The scroll area takes ownership of the gallery, so it is not deleted here.
    window.setWidget(gallery);
    HUI::withTheme(&window, *theme);
    HUI::withThemeColorScheme(&window);
    // The width follows the gallery while the height is fixed, so a gallery taller than the window
    // is scrolled vertically.
    window.resize(gallery->sizeHint().width() + 24, 900);
    window.setWindowTitle(QStringLiteral("HaldenKit gallery — ") + theme->displayName);
    window.show();
    return app.exec();
}
