/*
 * Records one global shortcut at a time and shows it as text. Clicks, Space, Return or the screen
 * reader's press action lead to startRecording(), which takes a guard. From then on event() sends
 * each key press through keyPressEvent() to recordKey(), which handles ordinary keys itself and
 * passes modifiers to modifierChanged() to look for double taps. A combination that refusalFor()
 * accepts goes to finishRecording(), while a cancel, a hide or a loss of focus goes straight to
 * endRecording(). Both ways pass through endRecording(), so the guard, tap state and refusal timer
 * are reset in one place.
 */
#include "HaldenKit/Components/ThemedHotkeyField.h"

#include "HaldenKit/Components/AccessibleRole.h"
#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Components/Text.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace HUI {

namespace {

// The index here is also the index into held, so both arrays need the same length.
constexpr std::array<quint32, 4> modifierSlots {
    KeyCombo::command, KeyCombo::option, KeyCombo::shift, KeyCombo::control};
constexpr double horizontalPadding = 12;
const QString plainKeyRefusal = QStringLiteral("Use Ctrl, Alt or Super with this key");

// A static inside a function is built on first use, so the provider can be set from another file's
// static initialisation. The reference lets the setter and makeRecordingGuard() share it.
std::function<RecordingGuard()> &guardProvider()
{
    static std::function<RecordingGuard()> provider;
    return provider;
}

std::function<qint64()> &clockOverride()
{
    static std::function<qint64()> clock;
    return clock;
}

QFont fieldFont()
{
    return uiFont(13, FontWeight::medium);
}

} // namespace

void ThemedHotkeyField::setRecordingGuardProvider(std::function<RecordingGuard()> provider)
{
    guardProvider() = std::move(provider);
}

void ThemedHotkeyField::setClock(std::function<qint64()> clock)
{
    clockOverride() = std::move(clock);
}

// The fallback timer starts on the first call, so its values mean something only as differences.
// Swapping the clock between two taps would mix two time bases.
qint64 ThemedHotkeyField::now()
{
    if (clockOverride()) {
        return clockOverride()();
    }
    static QElapsedTimer steady = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return steady.elapsed();
}

ThemedHotkeyField::ThemedHotkeyField(const QString &placeholder, QWidget *parent)
    : QWidget(parent), ThemeClient(this), placeholder(placeholder), refusalTimer(new QTimer(this))
{
    setFocusPolicy(Qt::StrongFocus);
    // To a screen reader a button that starts recording (and stops it), as a click does.
    setAccessibleRole(this, QAccessible::Button);
    setAccessiblePressAction(this, [this] {
        if (recording) {
            cancelRecording();
            return;
        }
        // Marks the start as not from the keyboard, so endRecording() gives the focus up again.
        startedByKey = false;
        setFocus(Qt::OtherFocusReason);
        startRecording();
    });
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    refusalTimer->setSingleShot(true);
    refusalTimer->setInterval(refusalMs);
    connect(refusalTimer, &QTimer::timeout, this, [this] {
        refusal.clear();
        updateDisplay();
    });
    // Virtual calls made during construction reach this class's versions. A subclass with its own
    // shortcutText() or hasShortcut() has to call updateDisplay() again from its own constructor.
    updateDisplay();
}

ThemedHotkeyField::~ThemedHotkeyField() = default;

// Does not stop a recording in progress: the recording text stays up, and the new combo appears if
// that recording is cancelled.
void ThemedHotkeyField::setShortcut(const std::optional<KeyCombo> &combo)
{
    current = combo;
    updateDisplay();
}

void ThemedHotkeyField::setPlaceholderText(const QString &text)
{
    placeholder = text;
    updateGeometry();
    updateDisplay();
}

void ThemedHotkeyField::setAllowsPlainKeys(bool allowed)
{
    allowsPlainKeys = allowed;
}

// The first match wins: refusal, then recording text, then shortcut, then placeholder. A refusal
// counts only while recording.
HotkeyFieldDisplay ThemedHotkeyField::display() const
{
    const Theme &t = theme();
    if (recording) {
        if (!refusal.isEmpty()) {
            return {refusal, t.fgColor.danger};
        }
        return {recordingText(), t.fgColor.accent};
    }
    if (hasShortcut()) {
        return {shortcutText(), t.fgColor.default_};
    }
    return {placeholder, t.fgColor.muted};
}

QString ThemedHotkeyField::shortcutText() const
{
    return current ? current->description() : QString();
}

// With plain keys disallowed, K or Shift + K is refused, while Ctrl + K, F5 and a double tap pass.
QString ThemedHotkeyField::refusalFor(const KeyCombo &combo) const
{
    // Grabbed system-wide, a key without Ctrl, Alt or Super would swallow ordinary typing
    // (Shift alone only types capitals); function keys type nothing.
    if (!allowsPlainKeys && !combo.isDoubleTap && !hasCommandModifier(combo.modifiers)
        && !isFunctionKeyCode(combo.key)) {
        return plainKeyRefusal;
    }
    return {};
}

void ThemedHotkeyField::store(const std::optional<KeyCombo> &combo)
{
    if (onShortcutChanged) {
        onShortcutChanged(combo);
    }
}

// Without a provider the guard is null, and recording works the same but holds nothing.
RecordingGuard ThemedHotkeyField::makeRecordingGuard()
{
    return guardProvider() ? guardProvider()() : RecordingGuard();
}

// Call this after any change to what display() depends on. The accessible name follows the visible
// text, and the size hint is measured from the same strings.
void ThemedHotkeyField::updateDisplay()
{
    const HotkeyFieldDisplay shown = display();
    setAccessibleName(shown.text);
    updateGeometry();
    update();
}

void ThemedHotkeyField::startRecording()
{
    if (recording || !isEnabled()) {
        return;
    }
    // Set before the focus moves and the signal goes out, so a nested call to startRecording()
    // returns at once.
    recording = true;
    resetTaps();
    held.fill(0);
    refusal.clear();
    refusalTimer->stop();
    guard = makeRecordingGuard();
    if (!hasFocus()) {
        setFocus(Qt::OtherFocusReason);
    }
    updateDisplay();
    emit recordingChanged(true);
}

void ThemedHotkeyField::cancelRecording()
{
    if (!recording) {
        return;
    }
    // Neither current nor store() is touched, so the earlier shortcut shows again.
    endRecording();
}

void ThemedHotkeyField::finishRecording(const std::optional<KeyCombo> &combo)
{
    // Assigned before endRecording(), whose updateDisplay() would otherwise briefly show the old
    // shortcut. Listeners get recordingChanged(false) before onShortcutChanged.
    current = combo;
    // The app's grabs come back before the new keys are stored, so a key another program
    // holds is known as the store grabs it.
    endRecording();
    store(combo);
    // Runs again because an override of store() may change what shortcutText() returns.
    updateDisplay();
}

void ThemedHotkeyField::endRecording()
{
    // Must be cleared before clearFocus() below: that call delivers focusOutEvent(), which would
    // cancel, and so enter this method, a second time if recording were still true.
    recording = false;
    resetTaps();
    held.fill(0);
    refusal.clear();
    refusalTimer->stop();
    guard.reset();
    updateDisplay();
    if (!startedByKey && hasFocus()) {
        clearFocus();
    }
    startedByKey = false;
    emit recordingChanged(false);
}

void ThemedHotkeyField::resetTaps()
{
    lastModifier = 0;
    modifierTapCount = 0;
    lastTapEnd = 0;
}

// Recording goes on, and start() restarts a running timer, so a second refusal gets its full 2000
// ms. Resetting the taps also clears lastModifier, so letting go of a single Shift after a refused
// Shift + K does not count as a tap. The held counts stay, as those keys are still down.
void ThemedHotkeyField::refuse(const QString &text)
{
    refusal = text;
    refusalTimer->start();
    resetTaps();
    updateDisplay();
    emit refused(text);
}

bool ThemedHotkeyField::event(QEvent *event)
{
    if (recording) {
        // Every key is the shortcut being recorded: no menu shortcut, no Tab focus move.
        if (event->type() == QEvent::ShortcutOverride) {
            // Accepting the override makes Qt deliver the key as an ordinary KeyPress, which the
            // next branch takes.
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            keyPressEvent(static_cast<QKeyEvent *>(event));
            return true;
        }
    }
    return QWidget::event(event);
}

void ThemedHotkeyField::keyPressEvent(QKeyEvent *event)
{
    if (!recording) {
        // The keypad's Enter carries KeypadModifier, so that flag is masked out; with Ctrl or
        // Shift held the key does not start recording.
        const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        const int key = event->key();
        if (plain && !event->isAutoRepeat()
            && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
            startedByKey = true;
            startRecording();
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // Also keeps the Space or Return that started recording from being recorded while it is still
    // held down.
    if (event->isAutoRepeat()) {
        return;
    }
    recordKey(*event);
}

void ThemedHotkeyField::keyReleaseEvent(QKeyEvent *event)
{
    if (!recording) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    event->accept();
    if (event->isAutoRepeat()) {
        return;
    }
    // Ordinary keys are recorded on press, so only modifier releases matter here.
    if (const std::optional<ResolvedKey> key = resolveKey(*event); key && key->modifier) {
        modifierChanged(key->modifier, false);
    }
}

void ThemedHotkeyField::recordKey(const QKeyEvent &event)
{
    const std::optional<ResolvedKey> key = resolveKey(event);
    if (!key) {
        return;
    }
    if (key->modifier) {
        modifierChanged(key->modifier, true);
        return;
    }
    // Taken from the event and not from held, so a modifier pressed before recording began still
    // counts.
    const quint32 flags = modifierFlags(event.modifiers());
    // Checked before refusalFor(), so Escape can leave recording even when plain keys are refused.
    if (key->code == keyCodeEscape && !hasCommandModifier(flags)) {
        cancelRecording();
        return;
    }
    // Clears whatever modifiers are held, so Ctrl + Delete cannot be recorded.
    if (key->code == keyCodeBackspace || key->code == keyCodeDelete) {
        finishRecording(std::nullopt);
        return;
    }
    if (key->name.isEmpty()) {
        return;
    }
    const KeyCombo combo {key->code, flags, key->name, false};
    if (const QString why = refusalFor(combo); !why.isEmpty()) {
        refuse(why);
        return;
    }
    finishRecording(combo);
}

// Finds double taps. lastModifier keeps the latest non-empty set of held modifiers, and a tap ends
// when the set becomes empty. The window runs from release to release: with Ctrl released at 1000
// ms, a second release at 1399 makes a double tap, while one at 1400 resets the count and becomes
// a new first tap.
void ThemedHotkeyField::modifierChanged(quint32 flag, bool pressed)
{
    quint32 currentSet = 0;
    for (size_t i = 0; i < modifierSlots.size(); ++i) {
        if (modifierSlots[i] == flag) {
            // Stops at 0 because a modifier pressed before recording began sends a release with no
            // counted press.
            held[i] = pressed ? held[i] + 1 : std::max(0, held[i] - 1);
        }
        if (held[i] > 0) {
            currentSet |= modifierSlots[i];
        }
    }
    if (currentSet) {
        lastModifier = currentSet;
        return;
    }
    if (!lastModifier) {
        return;
    }
    // A tap ended: every modifier is up again.
    const qint64 t = now();
    if (modifierTapCount > 0 && t - lastTapEnd >= doubleTapWindowMs) {
        modifierTapCount = 0;
    }
    ++modifierTapCount;
    const quint32 tapped = lastModifier;
    lastModifier = 0;
    lastTapEnd = t;
    if (modifierTapCount < 2) {
        return;
    }
    // A double tap has no key code, only the tapped modifiers and the double-tap flag.
    const KeyCombo combo {0, tapped, modifierToString(tapped), true};
    if (const QString why = refusalFor(combo); !why.isEmpty()) {
        refuse(why);
        return;
    }
    finishRecording(combo);
}

void ThemedHotkeyField::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    if (recording) {
        cancelRecording();
    } else {
        startedByKey = false;
        // Focus is taken here first because startRecording() would take it with OtherFocusReason,
        // which focusInEvent() treats as keyboard focus and so draws the focus outline for a
        // click.
        setFocus(Qt::MouseFocusReason);
        startRecording();
    }
}

void ThemedHotkeyField::focusInEvent(QFocusEvent *event)
{
    // Decides whether the outline is drawn: Tab turns it on, while a click, a returning window or
    // a closing popup does not.
    keyboardFocus = event->reason() != Qt::MouseFocusReason
        && event->reason() != Qt::ActiveWindowFocusReason
        && event->reason() != Qt::PopupFocusReason;
    update();
    QWidget::focusInEvent(event);
}

void ThemedHotkeyField::focusOutEvent(QFocusEvent *event)
{
    // Also when the window loses activation: keys typed elsewhere are not ours to record.
    if (recording) {
        // Cleared so that endRecording() does not try to keep the focus for a keyboard start.
        startedByKey = false;
        cancelRecording();
    }
    keyboardFocus = false;
    update();
    QWidget::focusOutEvent(event);
}

void ThemedHotkeyField::hideEvent(QHideEvent *event)
{
    // A hidden field gets no more keys, so it must not go on holding the guard.
    cancelRecording();
    QWidget::hideEvent(event);
}

void ThemedHotkeyField::themeChanged()
{
    updateDisplay();
}

// Takes the widest of all the texts, so switching between idle and recording does not resize the
// field; a refusal can widen it while shown. A text 120.3 wide gives 144.3, rounded up to 145.
QSize ThemedHotkeyField::sizeHint() const
{
    const QFontMetricsF metrics(fieldFont());
    double width = 0;
    for (const QString &text : {placeholder, recordingText(), shortcutText(), refusal}) {
        width = std::max(width, metrics.horizontalAdvance(text));
    }
    return {int(std::ceil(width + 2 * horizontalPadding)), fieldHeight};
}

QSize ThemedHotkeyField::minimumSizeHint() const
{
    // 48 wide: 24 of padding and 24 for text, which paintEvent() elides.
    return {int(4 * horizontalPadding), fieldHeight};
}

void ThemedHotkeyField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &t = theme();
    if (!isEnabled()) {
        painter.setOpacity(0.5);
    }
    const QRectF box = QRectF(rect());
    const double radius = t.size().borderRadius.medium;
    Surface {t.bgColor.inset, t.borderColor.default_, t.size().borderWidth.thin, radius}.paint(
        painter, box);
    if (keyboardFocus && hasFocus()) {
        const auto &outline = t.size().outline.focus;
        // The clear fill leaves the box painted before it visible and adds only the outline.
        Surface {Color::clear(), t.borderColor.accent.emphasis, outline.width, radius}.paint(
            painter, box);
    }
    const HotkeyFieldDisplay shown = display();
    painter.setFont(fieldFont());
    painter.setPen(QColor(shown.color));
    const QRectF textBox = box.adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    const QString text
        = painter.fontMetrics().elidedText(shown.text, Qt::ElideRight, int(textBox.width()));
    painter.drawText(textBox, Qt::AlignCenter, text);
}

} // namespace HUI
