// The themed text input and text area on the real X clipboard of the private session, against
// another program's field (tests/support-apps/text-field): what is copied arrives byte for byte,
// what the other program offers is pasted as plain text, and nothing is lost in either direction.
#include "HaldenKit/Components/TextInput.h"
#include "HaldenKit/Components/Textarea.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/TextFieldProcess.h"

#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Types one chord into whatever window holds the X focus, so focusOurs() or the peer's activation
// has to come first. The widget handles the key later in its event loop, which is why the tests
// poll for the effect instead of checking at once.
bool key(const QString &keys)
{
    return DesktopTools::xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

// The clipboard's plain text as the other program reads it.
QByteArray plainTextOf(const TextFieldProcess::Formats &formats)
{
    // Tried in this order: the two names that fix the encoding as UTF-8 come before the bare
    // text/plain, which names no charset.
    for (const QString &name : {QStringLiteral("text/plain;charset=utf-8"),
             QStringLiteral("UTF8_STRING"), QStringLiteral("text/plain")}) {
        if (formats.contains(name)) {
            return formats.value(name);
        }
    }
    // No text format gives an empty array, the same as empty text. The copy test can't be fooled
    // by that, since its cases all expect some text.
    return {};
}

// Shows one single-line and one multi-line field, each on its own binding, beside a second process
// that has its own field. The tests drive the fields with real key presses and read the result
// from the binding or from the peer.
class TextInputsOnTheClipboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!DesktopTools::hasX11Desktop()) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session (X11)";
        }
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Text inputs"));
        HUI::withTheme(window.get(), Theme::light());
        HUI::withThemeColorScheme(window.get());
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(12);
        // Held by raw pointer: once the layout takes them, the window is the parent of both fields
        // and deletes them.
        input = new HUI::TextInput(QStringLiteral("Title"), title);
        input->block().setAccessibleName(QStringLiteral("Title"));
        area = new HUI::Textarea(QStringLiteral("Write a note..."), body);
        area->block();
        layout->addWidget(input);
        layout->addWidget(area);
        layout->addStretch(1);
        window->resize(460, 300);
        window->move(80, 80);
        window->show();
        // A failed ASSERT here leaves SetUp, and gtest then doesn't run the test body, so tests
        // can rely on the focus and the pointers.
        ASSERT_TRUE(focusOurs());

        peer = std::make_unique<TextFieldProcess>(QStringLiteral(TAVRIN_TEXT_FIELD));
        ASSERT_TRUE(peer->start()) << "the other program's field never showed";
        // Showing the peer's window can take the focus away, so ours is brought back before the
        // test types anything.
        ASSERT_TRUE(focusOurs());
    }

    // Our window active with the X input focus, so xdotool's keys reach it.
    bool focusOurs()
    {
        // winId() creates the native window if there is none yet; X window ids fit in 32 bits.
        const auto id = quint32(window->winId());
        // The steps build on each other and stop at the first failure: raise the window, move the
        // X input focus, then wait until Qt itself has seen the activation. Without the last wait,
        // setFocus() could run while Qt still takes the window for inactive.
        return DesktopTools::activate(id)
            && DesktopTools::xdotool(
                {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(id)})
            && waitUntil([&] { return window->isActiveWindow(); }, 5000);
    }

    bool focusEditor(QWidget *editor)
    {
        // hasFocus() becomes true only in the active window, so focusOurs() has to have succeeded
        // before this.
        editor->setFocus(Qt::OtherFocusReason);
        return waitUntil([&] { return editor->hasFocus(); }, 5000);
    }

    void screenshot(const QString &name)
    {
        // Lets pending paint events reach the screen before it is grabbed.
        QCoreApplication::processEvents();
        const QPoint at = window->mapToGlobal(QPoint(0, 0));
        // Window 0 means the whole screen, cut to our rectangle, so the picture shows what is
        // really displayed, including anything that covers the window.
        const QImage image = QGuiApplication::primaryScreen()
                                 ->grabWindow(0, at.x(), at.y(), window->width(), window->height())
                                 .toImage();
        const QString folder = QStringLiteral(SCREENSHOT_DIR);
        QDir().mkpath(folder);
        // The ASSERT leaves just this helper; the calling test goes on after a failed save.
        ASSERT_TRUE(image.save(QDir(folder).filePath(name + QStringLiteral(".png"))));
    }

    // Members are destroyed in reverse order: the peer, then the window with its fields, and the
    // bindings last. Keep the bindings declared before the window so that the fields don't outlive
    // them.
    HUI::Binding<QString> title;
    HUI::Binding<QString> body;
    std::unique_ptr<QWidget> window;
    HUI::TextInput *input = nullptr;
    HUI::Textarea *area = nullptr;
    std::unique_ptr<TextFieldProcess> peer;
};

TEST_F(TextInputsOnTheClipboard, CopiedTextReachesAnotherProgramByteForByte)
{
    screenshot(QStringLiteral("rest"));
    struct Case
    {
        const char *name;
        bool multiLine;
        QString text;
    };
    // The emoji row has 16 UTF-16 units but 30 UTF-8 bytes, with surrogate pairs and zero-width
    // joiners, so cutting or re-encoding it anywhere would show. The last row checks that line
    // breaks and the tab survive.
    const Case cases[] = {
        {"plain words in the input", false, QStringLiteral("Quarterly plan")},
        {"an emoji family and a flag", false,
            QString::fromUtf8("ok \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F"
                              "\x91\xA7 \xF0\x9F\x87\xA9\xF0\x9F\x87\xAA")},
        {"Hebrew in the text area", true, QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D")},
        {"lines and a tab in the text area", true,
            QStringLiteral("first line\n\tsecond line\nthird")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The two editors are of different classes, so one branch is cast to QWidget to give the
        // conditional a common type.
        QWidget *editor = c.multiLine ? static_cast<QWidget *>(area->editor()) : input->editor();
        (c.multiLine ? body : title).set(c.text);
        ASSERT_TRUE(focusEditor(editor));
        ASSERT_TRUE(key(QStringLiteral("ctrl+a")));
        ASSERT_TRUE(key(QStringLiteral("ctrl+c")));
        QByteArray copied;
        // The other program asks our process; the loop here keeps answering while it waits.
        EXPECT_TRUE(waitUntil(
            [&] {
                // An early poll may still read the previous case's text, or nothing. Comparing
                // with this case's text keeps the loop waiting, and as the texts all differ, a
                // stale clipboard can't pass.
                const auto formats = peer->dumpClipboard();
                copied = formats ? plainTextOf(*formats) : QByteArray();
                return copied == c.text.toUtf8();
            },
            10000))
            << "the other program read " << copied.toStdString();
    }
    ASSERT_TRUE(focusEditor(area->editor()));
    ASSERT_TRUE(key(QStringLiteral("ctrl+a")));
    screenshot(QStringLiteral("selected"));
}

TEST_F(TextInputsOnTheClipboard, AnotherProgramsRichClipboardPastesAsPlainText)
{
    struct Case
    {
        const char *name;
        bool multiLine;
        QByteArray plain;
        QByteArray html;
    };
    // Each row offers the same words twice, as plain text and as HTML; the field must end up with
    // the plain form, line break included.
    const Case cases[] = {
        {"bold words into the input", false, "bold words", "<b>bold</b> words"},
        {"a list into the text area", true, "one\ntwo", "<ul><li>one</li><li>two</li></ul>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HUI::Binding<QString> &binding = c.multiLine ? body : title;
        // Starts each case from the same text, so what the previous case pasted doesn't count.
        binding.set(QStringLiteral("Draft: "));
        ASSERT_TRUE(peer->setClipboard(
            {{QStringLiteral("text/plain"), c.plain}, {QStringLiteral("text/html"), c.html}}));
        QWidget *editor = c.multiLine ? static_cast<QWidget *>(area->editor()) : input->editor();
        ASSERT_TRUE(focusEditor(editor));
        // The paste goes in at the cursor, so the cursor must stand behind "Draft: " for the
        // expected text to come out.
        ASSERT_TRUE(key(QStringLiteral("ctrl+End")));
        ASSERT_TRUE(key(QStringLiteral("ctrl+v")));
        const QString expected = QStringLiteral("Draft: ") + QString::fromUtf8(c.plain);
        EXPECT_TRUE(waitUntil([&] { return binding.get() == expected; }, 5000))
            << "the binding holds " << binding.get().toStdString();
        // Undo takes the paste back as one step.
        ASSERT_TRUE(key(QStringLiteral("ctrl+z")));
        EXPECT_TRUE(waitUntil([&] { return binding.get() == QStringLiteral("Draft: "); }, 5000))
            << "after undo the binding holds " << binding.get().toStdString();
        // Redo must bring back the whole paste, just as undo removed the whole of it.
        ASSERT_TRUE(key(QStringLiteral("ctrl+shift+z")));
        EXPECT_TRUE(waitUntil([&] { return binding.get() == expected; }, 5000));
    }
    screenshot(QStringLiteral("pasted"));
}

TEST_F(TextInputsOnTheClipboard, TextCutFromTheAreaPastesIntoAnotherProgram)
{
    body.set(QStringLiteral("keep this, move this"));
    ASSERT_TRUE(focusEditor(area->editor()));
    QTextCursor cursor = area->editor()->textCursor();
    // "keep this, " is 11 characters long, so the anchor stays at 11 and the selection runs over
    // "move this" to the end.
    cursor.setPosition(11);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    // textCursor() returns a copy; the selection takes effect only when it is set back.
    area->editor()->setTextCursor(cursor);
    ASSERT_TRUE(key(QStringLiteral("ctrl+x")));
    // Waiting here makes sure that the cut is done before the focus moves to the other program.
    EXPECT_TRUE(waitUntil([&] { return body.get() == QStringLiteral("keep this, "); }, 5000));

    // Empties the peer's field, so that the text awaited below can come only from the paste.
    peer->setText(QString());
    ASSERT_TRUE(peer->activate());
    ASSERT_TRUE(DesktopTools::activate(peer->windowId()));
    ASSERT_TRUE(key(QStringLiteral("ctrl+v")));
    // On X11 the data is fetched from the owning process at paste time, so our process has to
    // answer before the text can appear there.
    EXPECT_TRUE(peer->waitForText(QStringLiteral("move this"), 10000))
        << "the other program holds " << peer->text().toStdString();
}

} // namespace
