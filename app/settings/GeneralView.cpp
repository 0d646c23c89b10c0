/*
 * Builds the general settings pane and runs the life cycle of the AI service key shown in it.
 * Typing goes through edited to a deferred flushKey, which passes the key to the configuration
 * object, while that object's signals lead back through showKeyStatus to refreshKeyControls. The
 * check state, its message and the edit counter are shared by these methods, and
 * refreshKeyControls derives the look of the key controls from them. Reading and checking the key
 * are coroutines that may outlive the pane, so they look at a guarded pointer after waiting,
 * before they touch a member.
 */
#include "app/settings/GeneralView.h"

#include "app/ai/AIConfig.h"
#include "app/ai/AIError.h"
#include "app/ai/AIModelService.h"
#include "app/ai/AIServiceSettings.h"
#include "app/ai/OpenRouterProvider.h"
#include "app/recorder/FloatingPanel.h"
#include "app/services/AnalyticsManager.h"
#include "app/settings/AttentionNotice.h"
#include "app/settings/DesktopFacilitiesSection.h"

#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/Divider.h"
#include "HaldenKit/Components/FormControl.h"
#include "HaldenKit/Components/Heading.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/SettingsToggle.h"
#include "HaldenKit/Components/Spinner.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/TextInput.h"
#include "HaldenKit/Components/ToggleSwitch.h"
#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/core/UserDefaults.h"
#include "platform/desktop/DesktopBackend.h"
#include "platform/x11/GlobalShortcutService.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString keysURL = QStringLiteral(TAVRIN_AI_KEYS_URL);
const QString onboardingCompletedKey = QStringLiteral("onboardingCompleted");
const QString onboardingCurrentStepKey = QStringLiteral("onboardingCurrentStep");
const QString hideRecordingBarKey = QStringLiteral("hideRecordingBarWhenInactive");

// Selects the field's text whenever it gains the focus, after the click placed the caret.
class SelectOnFocus : public QObject
{
public:
    using QObject::QObject;

protected:
    // The filter only watches the key field, which makes the cast valid. Selecting is put off to
    // the next turn of the event loop, with the field as context so that nothing runs if it is
    // gone by then. Returning false lets the field handle the event as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn) {
            auto *edit = static_cast<QLineEdit *>(watched);
            QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
        }
        return false;
    }
};

// Gives an address in a short form for reading: host and path stay, while a port, query or
// fragment is dropped along with the scheme.
QString withoutScheme(const QString &address)
{
    const QUrl url(address);
    return url.host() + url.path();
}

} // namespace

GeneralView::GeneralView(
    const SettingsStores &stores, std::function<void()> showOnboarding, QWidget *parent)
    : SettingsFormPane(parent), stores(stores)
{
    UserDefaults &defaults = *stores.defaults;
    // Both lambdas refer to the defaults object itself, not to the stores parameter, so that
    // object must outlive the switch. Writing goes through FloatingPanel instead of setting the
    // key here.
    HUI::Binding<bool> hideBar([&defaults] { return defaults.boolForKey(hideRecordingBarKey); },
        [&defaults](bool hide) { FloatingPanel::setHideRecordingBarWhenInactive(hide, defaults); });
    auto *barSwitch = new HUI::ToggleSwitch(hideBar);
    barSwitch->statusLabelPosition(HUI::StatusLabelPosition::end);
    addSetting(QStringLiteral("Hide Recording Bar When Inactive"), barSwitch,
        QStringLiteral("When enabled, the recording bar will only be visible\nduring recording or "
                       "when activated with shortcuts"));
    addItem(new HUI::Divider);
    addItem(keySection());
    addItem(new HUI::Divider);
    if (stores.shortcuts) {
        // Hidden where everything works, with the divider that would set it apart.
        auto *desktop = new DesktopFacilitiesSection(stores.shortcuts->desktop());
        auto *divider = new HUI::Divider;
        addItem(desktop);
        addItem(divider);
        divider->setVisible(desktop->hasNotices());
        // The section connected its own refresh to this signal in its constructor, and Qt calls
        // slots in the order they were connected. So hasNotices already gives the new answer when
        // the divider asks.
        connect(&stores.shortcuts->desktop(), &DesktopBackend::facilitiesChanged, divider,
            [desktop, divider] { divider->setVisible(desktop->hasNotices()); });
    }

    auto *onboarding
        = new HUI::Button(QStringLiteral("Show Onboarding Tutorial"), [&defaults, showOnboarding] {
              // The stored progress is reset before the callback runs, so an onboarding that reads
              // it starts at step 0.
              defaults.set(onboardingCompletedKey, false);
              defaults.set(onboardingCurrentStepKey, 0);
              if (showOnboarding) {
                  showOnboarding();
              }
          });
    onboarding->leadingVisual(QStringLiteral("lightbulb.fill"))
        .variant(HUI::ButtonVariant::primary)
        .size(HUI::ButtonSize::medium);
    auto *onboardingForm = addSetting(QStringLiteral("Help & Onboarding"), onboarding,
        QStringLiteral("Review the setup steps and usage tutorial"));
    onboardingForm->setObjectName(QStringLiteral("onboarding"));
    addItem(new HUI::Divider);

    if (stores.analytics) {
        AnalyticsManager *analytics = stores.analytics;
        HUI::Binding<bool> enabled([analytics] { return analytics->isEnabled(); },
            [analytics](bool on) { analytics->setIsEnabled(on); });
        // The setting can change outside this switch, and the binding has to be told so that the
        // toggle reads the value again.
        connect(analytics, &AnalyticsManager::isEnabledChanged, this,
            [enabled] { enabled.notifyChanged(); });
        auto *details = new QWidget;
        auto *column = new QVBoxLayout(details);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(int(theme().spacing().xsmall));
        for (const char *line :
            {"We only collect anonymous feature usage counts (e.g., number of transcriptions and "
             "AI shortcuts used). This helps us understand which features matter most and "
             "prioritize our roadmap.",
                "We never collect ANY personal data, AI inputs, AI outputs, or ANY identifiable "
                "information (not even device IDs)."}) {
            auto *text = new HUI::Text(QString::fromUtf8(line));
            text->size(HUI::TextSize::medium).variant(HUI::TextVariant::muted).multiline();
            column->addWidget(text);
        }
        auto *toggle = new HUI::SettingsToggle(QStringLiteral("Anonymous Analytics"),
            QStringLiteral("Help us improve by sharing anonymous usage data"), enabled);
        toggle->details(QStringLiteral("Read full information"), details);
        addItem(toggle);
    }

    connect(stores.aiConfig, &AIConfig::lastKeychainErrorChanged, this,
        &GeneralView::refreshKeyControls);
    connect(stores.aiConfig, &AIConfig::keyStatusChanged, this, &GeneralView::showKeyStatus);
    // The status already known fills the field first. The keyring read then starts and runs up to
    // its first wait before the constructor returns, so the controls must all exist by now.
    showKeyStatus();
    arrive();
}

// Builds the key field, its marks, the message, the buttons and the notice, and stores the
// pointers the other methods use. The closing refreshKeyControls touches all of them, so it has to
// stay after the last assignment.
QWidget *GeneralView::keySection()
{
    const auto &spacing = theme().spacing();
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(spacing.medium));

    // The themed field paints its own box: a style sheet here cost the pane a full style
    // polish each time it was built.
    auto *input
        = new HUI::TextInput(QStringLiteral(TAVRIN_AI_KEY_PLACEHOLDER), HUI::Binding<QString>());
    input->setAccessibleName(QStringLiteral("OpenRouter API Key"));
    input->setFixedWidth(350);
    field = input->editor();
    field->setObjectName(QStringLiteral("apiKeyField"));
    field->setEchoMode(QLineEdit::Password);
    field->installEventFilter(new SelectOnFocus(field));
    connect(field, &QLineEdit::textEdited, this, &GeneralView::edited);

    spinner = new HUI::Spinner;
    spinner->size(HUI::SpinnerSize::small);
    mark = new HUI::Icon;
    auto *fieldRow = new QWidget;
    auto *row = new QHBoxLayout(fieldRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(spacing.small));
    row->addWidget(input, 1);
    row->addWidget(spinner);
    row->addWidget(mark);
    row->addStretch();
    auto *form = new HUI::FormControl(
        fieldRow, settingsSectionHeading(QStringLiteral("OpenRouter API Key")));
    form->caption(QStringLiteral("Get your API key from ") + withoutScheme(keysURL));
    column->addWidget(form);

    message = new HUI::Text;
    message->size(HUI::TextSize::small).multiline();
    message->setObjectName(QStringLiteral("keyMessage"));
    column->addWidget(message);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(int(spacing.small));
    validate = new HUI::Button(QStringLiteral("Validate Key"), [this] { validateKey(); });
    validate->size(HUI::ButtonSize::small);
    auto *getKey = new HUI::Button(
        QStringLiteral("Get API Key"), [] { QDesktopServices::openUrl(QUrl(keysURL)); });
    getKey->variant(HUI::ButtonVariant::invisible).size(HUI::ButtonSize::small);
    buttons->addWidget(validate);
    buttons->addWidget(getKey);
    buttons->addStretch();
    column->addLayout(buttons);

    notice = new AttentionNotice(QStringLiteral("Add your OpenRouter API key to use AI features"));
    column->addWidget(notice);
    refreshKeyControls();
    return section;
}

// Waits for a fresh read of the key, then marks this visit's read as answered and shows the
// status. A failed read gets there as well, so the notice does not wait for an answer that will
// not come.
QCoro::Task<> GeneralView::arrive()
{
    QPointer<GeneralView> self(this);
    // Read again on every visit, so a key stored outside the app shows too; the cached status
    // filled the field meanwhile.
    try {
        co_await stores.aiConfig->readAPIKey();
    } catch (...) {
        // A key no request can carry reads as absent.
    }
    // The pane may have been closed during the wait, and its members are gone then.
    if (!self) {
        co_return;
    }
    arrived = true;
    showKeyStatus();
}

void GeneralView::showKeyStatus()
{
    const APIKeyStatus status = stores.aiConfig->keyStatus();
    // Typing wins over what the keyring says about an earlier key.
    if (edits == 0 && status.known()) {
        // Only the length reaches the field: the key itself never sits in a widget.
        standIn = status.present() ? QString(int(status.length), QLatin1Char('*')) : QString();
        // Setting the same text again would still move the caret and drop the selection, so it is
        // left alone.
        if (field->text() != standIn) {
            field->setText(standIn);
        }
    }
    refreshKeyControls();
}

// Counting the edit makes a running check stale and stops showKeyStatus from overwriting the field
// for the rest of this visit.
void GeneralView::edited(const QString &text)
{
    ++edits;
    standIn.clear();
    // The outer optional says that a write is waiting, the inner one what to write. An emptied
    // field therefore leaves a waiting write that holds no key, which differs from having nothing
    // to write.
    pendingKey = text.isEmpty() ? std::nullopt : std::optional(text);
    showCheck(KeyCheck::none);
    // One keyring write per turn of the event loop, the newest text replacing a pending one.
    QTimer::singleShot(0, this, &GeneralView::flushKey);
}

// Several edits in one turn queue several calls: the first takes the newest text and the others
// find nothing waiting. validateKey also calls this directly to avoid waiting for the timer.
void GeneralView::flushKey()
{
    if (!pendingKey) {
        return;
    }
    const std::optional<QString> key = *pendingKey;
    pendingKey.reset();
    // The keyring may wait on an unlock prompt: the field keeps taking keys meanwhile.
    stores.aiConfig->storeAPIKey(key);
}

// Writes the key typed last, waits until it is stored, asks the service about it and shows the
// result if no edit came in between. A second call while a check is running, or one with an empty
// field, ends at once.
QCoro::Task<> GeneralView::validateKey()
{
    if (check == KeyCheck::checking || field->text().isEmpty()) {
        co_return;
    }
    flushKey();
    QPointer<GeneralView> self(this);
    const quint64 checkedEdit = edits;
    // These pointers are copied out of the pane because the code after the second wait can go on
    // when the pane no longer exists.
    AIConfig *config = stores.aiConfig;
    AIModelService *models = stores.modelService;
    showCheck(KeyCheck::checking);
    // The check reads the key back from the keyring, so it waits for the key typed last.
    co_await config->apiKeyWritten();
    if (!self) {
        co_return;
    }
    KeyCheck result = KeyCheck::refused;
    QString failure;
    try {
        OpenRouterProvider provider(
            QStringLiteral("OpenRouter"), AIServiceSettings::baseURL(), *config, 3, 60);
        // A plain false means that the service turned the key down. An exception means that no
        // verdict was reached, and it is shown as failed with its reason.
        const bool accepted = co_await provider.validateAPIKey();
        result = accepted ? KeyCheck::accepted : KeyCheck::refused;
    } catch (...) {
        result = KeyCheck::failed;
        failure = localizedDescription(std::current_exception());
    }
    // An accepted key also refreshes the model list, before the result is shown. If that fails it
    // is only logged, and the key still counts as accepted.
    if (result == KeyCheck::accepted) {
        try {
            const std::optional<QString> key = co_await config->readAPIKey();
            if (key && !key->isEmpty()) {
                co_await models->refreshModels(key);
            }
        } catch (...) {
            Log::line(QStringLiteral("[GeneralView] Failed to refresh models: ")
                + localizedDescription(std::current_exception()));
        }
    }
    // A result counts only for the key it checked: an edit since then drops it.
    if (!self || edits != checkedEdit) {
        if (self && check == KeyCheck::checking) {
            showCheck(KeyCheck::none);
        }
        co_return;
    }
    showCheck(result, failure);
}

// Sets state and message together. Leaving out the message clears the one from an earlier failure.
void GeneralView::showCheck(KeyCheck state, const QString &failure)
{
    check = state;
    checkMessage = failure;
    refreshKeyControls();
}

QString GeneralView::keyMessage() const
{
    return message->text();
}

bool GeneralView::noticeShown() const
{
    // isHidden reports the notice's own flag, so the answer is right even while the window around
    // it is not on screen.
    return !notice->isHidden();
}

// Brings the spinner, mark, message, button and notice in line with the check state and the key
// status. It keeps no state of its own, so it can be called after any change.
void GeneralView::refreshKeyControls()
{
    if (!field) {
        return;
    }
    spinner->setVisible(check == KeyCheck::checking);
    mark->setVisible(
        check == KeyCheck::accepted || check == KeyCheck::refused || check == KeyCheck::failed);
    switch (check) {
    case KeyCheck::accepted:
        mark->setSymbolName(QStringLiteral("checkmark.circle.fill"));
        mark->color(HUI::Icon::ColorToken::success);
        break;
    case KeyCheck::refused:
        mark->setSymbolName(QStringLiteral("xmark.circle.fill"));
        mark->color(HUI::Icon::ColorToken::danger);
        break;
    case KeyCheck::failed:
        // An outage is not a wrong key.
        mark->setSymbolName(QStringLiteral("exclamationmark.triangle.fill"));
        mark->color(HUI::Icon::ColorToken::attention);
        break;
    // With no check made or one still running the mark is hidden, so its symbol can stay as it
    // was.
    default:
        break;
    }
    const QString keyringError = stores.aiConfig->lastKeychainError();
    // A keyring error comes before a failed check, so when both exist only the keyring's text is
    // shown.
    if (!keyringError.isEmpty()) {
        message->setText(keyringError);
        message->variant(HUI::TextVariant::danger);
    } else if (check == KeyCheck::failed) {
        message->setText(checkMessage);
        message->variant(HUI::TextVariant::warning);
    } else {
        message->setText({});
    }
    message->setVisible(!message->text().isEmpty());
    validate->setEnabled(!field->text().isEmpty() && check != KeyCheck::checking);
    // Unknown until the keyring first answers; a failed read then counts as no key.
    const APIKeyStatus status = stores.aiConfig->keyStatus();
    notice->setVisible(
        status.state == APIKeyStatus::State::absent || (arrived && !status.present()));
}
