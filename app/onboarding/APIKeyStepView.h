#pragma once

#include "app/onboarding/OnboardingEnvironment.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class ConsentStepLayout;
class OnboardingStepWrapper;
class OpenRouterProvider;

namespace HUI {
class Button;
class Text;
class TextInput;
} // namespace HUI

// Step 4: the AI service's key, checked against the service (GET /key) and stored in the
// keyring. The page never holds a stored key: it learns only whether one is there, and checks it
// once as it opens. Continue refuses only a key the service rejected; one that could not be
// checked (offline, the service failing) may still be stored.
class APIKeyStepView : public QWidget
{
    Q_OBJECT
public:
    static inline const QString invalidKeyMessage
        = QStringLiteral("Invalid API key. Please check and try again.");
    static inline const QString unreachableMessage
        = QStringLiteral("Could not reach OpenRouter. Check your connection and try again.");

    APIKeyStepView(const OnboardingEnvironment &env, std::function<void()> onContinue,
        std::function<void()> onBack, QWidget *parent = nullptr);
    ~APIKeyStepView() override;

    QString apiKey() const;
    bool isValid() const { return valid; }
    bool isValidating() const { return validating; }
    std::optional<QString> validationError() const { return error; }
    bool hasStoredKey() const { return storedKey; }
    // Whether the first look in the keyring, and the check of a key found there, have answered
    // (they may answer before anyone listens).
    bool hasLookedForStoredKey() const { return lookedForKey; }
    // The stored key was sent to the service and refused.
    bool isStoredKeyRejected() const { return storedKeyRejected; }
    // Whether Continue would go on (or store what the field holds).
    bool canContinue() const;

    void validateKey();
    void openKeyPage();
    void saveAndContinue();

    static QUrl keyPageURL();
    static QString keyPlaceholder();

    OnboardingStepWrapper *wrapper() const { return frame; }
    ConsentStepLayout *layout_() const { return body; }
    HUI::TextInput *keyField() const { return field; }
    HUI::Button *validateButton() const { return validate; }
    HUI::Text *errorText() const { return errorLine; }

signals:
    // After each check or save has settled (tests wait for it).
    void settled();

private:
    QCoro::Task<> loadSavedKey();
    QCoro::Task<> runCheck(QString key, quint64 check);
    // The check of a key found in the keyring; the key goes no further than the provider.
    QCoro::Task<> checkStoredKey(QString key, quint64 check);
    QCoro::Task<> runSave(QString key);
    QCoro::Task<bool> store(QString key);
    void editReset();
    void refresh();

    OnboardingEnvironment env;
    std::function<void()> onContinue;
    std::unique_ptr<OpenRouterProvider> provider;
    ConsentStepLayout *body;
    OnboardingStepWrapper *frame;
    HUI::TextInput *field;
    QWidget *errorRow;
    HUI::Text *errorLine;
    HUI::Button *validate;
    QWidget *keyArea;
    QString text;
    bool valid = false;
    bool validating = false;
    bool storedKey = false;
    bool lookedForKey = false;
    bool saving = false;
    // A Continue whose keyring save failed: the next Continue goes on without a key.
    bool saveFailed = false;
    std::optional<QString> error;
    // The last typed key the service refused: Continue does not store it.
    std::optional<QString> rejectedKey;
    bool storedKeyRejected = false;
    quint64 checks = 0;
};
