#include "SettingsFixture.h"

#include "app/settings/SnippetCard.h"
#include "app/settings/SnippetEditSheet.h"
#include "app/settings/TextSnippetsSettingsView.h"

#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/ConfirmationDialog.h"
#include "HaldenKit/Components/FormControl.h"
#include "HaldenKit/Components/Heading.h"
#include "HaldenKit/Components/IconButton.h"
#include "HaldenKit/Components/PortalContainerView.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/TextInput.h"
#include "HaldenKit/Components/Textarea.h"
#include "HaldenKit/Components/ToggleSwitch.h"
#include "HaldenKit/Theme/ReduceMotion.h"

#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

class SnippetSettingsTest : public SettingsFixture
{
protected:
    template<typename View>
    View *host(View *view)
    {
        window = std::make_unique<HUI::PortalContainerView>(view);
        window->resize(640, 640);
        window->show();
        drain();
        return view;
    }

    SnippetEditSheet *sheet(std::optional<TextSnippet> snippet = std::nullopt)
    {
        return host(new SnippetEditSheet(
            std::move(snippet), [this](const TextSnippet &s) { saved = s; },
            [this] { ++cancels; }));
    }

    static void type(QWidget *field, const QString &text)
    {
        field->setFocus();
        QTest::keyClicks(field, text);
    }

    // One edit, as a paste is.
    static void replace(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        field->selectAll();
        field->insert(text);
    }

    static TextSnippet snippet(
        const QString &name, bool enabled = true, const QString &trigger = QStringLiteral("sig"))
    {
        return {QUuid::createUuid(), name, trigger, QStringLiteral("Best regards,\nAda"), enabled};
    }

    std::unique_ptr<HUI::PortalContainerView> window;
    std::optional<TextSnippet> saved;
    int cancels = 0;
};

TEST_F(SnippetSettingsTest, TriggerFollowsTheNameUntilTheUserChangesIt)
{
    struct Step
    {
        const char *field; // "name" or "trigger": the text typed replaces the field's text
        QString typed;
        QString trigger; // the trigger afterwards
    };
    struct Case
    {
        const char *name;
        bool existing;
        std::vector<Step> steps;
    };
    const Case cases[] {
        {"follows, lower-cased with its blanks", false,
            {{"name", QStringLiteral(" Work Email "), QStringLiteral(" work email ")},
                {"name", QStringLiteral("ÉCOLE"), QStringLiteral("école")}}},
        {"a different trigger detaches", false,
            {{"name", QStringLiteral("Home"), QStringLiteral("home")},
                {"trigger", QStringLiteral("house"), QStringLiteral("house")},
                {"name", QStringLiteral("Home address"), QStringLiteral("house")}}},
        {"typing the lower-cased name keeps following", false,
            {{"name", QStringLiteral("Sig"), QStringLiteral("sig")},
                {"trigger", QStringLiteral("sig"), QStringLiteral("sig")},
                {"name", QStringLiteral("Sign"), QStringLiteral("sign")}}},
        {"clearing it detaches", false,
            {{"name", QStringLiteral("Sig"), QStringLiteral("sig")},
                {"trigger", QString(), QString()},
                {"name", QStringLiteral("Signature"), QString()}}},
        {"an existing snippet never follows", true,
            {{"name", QStringLiteral("Other"), QStringLiteral("sig")}}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        SnippetEditSheet *view
            = sheet(each.existing ? std::optional(snippet(QStringLiteral("Sig"))) : std::nullopt);
        for (const Step &step : each.steps) {
            replace(QLatin1String(step.field) == QLatin1String("name")
                    ? view->nameField()->editor()
                    : view->triggerField()->editor(),
                step.typed);
            EXPECT_EQ(view->voiceTrigger(), step.trigger)
                << step.field << " " << step.typed.toStdString();
            EXPECT_EQ(view->triggerField()->editor()->text(), step.trigger) << "the field shows it";
        }
    }
}

TEST_F(SnippetSettingsTest, SaveNeedsANameAndTextAndTrimsSpacesOnly)
{
    struct Case
    {
        const char *name;
        QString typedName;
        QString text;
        QString trigger;
        bool valid;
    };
    const Case cases[] {
        {"blank name", QStringLiteral("  \u00a0"), QStringLiteral("x"), {}, false},
        {"blank and tab text", QStringLiteral("n"), QStringLiteral(" \t "), {}, false},
        {"line breaks are text", QStringLiteral("n"), QStringLiteral("\n\n"), {}, true},
        {"a trigger with ) can never match", QStringLiteral("n"), QStringLiteral("x"),
            QStringLiteral("smile :)"), false},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        SnippetEditSheet *view = sheet();
        replace(view->nameField()->editor(), each.typedName);
        view->expansionField()->editor()->insertPlainText(each.text);
        if (!each.trigger.isEmpty()) {
            replace(view->triggerField()->editor(), each.trigger);
        }
        EXPECT_EQ(view->saveButton()->isEnabled(), each.valid);
        const bool warned = view->triggerForm()->validationView() != nullptr;
        EXPECT_EQ(warned, each.trigger.contains(QLatin1Char(')')));
    }

    SnippetEditSheet *view = sheet();
    replace(view->nameField()->editor(), QStringLiteral("\t Address  "));
    view->expansionField()->editor()->insertPlainText(QStringLiteral(" 1 Main St\n"));
    QTest::mouseClick(view->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->name, QStringLiteral("Address"));
    EXPECT_EQ(saved->voiceTrigger, QStringLiteral("address"));
    EXPECT_EQ(saved->expansionText, QStringLiteral("1 Main St\n")) << "the line break stays";
    EXPECT_TRUE(saved->isEnabled);
    EXPECT_FALSE(saved->id.isNull());

    const TextSnippet off = snippet(QStringLiteral("Old"), false);
    view = sheet(off);
    EXPECT_EQ(view->title()->text(), QStringLiteral("Edit Snippet"));
    QTest::keyClick(view->expansionField()->editor(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(saved->id, off.id);
    EXPECT_FALSE(saved->isEnabled) << "a disabled snippet stays disabled";

    saved.reset();
    QTest::keyClick(view->nameField()->editor(), Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(saved);
}

TEST_F(SnippetSettingsTest, PaneOffersTheFirstSnippetThenCardsFollowingTheStore)
{
    auto *view = host(new TextSnippetsSettingsView(stores()));
    EXPECT_FALSE(view->addButton()->isVisible());
    EXPECT_TRUE(view->firstSnippetButton()->isVisible());

    QTest::mouseClick(view->firstSnippetButton(), Qt::LeftButton);
    ASSERT_TRUE(view->editor());
    type(view->editor()->nameField()->editor(), QStringLiteral("<b>Sig</b>"));
    view->editor()->expansionField()->editor()->insertPlainText(QStringLiteral("one\ntwo\nthree"));
    QTest::mouseClick(view->editor()->saveButton(), Qt::LeftButton);
    drain();
    EXPECT_FALSE(view->editor());
    ASSERT_EQ(view->cards().size(), 1u);
    EXPECT_TRUE(view->addButton()->isVisible());
    EXPECT_FALSE(view->firstSnippetButton()->isVisible());

    snippets.addSnippet(snippet(QStringLiteral("Blank trigger"), true, QStringLiteral("  ")));
    drain();
    ASSERT_EQ(view->cards().size(), 2u);
    SnippetCard *card = view->cards()[0];
    EXPECT_EQ(card->nameText()->text(), QStringLiteral("<b>Sig</b>")) << "shown literally";
    EXPECT_TRUE(card->triggerChip()->isVisibleTo(card));
    EXPECT_FALSE(view->cards()[1]->triggerChip()->isVisibleTo(view->cards()[1]));
    EXPECT_EQ(card->preview()->resolvedLineLimit(), 2);
    EXPECT_FALSE(card->actionsShown()) << "actions only under the pointer or focus";

    // Offscreen windows are not activated by showing; focus needs an active window.
    QApplication::setActiveWindow(window.get());
    card->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), card);
    EXPECT_TRUE(card->actionsShown());
    card->enabledSwitch()->track()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(card->enabledSwitch()->track(), Qt::Key_Space);
    EXPECT_FALSE(snippets.snippets().first().isEnabled);
    EXPECT_EQ(view->cards()[0], card) << "the card stays and keeps its focus";
    EXPECT_TRUE(card->enabledSwitch()->track()->hasFocus());
    auto *fade = qobject_cast<QGraphicsOpacityEffect *>(card->preview()->graphicsEffect());
    ASSERT_TRUE(fade);
    EXPECT_DOUBLE_EQ(fade->opacity(), 0.5);
}

TEST_F(SnippetSettingsTest, DeleteAsksWithTheNameAndCancelKeepsTheSnippet)
{
    snippets.addSnippet(snippet(QStringLiteral("Keep \"me\"")));
    auto *view = host(new TextSnippetsSettingsView(stores()));
    ASSERT_EQ(view->cards().size(), 1u);
    EXPECT_EQ(SnippetCard::deleteMessage(QStringLiteral("Keep \"me\"")),
        QStringLiteral("This will permanently delete the snippet \"Keep \"me\"\". This action "
                       "cannot be undone."));
    for (const auto gesture : {HUI::ConfirmationDialog::ConfirmationCloseGesture::cancel,
             HUI::ConfirmationDialog::ConfirmationCloseGesture::confirm}) {
        view->cards()[0]->confirmDelete();
        drain();
        // Hosted by the window, not the card.
        HUI::ConfirmationDialog *ask = view->cards()[0]->deleteQuestion();
        ASSERT_TRUE(ask);
        EXPECT_EQ(ask->objectName(), QStringLiteral("deleteSnippet"));
        EXPECT_FALSE(view->cards()[0]->isAncestorOf(ask->dialog()));
        ask->closeWithGesture(gesture);
        drain();
    }
    EXPECT_TRUE(snippets.snippets().isEmpty());
    EXPECT_TRUE(view->cards().empty());
    EXPECT_TRUE(TextSnippetManager(defaults).snippets().isEmpty()) << "stored";
}

TEST_F(SnippetSettingsTest, HoverFadesTheFillAndActionsInAndOut)
{
    snippets.addSnippet(snippet(QStringLiteral("Signature")));
    auto *view = host(new TextSnippetsSettingsView(stores()));
    SnippetCard *card = view->cards().front();
    const auto fill
        = [&] { return card->grab().toImage().pixelColor(card->width() / 2, card->height() - 3); };
    const QColor rest = fill();
    const auto pointer = [&](QEvent::Type type) {
        if (type == QEvent::Enter) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), card->mapToGlobal(QPointF(5, 5)));
            QApplication::sendEvent(card, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(card, &leave);
        }
    };

    pointer(QEvent::Enter);
    EXPECT_TRUE(card->actionsShown());
    EXPECT_TRUE(card->actions()->isVisibleTo(card)) << "the row shows as the fade starts";
    EXPECT_LT(card->hoverLevel(), 1.0) << "no fade: the hover state jumped";
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->hoverLevel() == 1.0; }, 2000));
    const QColor hovered = fill();
    EXPECT_EQ(hovered.rgb(), card->theme().bgColor.inset.toQColor().rgb())
        << "the full fill under the pointer";
    EXPECT_NE(rest, hovered);

    pointer(QEvent::Leave);
    EXPECT_FALSE(card->actionsShown());
    EXPECT_TRUE(card->actions()->testAttribute(Qt::WA_TransparentForMouseEvents))
        << "a fading-out row still takes clicks";
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->hoverLevel() == 0.0; }, 2000));
    EXPECT_FALSE(card->actions()->isVisibleTo(card));
    EXPECT_EQ(fill(), rest);

    // Pictures and reduced motion take the end state at once.
    HUI::setAnimationsFrozen(true);
    pointer(QEvent::Enter);
    EXPECT_EQ(card->hoverLevel(), 1.0);
    HUI::setAnimationsFrozen(false);
}

TEST_F(SnippetSettingsTest, ALongListBuildsItsCardsAsTheyScrollNear)
{
    for (int i = 0; i < 300; ++i) {
        snippets.addSnippet(snippet(QStringLiteral("Snippet %1").arg(i)));
    }
    auto *view = host(new TextSnippetsSettingsView(stores()));
    drain();
    const std::size_t first = view->cards().size();
    EXPECT_GE(first, 5u) << "the visible page is not filled";
    EXPECT_LT(first, 60u) << "cards far below the view were built at open";
    QScrollBar *bar = view->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);

    for (int page = 0; page < 400 && view->cards().size() < 300; ++page) {
        bar->setValue(bar->maximum());
        drain();
    }
    ASSERT_EQ(view->cards().size(), 300u);
    for (std::size_t i = 0; i < 300; ++i) {
        ASSERT_EQ(view->cards()[i]->snippet().name, QStringLiteral("Snippet %1").arg(i))
            << "out of store order";
    }

    // A change far down the list rebuilds in place, with every card built so far.
    snippets.deleteSnippet(snippets.snippets().at(10).id);
    drain();
    EXPECT_EQ(view->cards().size(), 299u);
    EXPECT_EQ(view->cards()[10]->snippet().name, QStringLiteral("Snippet 11"));
}

} // namespace
