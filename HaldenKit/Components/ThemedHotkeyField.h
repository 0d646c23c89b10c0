#pragma once

#include "HaldenKit/Components/KeyCombo.h"
#include "HaldenKit/Theme/Color.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace HUI {

// Held while a recorder records: the app releases its own global grabs meanwhile, so the keys
// being recorded reach the field instead of firing their actions.
using RecordingGuard = std::shared_ptr<void>;

// What the field shows and how, by state; pure, so tests need no painting.
struct HotkeyFieldDisplay
{
    QString text;
    Color color;
};

// The recording engine of HotkeyRecorder: shows a shortcut in words ("Ctrl + Shift + K"),
// records on a click, Space or Return, and then takes every key: the next key with the
// modifiers held, or a quick double tap of a modifier on its own. Escape cancels (Escape with
// Ctrl, Alt or Super is recorded), Backspace or Delete clears. A key that could not work as a
// global hot key is refused with a message for 2 s while recording goes on.
class ThemedHotkeyField
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    static constexpr int fieldHeight = 32;
    static constexpr qint64 doubleTapWindowMs = 400;
    static constexpr int refusalMs = 2000;

    // Every field asks this for a guard when it starts recording.
    static void setRecordingGuardProvider(std::function<RecordingGuard()> provider);
    // Monotonic milliseconds for the double-tap window; empty restores the steady clock.
    static void setClock(std::function<qint64()> clock);
    static qint64 now();

    explicit ThemedHotkeyField(const QString &placeholder = QStringLiteral("Click to record..."),
        QWidget *parent = nullptr);
    ~ThemedHotkeyField() override;

    std::function<void(const std::optional<KeyCombo> &)> onShortcutChanged;

    std::optional<KeyCombo> shortcut() const { return current; }
    // Shows combo; tells nobody.
    void setShortcut(const std::optional<KeyCombo> &combo);
    QString placeholderText() const { return placeholder; }
    void setPlaceholderText(const QString &text);
    // Keys without Ctrl, Alt or Super (F-keys excepted) are refused unless allowed here.
    void setAllowsPlainKeys(bool allowed);
    bool isRecording() const { return recording; }
    bool holdsRecordingGuard() const { return bool(guard); }
    // The refusal shown now, empty when none.
    QString refusalText() const { return refusal; }

    HotkeyFieldDisplay display() const;
    void startRecording();
    void cancelRecording();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void recordingChanged(bool recording);
    // After each refusal, with its text.
    void refused(const QString &text);

protected:
    // Why combo cannot be recorded; empty accepts it.
    virtual QString refusalFor(const KeyCombo &combo) const;
    // The recorded combination, or none after a clear. The base tells onShortcutChanged.
    virtual void store(const std::optional<KeyCombo> &combo);
    // The text shown while idle with a shortcut present; the base describes shortcut().
    virtual QString shortcutText() const;
    virtual bool hasShortcut() const { return current.has_value(); }
    virtual QString recordingText() const { return QStringLiteral("Recording..."); }
    virtual RecordingGuard makeRecordingGuard();
    void updateDisplay();

    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void themeChanged() override;

private:
    void finishRecording(const std::optional<KeyCombo> &combo);
    void endRecording();
    void recordKey(const QKeyEvent &event);
    void modifierChanged(quint32 flag, bool pressed);
    void refuse(const QString &text);
    void resetTaps();

    std::optional<KeyCombo> current;
    QString placeholder;
    bool allowsPlainKeys = false;
    bool recording = false;
    bool keyboardFocus = false;
    // Started from the keyboard: the focus stays when recording ends.
    bool startedByKey = false;
    RecordingGuard guard;
    // Held count per modifier flag, from the modifier keys' own events (both Shift keys count).
    std::array<int, 4> held {};
    quint32 lastModifier = 0;
    int modifierTapCount = 0;
    qint64 lastTapEnd = 0;
    QString refusal;
    QTimer *refusalTimer;
};

} // namespace HUI
