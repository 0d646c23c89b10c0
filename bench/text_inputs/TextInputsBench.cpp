// What a user typing waits for: each key until its glyph (and, in the autocomplete, the narrowed
// suggestions) is on the screen. (1) A text area holding 1 MB in 20 000 lines, typed into at its
// end, beside gnote showing the same note. (2) An autocomplete over 10 000 suggestions, with
// "applicati" typed a prefix at a time and erased, beside rofi -dmenu fed the same lines. In
// process also the filter per keystroke and setting 1 MB into the text area.
#include "HaldenKit/Components/Autocomplete.h"
#include "HaldenKit/Components/AutocompleteInput.h"
#include "HaldenKit/Components/AutocompleteItem.h"
#include "HaldenKit/Components/AutocompleteMenu.h"
#include "HaldenKit/Components/AutocompleteOverlay.h"
#include "HaldenKit/Components/Textarea.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"
#include "bench/support/BenchFigures.h"
#include "bench/support/DamageProbe.h"
#include "bench/support/PaintTiming.h"
#include "bench/support/RofiDmenu.h"
#include "bench/support/XTestInput.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <X11/keysym.h>
#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Being set is enough, even to an empty value. A smoke run uses smaller data and fewer keys, and
// leaves out gnote and rofi.
bool smoke()
{
    return qEnvironmentVariableIsSet("TAVRIN_BENCH_SMOKE");
}

// Several words share beginnings: four start with "app", but only "application" starts with
// "applicati". The list has 20 entries, which suggestions() counts on when it steps its second
// word.
const char *const words[] = {"application", "applicant", "apply", "appliance", "apricot", "april",
    "archive", "banana", "budget", "calendar", "draft", "editor", "journal", "meeting", "notes",
    "plan", "quarterly", "review", "summary", "travel"};

// About 1 MB in 20 000 lines of prose-like words.
QString megabyte(int lines)
{
    QString text;
    // Each line takes 51 characters with its newline, so 52 per line is enough to fill the string
    // without growing it; 20 000 lines make 1 020 000 characters.
    text.reserve(lines * 52);
    for (int i = 0; i < lines; ++i) {
        QString line = QStringLiteral("%1 ").arg(i, 5, 10, QLatin1Char('0'));
        for (int w = 0; line.size() < 50; ++w) {
            line += QLatin1String(words[(i * 7 + w * 3) % std::size(words)]) + QLatin1Char(' ');
        }
        line.truncate(50);
        text += line + QLatin1Char('\n');
    }
    return text;
}

// The first word changes with each item and the second every 20 items: item 25 is "april applicant
// 25". The number at the end keeps the texts distinct when the word pairs repeat after 400 items.
std::vector<HUI::AutocompleteItem> suggestions(int count)
{
    std::vector<HUI::AutocompleteItem> items;
    items.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const QString text = QStringLiteral("%1 %2 %3")
                                 .arg(QLatin1String(words[i % std::size(words)]),
                                     QLatin1String(words[(i / 20) % std::size(words)]))
                                 .arg(i);
        items.emplace_back(QStringLiteral("s%1").arg(i), text);
    }
    return items;
}

// A top-level window under test with its own probe and input connections. The widget is declared
// first and so is destroyed last, after both connections have closed.
struct Window
{
    std::unique_ptr<QWidget> widget;
    bench::DamageProbe probe;
    bench::XTestInput input;

    // Takes ownership of content, which must be on the heap without a parent; it is deleted with
    // this Window even when false is returned. No keys may be typed before this has returned true.
    bool open(QWidget *content, QSize size)
    {
        widget.reset(content);
        HUI::withTheme(widget.get(), Theme::light());
        HUI::withThemeColorScheme(widget.get());
        widget->resize(size);
        widget->move(40, 40);
        widget->show();
        widget->activateWindow();
        if (!probe.ok() || !input.ok()) {
            std::fprintf(stderr, "text_inputs_bench needs an X server with DAMAGE and XTEST\n");
            return false;
        }
        // winId() is used as an X window id here, so the application has to run on Qt's xcb
        // platform.
        probe.watchWindow(xcb_window_t(widget->winId()));
        // The first paints and the activation finish here, so they are not mistaken for the answer
        // to a key.
        bench::settle(500);
        return true;
    }

    // Taps each key, timing it to the first picture of target painted after it.
    std::vector<double> type(QWidget *target, const std::vector<xcb_keysym_t> &keys)
    {
        std::vector<double> samples;
        // One mark serves all keys: arming it again for the same target only resets its flag. Its
        // event filter goes away with it at the end of the call.
        bench::PaintMark mark(probe);
        for (const xcb_keysym_t key : keys) {
            mark.arm(target);
            // The key's event reaches the widget only once the event loop runs inside
            // drawnAfterPaint, so the paint that fires the mark comes after sent.
            const auto sent = input.tap(key);
            // A key whose picture is not seen within 2 s is left out, so the result can be shorter
            // than keys and the positions need not line up.
            if (const auto drawn = bench::drawnAfterPaint(mark, probe, 2000)) {
                samples.push_back(bench::msBetween(sent, *drawn));
            }
            // Late redraws from this key run out before the next arm, which would otherwise take
            // one of them for its own paint.
            bench::settle(20);
        }
        return samples;
    }
};

// Milliseconds throughout. The two -1 values remain when the window could not be opened, which
// tells them apart from a measured time.
struct TextareaFigures
{
    std::vector<double> keys;
    double setMs = -1;
    double loadedMs = -1;
};

// Loads text into a Textarea through its binding, then types keys at the end. The keys must each
// insert one character, because the final length check adds one for each sample.
TextareaFigures measureTextarea(const QString &text, const std::vector<xcb_keysym_t> &keys)
{
    TextareaFigures figures;
    HUI::Binding<QString> body;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *area = new HUI::Textarea(QStringLiteral("Write a note..."), body);
    area->block().maxHeight(700);
    column->addWidget(area);
    // Declared after body, so the widgets are destroyed while the binding they were given still
    // exists.
    Window window;
    if (!window.open(content, QSize(800, 760))) {
        return figures;
    }
    QPlainTextEdit *editor = area->editor();
    QElapsedTimer timer;
    timer.start();
    body.set(text);
    QCoreApplication::processEvents();
    // Covers setting the binding and one pass of the event loop. loadedMs reads the same timer
    // without a restart, so it includes this time.
    figures.setMs = double(timer.nsecsElapsed()) / 1e6;
    // The rest goes in between events; this is when the whole text is there.
    while (editor->document()->characterCount() - 1 < text.size()) {
        // characterCount() also counts the document's closing paragraph separator, hence the - 1
        // in the condition: a document holding "abc" reports 4.
        QCoreApplication::processEvents();
    }
    figures.loadedMs = double(timer.nsecsElapsed()) / 1e6;
    // The loop above compares only lengths; this compares the contents. A mismatch is reported but
    // does not stop the measurement.
    if (editor->toPlainText() != text) {
        std::fprintf(stderr, "the text area does not hold the text it was given\n");
    }
    editor->setFocus();
    // With the cursor at the end, the typed keys go after the whole text, as they do in gnote
    // after Control+End.
    editor->moveCursor(QTextCursor::End);
    // The scroll to the end and the focus change are painted before the first timed key.
    bench::settle(300);
    figures.keys = window.type(editor->viewport(), keys);
    if (body.get().size() != text.size() + qsizetype(figures.keys.size())) {
        std::fprintf(stderr, "the text area did not take every key\n");
    }
    return figures;
}

// Keys should leave the field empty again, as typedThenErased does, because each round starts from
// what the last one left. With "applicati" a round is 18 keys, so ten rounds give at most 180
// samples.
std::vector<double> measureAutocomplete(
    int count, const std::vector<xcb_keysym_t> &keys, int rounds)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *box = new HUI::Autocomplete;
    auto *boxColumn = new QVBoxLayout(box);
    auto *input = new HUI::Autocomplete::Input(QStringLiteral("Search"));
    auto *menu = new HUI::Autocomplete::Menu(suggestions(count), HUI::Binding<QSet<QString>>());
    boxColumn->addWidget(input);
    boxColumn->addWidget(new HUI::Autocomplete::Overlay(menu));
    column->addWidget(box);
    column->addStretch(1);
    Window window;
    if (!window.open(content, QSize(600, 500))) {
        return {};
    }
    input->editor()->setFocus();
    bench::settle(200);
    std::vector<double> samples;
    for (int round = 0; round < rounds; ++round) {
        // The keys go to the line edit, but the target is the list's viewport: a sample ends when
        // the suggestions are redrawn, not when the letter shows in the field. A key that leaves
        // the list unpainted runs into the timeout and gives no sample.
        const std::vector<double> some = window.type(menu->listView()->viewport(), keys);
        samples.insert(samples.end(), some.begin(), some.end());
    }
    return samples;
}

// gnote showing one note with text, typed into at its end; empty when gnote is missing.
std::vector<double> measureGnote(const QString &text, const std::vector<xcb_keysym_t> &keys)
{
    // gnote gets its notes and configuration from this directory, so the user's own notes are not
    // opened. It is deleted on return, after the child has been reaped.
    QTemporaryDir home;
    const QString title = QStringLiteral("Bench note");
    QDir(home.path()).mkpath(QStringLiteral("notes"));
    QDir(home.path()).mkpath(QStringLiteral("config/gtk-3.0"));
    {
        // The inner block closes both files, which flushes them to disk before gnote is started to
        // read them.
        QFile settings(home.filePath(QStringLiteral("config/gtk-3.0/settings.ini")));
        settings.open(QIODevice::WriteOnly);
        // A blinking caret would draw between keys.
        settings.write("[Settings]\ngtk-cursor-blink=false\n");
        QFile note(home.filePath(QStringLiteral("notes/bench.note")));
        note.open(QIODevice::WriteOnly);
        // Characters such as & and < would break the XML around the text.
        QString escaped = text.toHtmlEscaped();
        note.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                   "<note version=\"0.3\" xmlns:link=\"http://beatniksoftware.com/tomboy/link\" "
                   "xmlns:size=\"http://beatniksoftware.com/tomboy/size\" "
                   "xmlns=\"http://beatniksoftware.com/tomboy\">\n<title>");
        note.write(title.toUtf8());
        note.write("</title>\n<text xml:space=\"preserve\"><note-content version=\"0.1\">");
        // The title is repeated as the first line of the content, so the note holds slightly more
        // than text.
        note.write((title + QLatin1Char('\n') + escaped).toUtf8());
        note.write(
            "</note-content></text>\n"
            "<last-change-date>2026-01-01T00:00:00.0000000+00:00</last-change-date>\n"
            "<last-metadata-change-date>2026-01-01T00:00:00.0000000+00:00</"
            "last-metadata-change-date>\n"
            "<create-date>2026-01-01T00:00:00.0000000+00:00</create-date>\n"
            "<cursor-position>0</cursor-position>\n<width>800</width>\n<height>760</height>\n"
            "<x>40</x>\n<y>40</y>\n<open-on-startup>False</open-on-startup>\n</note>\n");
    }
    bench::DamageProbe probe;
    bench::XTestInput input;
    if (!probe.ok() || !input.ok()) {
        return {};
    }
    const QByteArray notePath
        = "--note-path=" + QFile::encodeName(home.filePath(QStringLiteral("notes")));
    const QByteArray open = "--open-note=" + title.toUtf8();
    const QByteArray config
        = "XDG_CONFIG_HOME=" + QFile::encodeName(home.filePath(QStringLiteral("config")));
    // Our XDG_CONFIG_HOME goes in first and an inherited one is skipped below, so the child sees a
    // single value.
    std::vector<QByteArray> environment {config};
    for (char **e = environ; *e; ++e) {
        if (!QByteArray(*e).startsWith("XDG_CONFIG_HOME=")) {
            environment.emplace_back(*e);
        }
    }
    // The pointers lead into the arrays of environment, which must stay unchanged until the spawn.
    // The same holds for notePath and open in argv.
    std::vector<char *> envp;
    for (QByteArray &entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    char *argv[] = {const_cast<char *>("gnote"), const_cast<char *>(notePath.constData()),
        const_cast<char *>(open.constData()), nullptr};
    // Watching begins before the start so that the note's window is not missed.
    probe.watchNewWindow({.wmClass = "gnote"});
    pid_t pid = 0;
    if (posix_spawnp(&pid, "gnote", nullptr, nullptr, argv, envp.data()) != 0) {
        std::fprintf(stderr, "gnote cannot start\n");
        return {};
    }
    std::vector<double> samples;
    if (probe.waitForWindow(20000)) {
        probe.mark(probe.windowFoundAt().value_or(bench::DamageProbe::Clock::now()));
        probe.waitForSettled(1000, 30000);
        // Moves the caret from the start of the note to its end. The redraw this causes settles
        // before the first timed key.
        probe.mark(input.chord({XK_Control_L, XK_End}).released);
        probe.waitForSettled(300, 5000);
        for (const xcb_keysym_t key : keys) {
            probe.mark(input.tap(key));
            if (const std::optional<double> ms = probe.waitMsFromMark(2000)) {
                samples.push_back(*ms);
            }
            probe.waitForSettled(20, 1000);
        }
    } else {
        std::fprintf(stderr, "gnote's note never showed\n");
    }
    // Runs whether or not the note showed. The wait after the signal leaves no zombie and keeps
    // the temporary directory in place until gnote has gone.
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return samples;
}

// Microseconds per filter call, filled by the benchmark and read by main after the benchmarks have
// run. Clearing it at the start of the function keeps only the last run's samples.
std::vector<double> filterUs;

void BM_AutocompleteFilter(benchmark::State &state)
{
    const int count = smoke() ? 1000 : 10'000;
    std::vector<QString> keys;
    for (const HUI::AutocompleteItem &item : suggestions(count)) {
        // The keys are prepared outside the timed loop, so the figure covers matching alone.
        keys.push_back(HUI::autocompleteKey(item.text));
    }
    const QString word = QStringLiteral("applicati");
    filterUs.clear();
    int k = 0;
    for (auto _ : state) {
        // Cycles through prefixes of 1 to 9 letters: "a", "ap", up to "applicati", then "a" again.
        const QString prefix = word.left(k++ % word.size() + 1);
        QElapsedTimer timer;
        timer.start();
        // The result is a temporary destroyed at the end of this statement, so freeing it is part
        // of the measured time.
        benchmark::DoNotOptimize(HUI::autocompleteMatches(keys, prefix));
        filterUs.push_back(double(timer.nsecsElapsed()) / 1e3);
    }
}
// A fixed 900 iterations gives each of the nine prefixes exactly 100 samples.
BENCHMARK(BM_AutocompleteFilter)->Unit(benchmark::kMicrosecond)->Iterations(900);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // A blinking caret would draw between keys.
    QApplication::setCursorFlashTime(0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    const QString text = megabyte(smoke() ? 2000 : 20'000);
    std::string sentence;
    // The sentence has 44 characters with its trailing space, so a full run types 220 keys. It
    // holds only lower-case letters and spaces, all of which typed() can map.
    for (int i = 0; i < (smoke() ? 1 : 5); ++i) {
        sentence += "the quick brown fox jumps over the lazy dog ";
    }
    const std::vector<xcb_keysym_t> letters = bench::typed(sentence);
    const TextareaFigures textarea = measureTextarea(text, letters);
    const std::vector<xcb_keysym_t> autocompleteKeys = bench::typedThenErased("applicati");
    const int count = smoke() ? 1000 : 10'000;
    const int rounds = smoke() ? 1 : 10;
    const std::vector<double> autocomplete = measureAutocomplete(count, autocompleteKeys, rounds);
    std::vector<double> gnote;
    std::vector<double> rofi;
    // In a smoke run both vectors stay empty and the peers' figures are computed from nothing.
    if (!smoke()) {
        gnote = measureGnote(text, letters);
        std::vector<std::string> lines;
        for (const HUI::AutocompleteItem &item : suggestions(count)) {
            lines.push_back(item.text.toStdString());
        }
        rofi = bench::rofiKeystrokeMs(lines, autocompleteKeys, rounds);
    }
    const double ours = bench::percentile(textarea.keys, 0.99);
    const double gnoteP99 = bench::percentile(gnote, 0.99);
    const double completion = bench::percentile(autocomplete, 0.99);
    const double rofiP99 = bench::percentile(rofi, 0.99);
    bench::printHeadline("textarea_1mb_set_ms", textarea.setMs, "ms");
    bench::printHeadline("textarea_1mb_loaded_ms", textarea.loadedMs, "ms");
    bench::printHeadline("textarea_1mb_keystroke_median", bench::median(textarea.keys), "ms", 2);
    bench::printHeadline("gnote_1mb_keystroke_median", bench::median(gnote), "ms", 2);
    bench::printHeadline("autocomplete_10k_keystroke_median", bench::median(autocomplete), "ms", 2);
    bench::printHeadline("rofi_10k_keystroke_median", bench::median(rofi), "ms", 2);
    // The samples are in microseconds; the division brings them to the unit printed.
    bench::printHeadline(
        "autocomplete_filter_p99", bench::percentile(filterUs, 0.99) / 1000, "ms", 3);
    bench::printHeadline("textarea_1mb_keystroke_p99", ours, "ms", 2);
    bench::printHeadline("gnote_1mb_keystroke_p99", gnoteP99, "ms", 2);
    bench::printHeadline("autocomplete_10k_keystroke_p99", completion, "ms", 2);
    bench::printHeadline("rofi_10k_keystroke_p99", rofiP99, "ms", 2);
    // Below 1 means our widget was faster at the 99th percentile. A peer whose figure is not above
    // 0 gives a ratio of 0 instead of a division by zero.
    bench::printHeadline("textarea_to_gnote_ratio", gnoteP99 > 0 ? ours / gnoteP99 : 0, "x", 2);
    bench::printHeadline(
        "autocomplete_to_rofi_ratio", rofiP99 > 0 ? completion / rofiP99 : 0, "x", 2);
    // Only our own widgets decide the exit code: a missing gnote or rofi does not fail the run,
    // but no samples from the text area or the autocomplete does.
    return textarea.keys.empty() || autocomplete.empty() ? 1 : 0;
}
