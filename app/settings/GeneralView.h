#pragma once

#include "app/settings/SettingsFormPane.h"
#include "app/settings/SettingsStores.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QLineEdit;

namespace HUI {
class Button;
class Icon;
class Spinner;
class Text;
} // namespace HUI

// The recording bar's visibility, the AI service key with its check, the onboarding and the
// analytics switch. The field never holds the stored key: a masked stand-in of its length,
// selected on focus so typing or pasting replaces it; emptying it deletes the key.
class GeneralView : public SettingsFormPane
{
    Q_OBJECT
public:
    enum class KeyCheck { none, checking, accepted, refused, failed };

    GeneralView(const SettingsStores &stores, std::function<void()> showOnboarding,
        QWidget *parent = nullptr);

    QLineEdit *keyField() const { return field; }
    HUI::Button *validateButton() const { return validate; }
    KeyCheck keyCheck() const { return check; }
    // The message under the field: a keyring failure or why a check could not be made.
    QString keyMessage() const;
    bool noticeShown() const;
    // This visit's keyring read has answered.
    bool keyArrived() const { return arrived; }
    // Runs the check; resumes when its result is shown (or dropped as stale).
    QCoro::Task<> validateKey();

private:
    QWidget *keySection();
    QCoro::Task<> arrive();
    void edited(const QString &text);
    void flushKey();
    void showKeyStatus();
    void showCheck(KeyCheck state, const QString &message = {});
    void refreshKeyControls();

    SettingsStores stores;
    QLineEdit *field = nullptr;
    HUI::Button *validate = nullptr;
    HUI::Spinner *spinner = nullptr;
    HUI::Icon *mark = nullptr;
    HUI::Text *message = nullptr;
    QWidget *notice = nullptr;
    QString standIn;
    std::optional<std::optional<QString>> pendingKey;
    bool arrived = false;
    quint64 edits = 0;
    KeyCheck check = KeyCheck::none;
    QString checkMessage;
};
