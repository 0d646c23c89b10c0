#include "app/dictation/ClipboardPasteHelper.h"
#include "app/dictation/PasteManager.h"
#include "app/dictation/PasteQueue.h"
#include "app/dictation/SavedPasteboardItem.h"
#include "platform/core/FakeClock.h"
#include "platform/core/Log.h"
#include "platform/desktop/NullDesktopBackend.h"
#include "tests/app/dictation/FakeDesktopBackend.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

QByteArray smallPng()
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void setUserClipboard(const QString &text = QStringLiteral("user's text"))
{
    auto *data = new QMimeData;
    data->setData(QStringLiteral("text/plain"), text.toUtf8());
    data->setData(QStringLiteral("text/html"), QByteArrayLiteral("<b>user's</b> text"));
    data->setData(QStringLiteral("image/png"), smallPng());
    QGuiApplication::clipboard()->setMimeData(data);
}

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

bool clipboardIsUsers()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->data(QStringLiteral("text/plain")) == "user's text"
        && data->data(QStringLiteral("text/html")) == "<b>user's</b> text"
        && data->data(QStringLiteral("image/png")) == smallPng()
        && !data->hasFormat(PasteboardSnapshot::ownMimeType);
}

class PasteTiming : public testing::Test
{
protected:
    void SetUp() override
    {
        manager.setBackend(&backend);
        helper.setBackend(&backend);
        setUserClipboard();
    }
    void TearDown() override
    {
        scope.clock.advance(5000);
        ASSERT_FALSE(PasteQueue::shared().isBusy());
        PasteQueue::shared().setBackend(nullptr);
    }

    FakeClockScope scope;
    FakeDesktopBackend backend;
    PasteManager manager;
    ClipboardPasteHelper helper;
    QList<PasteOutcome> outcomes;
};

struct TimingCase
{
    const char *label;
    bool dictation;
    qint64 keysAtMs;
    qint64 restoreAtMs;
};

void PrintTo(const TimingCase &c, std::ostream *os)
{
    *os << c.label;
}

class PasteDelays
    : public PasteTiming
    , public testing::WithParamInterface<TimingCase>
{
};

TEST_P(PasteDelays, SendKeysAndRestoreTheWholeClipboardOnTime)
{
    const TimingCase &c = GetParam();
    Log::Capture log;
    auto record = [&](const PasteOutcome &outcome) { outcomes.append(outcome); };
    QObject::connect(&manager, &PasteManager::pasteFinished, record);
    QObject::connect(&helper, &ClipboardPasteHelper::pasteFinished, record);
    if (c.dictation) {
        EXPECT_TRUE(manager.pasteText(QStringLiteral("dictated")));
    } else {
        helper.paste(QStringLiteral("dictated"));
    }
    EXPECT_EQ(clipboardText(), QStringLiteral("dictated"))
        << "on the clipboard when the call returns";

    scope.clock.advance(c.keysAtMs - 1);
    EXPECT_TRUE(backend.sent.isEmpty());
    scope.clock.advance(1);
    EXPECT_EQ(backend.sent, QStringList {QStringLiteral("Ctrl+V")});
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_TRUE(outcomes[0].keysSent);
    EXPECT_EQ(outcomes[0].textLength, 8);

    scope.clock.advance(c.restoreAtMs - c.keysAtMs - 1);
    EXPECT_EQ(clipboardText(), QStringLiteral("dictated"));
    scope.clock.advance(1);
    EXPECT_TRUE(clipboardIsUsers()) << "text, HTML and PNG back, without our mark";
    EXPECT_FALSE(PasteQueue::shared().isBusy());
    const QString tag = c.dictation ? QString() : QStringLiteral("[ClipboardPasteHelper] ");
    EXPECT_TRUE(
        log.contains(QStringLiteral("📋 ") + tag + QStringLiteral("Restored 1 clipboard item(s)")));
    if (c.dictation) {
        EXPECT_TRUE(log.contains(QStringLiteral(
            R"(📋 Saved 1 clipboard item(s) with types: ["image/png", "text/html", "text/plain"])")));
        EXPECT_TRUE(log.contains(QStringLiteral("Pasted text via Ctrl+V simulation")));
    } else {
        EXPECT_TRUE(
            log.contains(QStringLiteral("📋 [ClipboardPasteHelper] Saved 1 clipboard item(s)")));
    }
    EXPECT_FALSE(log.contains(QStringLiteral("dictated"))) << "the text itself is never logged";
}

INSTANTIATE_TEST_SUITE_P(Owners, PasteDelays,
    testing::Values(
        TimingCase {"dictation", true, 100, 600}, TimingCase {"omnibar", false, 10, 210}),
    [](const testing::TestParamInfo<TimingCase> &info) { return std::string(info.param.label); });

struct ReadCase
{
    const char *label;
    bool dictation;
    // When the target reads our clipboard, from the call (the keys go at 100 or 10 ms).
    std::vector<qint64> readsAtMs;
    qint64 restoreAtMs;
};

void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.label;
}

class PasteReads
    : public PasteTiming
    , public testing::WithParamInterface<ReadCase>
{
};

TEST_P(PasteReads, TheClipboardComesBackOnlyAfterTheTargetReadIt)
{
    const ReadCase &c = GetParam();
    backend.reads = SelectionReads {};
    Log::Capture log;
    if (c.dictation) {
        ASSERT_TRUE(manager.pasteText(QStringLiteral("dictated")));
    } else {
        helper.paste(QStringLiteral("dictated"));
    }
    for (qint64 t = 1; t < c.restoreAtMs; ++t) {
        scope.clock.advance(1);
        if (std::find(c.readsAtMs.begin(), c.readsAtMs.end(), t) != c.readsAtMs.end()) {
            backend.targetReads();
        }
        ASSERT_EQ(clipboardText(), QStringLiteral("dictated")) << "restored early, at " << t;
    }
    EXPECT_EQ(backend.sent.size(), 1);
    scope.clock.advance(1);
    EXPECT_TRUE(clipboardIsUsers());
    EXPECT_EQ(log.contains(QStringLiteral("No program read the pasted text within 2000 ms")),
        c.restoreAtMs - (c.dictation ? 100 : 10) == 2000);
}

INSTANTIATE_TEST_SUITE_P(Targets, PasteReads,
    testing::Values(ReadCase {"read_at_once", false, {15}, 210},
        ReadCase {"read_after_the_usual_delay", false, {460}, 560},
        ReadCase {"several_formats_one_after_another", false, {160, 250}, 350},
        ReadCase {"a_read_before_the_keys_is_not_the_target", false, {5}, 2010},
        ReadCase {"keys_no_program_took", false, {}, 2010},
        ReadCase {"dictation_keeps_its_longer_delay", true, {120}, 600}),
    [](const testing::TestParamInfo<ReadCase> &info) { return std::string(info.param.label); });

TEST_F(PasteTiming, OverlappingPastesQueueAndRestoreTheFirstSnapshotOnce)
{
    Log::Capture log;
    QObject::connect(
        &manager, &PasteManager::pasteFinished, [&](const PasteOutcome &o) { outcomes.append(o); });
    ASSERT_TRUE(manager.pasteText(QStringLiteral("first")));
    scope.clock.advance(300);
    ASSERT_TRUE(manager.pasteText(QStringLiteral("second")));
    helper.paste(QStringLiteral("third"));
    EXPECT_TRUE(log.contains(QStringLiteral("📋 Paste queued behind the paste in progress")));
    EXPECT_EQ(clipboardText(), QStringLiteral("first")) << "the pending paste keeps its text";

    scope.clock.advance(300); // 600: the first paste is done, the second takes its turn
    EXPECT_EQ(clipboardText(), QStringLiteral("second"));
    EXPECT_EQ(backend.sent.size(), 1);
    scope.clock.advance(100); // 700: the second's keys
    EXPECT_EQ(backend.sent.size(), 2);
    scope.clock.advance(500); // 1200: the third's text, keys 10 ms later
    EXPECT_EQ(clipboardText(), QStringLiteral("third"));
    scope.clock.advance(10);
    EXPECT_EQ(backend.sent.size(), 3);
    scope.clock.advance(199);
    EXPECT_EQ(clipboardText(), QStringLiteral("third"));
    scope.clock.advance(1);
    EXPECT_TRUE(clipboardIsUsers()) << "the user's clipboard, not a pasted text";
    EXPECT_EQ(log.count(QStringLiteral("Saved 1 clipboard item(s)")), 1);
    EXPECT_EQ(log.count(QStringLiteral("Restored 1 clipboard item(s)")), 1);
    EXPECT_EQ(outcomes.size(), 2);
}

TEST_F(PasteTiming, KeepsACopyTheUserMadeAfterThePaste)
{
    Log::Capture log;
    ASSERT_TRUE(manager.pasteText(QStringLiteral("dictated")));
    scope.clock.advance(300);
    auto *copied = new QMimeData;
    copied->setText(QStringLiteral("copied meanwhile"));
    QGuiApplication::clipboard()->setMimeData(copied);
    scope.clock.advance(300);
    EXPECT_EQ(clipboardText(), QStringLiteral("copied meanwhile"));
    EXPECT_TRUE(log.contains(
        QStringLiteral("📋 Clipboard changed since the paste - keeping the new contents")));
}

TEST_F(PasteTiming, AnEmptyClipboardLeavesThePastedTextThere)
{
    QGuiApplication::clipboard()->clear();
    Log::Capture log;
    ASSERT_TRUE(manager.pasteText(QString()));
    scope.clock.advance(600);
    EXPECT_EQ(backend.sent.size(), 1) << "an empty text is pasted like any other";
    EXPECT_TRUE(log.contains(QStringLiteral("📋 No clipboard contents to restore")));
    EXPECT_TRUE(log.contains(QStringLiteral("📋 Saved 0 clipboard item(s) with types: []")));
}

TEST_F(PasteTiming, KeysThatCannotBeSentAreReportedAndTheTextStays)
{
    backend.failure = QStringLiteral("the X server refused a synthetic key (error 17)");
    Log::Capture log;
    QObject::connect(
        &manager, &PasteManager::pasteFinished, [&](const PasteOutcome &o) { outcomes.append(o); });
    ASSERT_TRUE(manager.pasteText(QStringLiteral("dictated")));
    scope.clock.advance(2000);
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_FALSE(outcomes[0].keysSent);
    EXPECT_EQ(outcomes[0].failure, backend.failure);
    EXPECT_TRUE(
        outcomes[0].failureMessage().contains(QStringLiteral("The text is on the clipboard")));
    EXPECT_EQ(clipboardText(), QStringLiteral("dictated")) << "left for the user to paste";
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to send Ctrl+V: ") + backend.failure));
    EXPECT_FALSE(log.contains(QStringLiteral("Pasted text via")));
}

TEST_F(PasteTiming, TerminalsGetTheirOwnPasteKeys)
{
    FrontmostApplication terminal;
    terminal.window = 1;
    terminal.wmClassInstance = QStringLiteral("gnome-terminal-server");
    terminal.wmClassClass = QStringLiteral("Gnome-terminal");
    backend.front = terminal;
    helper.paste(QStringLiteral("ls"));
    scope.clock.advance(10);
    EXPECT_EQ(backend.sent, QStringList {QStringLiteral("Ctrl+Shift+V")});
}

TEST_F(PasteTiming, WithoutSyntheticKeysTheTextIsOnlyLeftOnTheClipboard)
{
    NullDesktopBackend wayland(QStringLiteral("Wayland session"));
    manager.setBackend(&wayland);
    Log::Capture log;
    bool finished = false;
    QObject::connect(&manager, &PasteManager::pasteFinished, [&] { finished = true; });
    EXPECT_FALSE(manager.pasteText(QStringLiteral("dictated")));
    EXPECT_EQ(scope.clock.pendingCount(), 0) << "no keys, no restore";
    EXPECT_FALSE(PasteQueue::shared().isBusy());
    scope.clock.advance(1000);
    EXPECT_FALSE(finished);
    EXPECT_EQ(clipboardText(), QStringLiteral("dictated"));
    EXPECT_TRUE(log.contains(QStringLiteral("🔍 Accessibility permission check result: false")));
    EXPECT_TRUE(log.contains(
        QStringLiteral("⚠️ Accessibility permission not granted. Cannot paste text.")));
    EXPECT_TRUE(log.contains(
        QStringLiteral("✓ Text copied to clipboard. You can paste it manually with Ctrl+V")));
}

} // namespace
