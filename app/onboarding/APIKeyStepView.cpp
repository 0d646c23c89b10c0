/*
 * Takes a typed API key, has the provider check it, stores it through AIConfig and shows the
 * outcome on the page. The state lives in text, the flags and the optional error, and refresh()
 * copies it to the widgets. Opening the page runs loadSavedKey and checkStoredKey, the Validate
 * button leads to runCheck, and Continue leads to runSave when typed text still has to be stored.
 * These coroutines can resume after the page is gone or a newer check has begun, so they test a
 * QPointer, and the checks also compare their number with the latest one.
 */
#include "app/onboarding/APIKeyStepView.h"

#include "app/ai/AIConfig.h"
#include "app/ai/AIError.h"
#include "app/ai/AIModelService.h"
#include "app/ai/OpenRouterProvider.h"
#include "app/onboarding/ConsentStepLayout.h"
#include "app/onboarding/OnboardingStepWrapper.h"
#include "platform/core/CancellationToken.h"
#include "platform/core/Log.h"

#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/TextInput.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#ifndef TAVRIN_AI_KEYS_URL
// A build may define its own address; openKeyPage opens it only if it parses as a valid https URL.
#define TAVRIN_AI_KEYS_URL "https://openrouter.ai/keys"
#endif
#ifndef TAVRIN_AI_KEY_PLACEHOLDER
#define TAVRIN_AI_KEY_PLACEHOLDER "sk-or-v1-..."
#endif

namespace {

constexpr int keyAreaWidth = 400;

// An outage is not a wrong key: no answer, or the service failing, reads as unreachable.
bool isOutage(const AIError &error)
{
    switch (error.kind()) {
    case AIError::Kind::networkError:
    case AIError::Kind::timeout:
        return true;
    case AIError::Kind::serverError:
        // A 503 counts as an outage, while a serverError with a status below 500 keeps its own
        // message.
        return error.statusCode() >= 500;
    default:
        return false;
    }
}

} // namespace

// The provider is built from the member env, so env has to stay declared before provider in the
// class.
APIKeyStepView::APIKeyStepView(const OnboardingEnvironment &environment,
    std::function<void()> continueAction, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent)
    , env(environment)
    , onContinue(std::move(continueAction))
    , provider(std::make_unique<OpenRouterProvider>(
          QStringLiteral("OpenRouter"), env.baseURL, *env.config))
{
    const SpacingTokens &spacing = Theme::default_().spacing();
    body = new ConsentStepLayout({QStringLiteral("key.fill"), QStringLiteral("OpenRouter API Key"),
        QStringLiteral("Enter your OpenRouter API key to enable AI features like transcription "
                       "and text transformation"),
        QStringLiteral("API key"), QStringLiteral("Validated"), QStringLiteral("Not Validated")});

    keyArea = body->actionArea();
    auto *column = new QWidget;
    column->setMaximumWidth(keyAreaWidth);
    column->setMinimumWidth(keyAreaWidth);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(int(spacing.small));
    // The field edits text through this binding, so text is the one copy the checks and saves
    // read, and each edit also drops the verdict on the previous text.
    HUI::Binding<QString> binding([this] { return text; },
        [this](const QString &value) {
            text = value;
            editReset();
        });
    field = new HUI::TextInput(keyPlaceholder(), binding);
    field->size(HUI::TextInputSize::large).block();
    field->setAccessibleName(QStringLiteral("OpenRouter API key"));
    field->setObjectName(QStringLiteral("apiKeyField"));
    columnLayout->addWidget(field);
    errorRow = new QWidget;
    auto *errorLayout = new QHBoxLayout(errorRow);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    errorLayout->setSpacing(int(spacing.xxsmall));
    auto *errorIcon = new HUI::Icon(QStringLiteral("exclamationmark.circle.fill"));
    errorIcon->color(HUI::Icon::ColorToken::danger);
    errorLine = new HUI::Text;
    errorLine->size(HUI::TextSize::small).variant(HUI::TextVariant::danger).lineLimit(std::nullopt);
    errorLine->setObjectName(QStringLiteral("apiKeyError"));
    errorLayout->addWidget(errorIcon, 0, Qt::AlignTop);
    errorLayout->addWidget(errorLine, 1);
    errorRow->hide();
    columnLayout->addWidget(errorRow);
    body->actionLayout()->addWidget(column, 0, Qt::AlignHCenter);

    validate = new HUI::Button(QStringLiteral("Validate Key"), [this] { validateKey(); });
    validate->variant(HUI::ButtonVariant::primary).size(HUI::ButtonSize::large);
    validate->setObjectName(QStringLiteral("validateKeyButton"));
    body->actionLayout()->addWidget(validate, 0, Qt::AlignHCenter);
    auto *keyPage = new HUI::Button(
        QStringLiteral("Get an API key from OpenRouter"), [this] { openKeyPage(); });
    keyPage->variant(HUI::ButtonVariant::invisible)
        .size(HUI::ButtonSize::medium)
        .leadingVisual(QStringLiteral("arrow.up.right.square"));
    body->actionLayout()->addWidget(keyPage, 0, Qt::AlignHCenter);
    auto *hint = new HUI::Text(QStringLiteral("You can also add your API key later in Settings"));
    hint->size(HUI::TextSize::small).variant(HUI::TextVariant::muted);
    body->actionLayout()->addWidget(hint, 0, Qt::AlignHCenter);
    body->actionLayout()->setSpacing(int(spacing.large));

    frame = new OnboardingStepWrapper(body,
        {true, false, QStringLiteral("Continue"), std::move(onBack),
            [this] { saveAndContinue(); }});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);

    // Covers an error text that changes after a failed Continue has already read it; before that,
    // runSave picks the text up itself. An empty text is ignored, so a cleared error does not wipe
    // the message on the page.
    connect(env.config, &AIConfig::lastKeychainErrorChanged, this, [this] {
        if (saveFailed && !env.config->lastKeychainError().isEmpty()) {
            error = env.config->lastKeychainError();
            refresh();
        }
    });
    refresh();
    // Comes last because the coroutine runs at once up to its first real wait and may call
    // refresh(), which needs the widgets built above.
    loadSavedKey();
}

// Defined here because unique_ptr needs the complete provider type to delete it, and the header
// only declares that type.
APIKeyStepView::~APIKeyStepView() = default;

QString APIKeyStepView::apiKey() const
{
    return text;
}

QUrl APIKeyStepView::keyPageURL()
{
    return QUrl(QStringLiteral(TAVRIN_AI_KEYS_URL), QUrl::StrictMode);
}

QString APIKeyStepView::keyPlaceholder()
{
    return QStringLiteral(TAVRIN_AI_KEY_PLACEHOLDER);
}

// Looks for a stored key once and has it checked unless the user was quicker: typed text or a
// running check makes it leave the stored key alone. It ends by setting lookedForKey and emitting
// settled, also when no key was found or reading it failed.
QCoro::Task<> APIKeyStepView::loadSavedKey()
{
    QPointer<APIKeyStepView> self(this);
    std::optional<QString> key;
    try {
        key = co_await env.config->readAPIKey();
    } catch (const std::exception &) {
        // A key the client would refuse counts as none; the reason is logged where it is read.
    }
    if (!self) {
        co_return;
    }
    // Only whether a key is there, and whether the service takes it: the key itself goes no
    // further than the check.
    if (key && !key->isEmpty() && text.isEmpty() && !validating) {
        // Set before the check answers, so Continue is already open for a stored key while the
        // service is being asked.
        storedKey = true;
        validating = true;
        refresh();
        co_await checkStoredKey(*key, ++checks);
        if (!self) {
            co_return;
        }
    }
    lookedForKey = true;
    emit settled();
}

// Takes the key by value because the coroutine keeps using it after the caller's argument may be
// gone. Three outcomes are kept apart: accepted, refused, and no verdict when the call threw.
QCoro::Task<> APIKeyStepView::checkStoredKey(QString key, quint64 check)
{
    QPointer<APIKeyStepView> self(this);
    std::optional<bool> accepted;
    std::optional<QString> failure;
    try {
        accepted = co_await provider->validateAPIKey(key);
    } catch (const CancelledError &) {
        co_return;
    } catch (const AIError &aiError) {
        failure = isOutage(aiError) ? unreachableMessage : aiError.message();
    } catch (const std::exception &) {
        failure = unreachableMessage;
    }
    // A check of typed text since then owns the state; typed text overrules this answer.
    if (!self || check != checks) {
        co_return;
    }
    validating = false;
    if (!text.isEmpty()) {
        refresh();
        co_return;
    }
    if (accepted == true) {
        valid = true;
    } else if (accepted == false) {
        storedKeyRejected = true;
        error = invalidKeyMessage;
    } else {
        // No verdict: the message is shown, but storedKeyRejected stays false, so Continue still
        // goes on with the stored key.
        error = failure;
    }
    refresh();
}

// Clears what was said about the old text. rejectedKey is kept, so typing a refused key again
// still leaves Continue closed.
void APIKeyStepView::editReset()
{
    error.reset();
    valid = false;
    saveFailed = false;
    refresh();
}

// Starts a numbered check of the typed text; an empty field is ignored. Raising checks makes the
// answer of any earlier check stale, so two quick presses let only the second one decide.
void APIKeyStepView::validateKey()
{
    if (text.isEmpty()) {
        return;
    }
    validating = true;
    error.reset();
    refresh();
    runCheck(text, ++checks);
}

// Checks a typed key and, once accepted, stores it before calling it valid. saveAndContinue relies
// on that order: it writes nothing when valid is set.
QCoro::Task<> APIKeyStepView::runCheck(QString key, quint64 check)
{
    QPointer<APIKeyStepView> self(this);
    bool accepted = false;
    std::optional<QString> failure;
    try {
        accepted = co_await provider->validateAPIKey(key);
        if (!accepted) {
            failure = invalidKeyMessage;
        }
    } catch (const CancelledError &) {
        co_return;
    } catch (const AIError &aiError) {
        failure = isOutage(aiError) ? unreachableMessage : aiError.message();
    } catch (const std::exception &) {
        failure = unreachableMessage;
    }
    if (!self) {
        co_return;
    }
    // Only the latest check applies, and only while the field still holds the key it checked.
    if (check != checks || text != key) {
        emit settled();
        co_return;
    }
    if (!accepted) {
        validating = false;
        error = failure;
        // Only a refusal is remembered. After an outage rejectedKey is unchanged, so Continue may
        // still store the unchecked key.
        if (failure == invalidKeyMessage) {
            rejectedKey = key;
        }
        refresh();
        emit settled();
        co_return;
    }
    const bool saved = co_await store(key);
    // Storing waited too, so the page may have closed or a new check may have started since the
    // test above.
    if (!self || check != checks) {
        co_return;
    }
    validating = false;
    if (!saved) {
        // The key was accepted but not stored: valid stays false and saveFailed is not set, so
        // Continue tries the save once more.
        error = env.config->lastKeychainError();
        refresh();
        emit settled();
        co_return;
    }
    valid = true;
    storedKey = true;
    refresh();
    emit settled();
    // The key is already stored and shown as valid, so a failed model refresh is only logged. No
    // member is used after this wait, which is why no further test of self follows.
    AIModelService *models = env.models;
    try {
        co_await models->refreshModels(key);
    } catch (const std::exception &) {
        Log::line(QStringLiteral("[APIKeyStepView] Failed to refresh models: ")
            + localizedDescription(std::current_exception()));
    }
}

// Writes the key on a worker thread and returns whether that worked; both runCheck and runSave go
// through here. The local future named saving hides the member flag of the same name, which only
// runSave changes.
QCoro::Task<bool> APIKeyStepView::store(QString key)
{
    // The worker captures this pointer and a copy of the key, not the page, so it can finish after
    // the page is closed.
    AIConfig *config = env.config;
    // The keyring may wait on an unlock prompt: never on the GUI thread. A named future, not a
    // temporary in the co_await: GCC 12 destroys such temporaries twice.
    QFuture<bool> saving = QtConcurrent::run([config, key] { return config->setAPIKey(key); });
    const bool saved = co_await saving;
    co_return saved;
}

void APIKeyStepView::saveAndContinue()
{
    // A second press while the keyring write is pending must not start another one.
    if (saving) {
        return;
    }
    // A valid key is already in the keyring (stored before, or by the check that validated it),
    // and after a failed save the user goes on without one: nothing to write.
    if (!canContinue()) {
        return;
    }
    if (valid || saveFailed || text.isEmpty()) {
        onContinue();
        return;
    }
    // Only typed text that is neither validated nor known to be refused gets here.
    runSave(text);
}

// The order of the tests matters: typed text takes precedence over a stored key. With "abc"
// refused, "abc" in the field gives false and "abcd" gives true; an empty field falls back to the
// stored key, and gives false if there is none.
bool APIKeyStepView::canContinue() const
{
    if (valid || saveFailed) {
        return true;
    }
    if (!text.isEmpty()) {
        return text != rejectedKey;
    }
    return storedKey && !storedKeyRejected;
}

// Stores the typed key without asking the service, then goes on. A failure keeps the user on the
// page with the error, and saveFailed opens the next Continue.
QCoro::Task<> APIKeyStepView::runSave(QString key)
{
    QPointer<APIKeyStepView> self(this);
    saving = true;
    const bool saved = co_await store(key);
    if (!self) {
        co_return;
    }
    saving = false;
    if (!saved) {
        saveFailed = true;
        error = env.config->lastKeychainError();
        refresh();
        emit settled();
        co_return;
    }
    emit settled();
    // Called last, so nothing of the page is touched once the onboarding has moved on.
    onContinue();
}

void APIKeyStepView::openKeyPage()
{
    const QUrl url = keyPageURL();
    if (url.isValid() && url.scheme() == QLatin1String("https")) {
        env.openUrl(url);
    }
}

// Derives the widgets' look from the current state and changes none of it, so it can be called
// after any change. A valid key also hides the whole action area, with the field and the error row
// in it.
void APIKeyStepView::refresh()
{
    body->setGranted(valid);
    validate->setLabel(
        validating ? QStringLiteral("Validating...") : QStringLiteral("Validate Key"));
    field->validationStatus(
        error ? HUI::TextInputValidationStatus::error : HUI::TextInputValidationStatus::default_);
    errorLine->setText(error.value_or(QString()));
    // An error holding an empty string still marks the field, but shows no empty row beneath it.
    errorRow->setVisible(error.has_value() && !error->isEmpty());
    frame->setContinueEnabled(canContinue());
}
