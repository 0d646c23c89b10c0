#include "app/dictation/ClipboardPasteHelper.h"
#include "app/dictation/PasteManager.h"
#include "app/dictation/PasteQueue.h"
#include "platform/core/Log.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/TextFieldProcess.h"
#include "tests/support/lib/UsersClipboard.h"
#include "tests/support/lib/XtermProcess.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

class PasteIntoApplications : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!DesktopTools::hasX11Desktop()) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session (X11)";
        }
        // Another application owns the user's clipboard, as it would after a copy.
        owner = std::make_unique<TextFieldProcess>(QStringLiteral(TAVRIN_TEXT_FIELD),
            QStringList {QStringLiteral("--title"), QStringLiteral("owner")});
        ASSERT_TRUE(owner->start());
        ASSERT_TRUE(owner->setClipboard(usersClipboard()));
    }

    bool waitForIdle()
    {
        return waitUntil([] { return !PasteQueue::shared().isBusy(); }, 10000);
    }

    std::unique_ptr<TextFieldProcess> owner;
    QList<PasteOutcome> outcomes;
};

TEST_F(PasteIntoApplications, DictationPastesIntoAQtFieldAndBringsTheClipboardBack)
{
    TextFieldProcess field(QStringLiteral(TAVRIN_TEXT_FIELD));
    ASSERT_TRUE(field.start());
    ASSERT_TRUE(DesktopTools::activate(field.windowId()));
    PasteManager manager;
    QObject::connect(
        &manager, &PasteManager::pasteFinished, [&](const PasteOutcome &o) { outcomes.append(o); });

    ASSERT_TRUE(manager.pasteText(QStringLiteral("Grüße aus dem Diktat 😀")));
    EXPECT_TRUE(field.waitForText(QStringLiteral("Grüße aus dem Diktat 😀")));
    ASSERT_TRUE(waitForIdle());
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_TRUE(outcomes[0].keysSent) << outcomes[0].failure.toStdString();
    EXPECT_EQ(outcomes[0].keys, QStringLiteral("Ctrl+V"));
    EXPECT_TRUE(comesBackToTheUser(*owner));
}

TEST_F(PasteIntoApplications, DictationPastesIntoXtermThroughPrimary)
{
    XtermProcess xterm;
    ASSERT_TRUE(xterm.start());
    ASSERT_TRUE(DesktopTools::activate(xterm.windowId()));
    ASSERT_TRUE(owner->setPrimary(QStringLiteral("the user's selection")));
    PasteManager manager;
    QObject::connect(
        &manager, &PasteManager::pasteFinished, [&](const PasteOutcome &o) { outcomes.append(o); });

    ASSERT_TRUE(manager.pasteText(QStringLiteral("echo dictated")));
    EXPECT_TRUE(xterm.waitForReceived(QStringLiteral("echo dictated")))
        << xterm.received().toStdString();
    ASSERT_TRUE(waitForIdle());
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_EQ(outcomes[0].keys, QStringLiteral("Shift+Insert"));
    EXPECT_EQ(outcomes[0].target, QStringLiteral("XTerm"));
    EXPECT_TRUE(comesBackToTheUser(*owner));
    EXPECT_EQ(QGuiApplication::clipboard()->text(QClipboard::Selection),
        QStringLiteral("the user's selection"));
}

TEST_F(PasteIntoApplications, XtermPasteLeavesNoSelectionWhereThereWasNone)
{
    XtermProcess xterm;
    ASSERT_TRUE(xterm.start());
    ASSERT_TRUE(DesktopTools::activate(xterm.windowId()));
    QGuiApplication::clipboard()->clear(QClipboard::Selection);
    PasteManager manager;
    ASSERT_TRUE(manager.pasteText(QStringLiteral("dictated")));
    EXPECT_TRUE(xterm.waitForReceived(QStringLiteral("dictated")));
    ASSERT_TRUE(waitForIdle());
    EXPECT_FALSE(QGuiApplication::clipboard()->ownsSelection());
    EXPECT_TRUE(QGuiApplication::clipboard()->text(QClipboard::Selection).isEmpty());
}

TEST_F(PasteIntoApplications, OmnibarPastesAndRestores)
{
    TextFieldProcess field(QStringLiteral(TAVRIN_TEXT_FIELD), {QStringLiteral("--text-edit")});
    ASSERT_TRUE(field.start());
    ASSERT_TRUE(DesktopTools::activate(field.windowId()));
    ClipboardPasteHelper helper;
    QObject::connect(&helper, &ClipboardPasteHelper::pasteFinished,
        [&](const PasteOutcome &o) { outcomes.append(o); });

    helper.paste(QStringLiteral("line one\nline two"));
    EXPECT_TRUE(field.waitForText(QStringLiteral("line one\nline two")));
    ASSERT_TRUE(waitForIdle());
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_TRUE(outcomes[0].keysSent);
    EXPECT_TRUE(comesBackToTheUser(*owner));
}

TEST_F(PasteIntoApplications, ACopyMadeBeforeTheRestoreIsNotClobbered)
{
    TextFieldProcess field(QStringLiteral(TAVRIN_TEXT_FIELD));
    ASSERT_TRUE(field.start());
    ASSERT_TRUE(DesktopTools::activate(field.windowId()));
    PasteManager manager;
    QObject::connect(
        &manager, &PasteManager::pasteFinished, [&](const PasteOutcome &o) { outcomes.append(o); });
    Log::Capture log;

    ASSERT_TRUE(manager.pasteText(QStringLiteral("dictated")));
    ASSERT_TRUE(field.waitForText(QStringLiteral("dictated")));
    ASSERT_TRUE(waitUntil([&] { return !outcomes.isEmpty(); }, 5000));
    // The user copies something in the half second before the restore.
    const TextFieldProcess::Formats copied {
        {QStringLiteral("text/plain"), QByteArrayLiteral("copied meanwhile")}};
    ASSERT_TRUE(owner->setClipboard(copied));
    ASSERT_TRUE(waitForIdle());
    EXPECT_TRUE(log.contains(
        QStringLiteral("📋 Clipboard changed since the paste - keeping the new contents")));
    const std::optional<TextFieldProcess::Formats> dump = owner->dumpClipboard();
    ASSERT_TRUE(dump.has_value());
    EXPECT_EQ(dump->value(QStringLiteral("text/plain")), QByteArrayLiteral("copied meanwhile"));
}

} // namespace
