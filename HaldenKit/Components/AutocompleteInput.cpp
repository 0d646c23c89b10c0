#include "HaldenKit/Components/AutocompleteInput.h"

#include "HaldenKit/Components/AccessibleRole.h"
#include "HaldenKit/Components/Autocomplete.h"
#include "HaldenKit/Components/AutocompleteState.h"
#include "HaldenKit/Components/EditorTextSync.h"
#include "HaldenKit/Components/Graphemes.h"
#include "HaldenKit/Components/TextInput.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include <cmath>

namespace HUI {

AutocompleteInput::AutocompleteInput(
    const QString &placeholder, std::optional<Binding<QString>> client, QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , value(client ? *client : Binding<QString>::constant(QString()))
    , effective([this] { return effectiveValue(); },
          [this](const QString &typed) {
              if (shared) {
                  shared->setInputValue(typed);
              }
              value.set(typed);
          })
    , field(new QLineEdit(this))
{
    field->setFrame(false);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    field->installEventFilter(this);
    setAccessibleRole(field, QAccessible::ComboBox);
    field->setAccessibleDescription(QStringLiteral("Collapsed"));
    setFocusProxy(field);
    setFocusPolicy(field->focusPolicy());
    sync = new EditorTextSync(
        field, effective, [this] { return field->text(); },
        [this](const QString &text) { field->setText(text); });
    connect(field, &QLineEdit::textChanged, sync, &EditorTextSync::editorChanged);
    connect(field, &QLineEdit::textChanged, this,
        [this](const QString &text) { setAccessibleValue(field, text); });
    GraphemeKeys::install(field);
    value.observe(this, [this] {
        effective.notifyChanged();
        effectiveChanged();
    });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    attach();
    restyle();
}

AutocompleteInput::~AutocompleteInput() = default;

AutocompleteInput &AutocompleteInput::size(TextInputSize size)
{
    sizeCase = size;
    restyle();
    return *this;
}

AutocompleteInput &AutocompleteInput::block(bool block)
{
    setSizePolicy(block ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
    updateGeometry();
    return *this;
}

AutocompleteInput &AutocompleteInput::leadingVisual(QWidget *visual)
{
    setVisual(leadingWidget, visual);
    return *this;
}

AutocompleteInput &AutocompleteInput::trailingVisual(QWidget *visual)
{
    setVisual(trailingWidget, visual);
    return *this;
}

void AutocompleteInput::setVisual(QWidget *&slot, QWidget *visual)
{
    adoptInputVisual(this, slot, visual);
    restyle();
}

QString AutocompleteInput::effectiveValue() const
{
    const QString own = value.get();
    return own.isEmpty() && shared ? shared->inputValue() : own;
}

void AutocompleteInput::attach()
{
    AutocompleteState *found = AutocompleteState::find(this);
    if (found == shared) {
        return;
    }
    for (auto &connection : stateConnections) {
        disconnect(connection);
    }
    shared = found;
    if (shared) {
        stateConnections[0] = connect(shared, &AutocompleteState::inputValueChanged, this, [this] {
            effective.notifyChanged();
            effectiveChanged();
        });
        stateConnections[1] = connect(shared, &AutocompleteState::showMenuChanged, this, [this] {
            field->setAccessibleDescription(
                shared->showMenu() ? QStringLiteral("Expanded") : QStringLiteral("Collapsed"));
        });
    }
    // What a newly placed input shows is not a change: the panel stays closed.
    shown = effectiveValue();
    sync->pull();
}

void AutocompleteInput::effectiveChanged()
{
    const QString now = effectiveValue();
    if (now == shown) {
        return;
    }
    shown = now;
    if (shared && !shared->isWritingChoice()) {
        shared->setShowMenu(true);
    }
}

bool AutocompleteInput::handleKey(int key)
{
    if (!shared) {
        return false;
    }
    switch (key) {
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (!shared->showMenu()) {
            shared->setShowMenu(true);
        } else {
            shared->requestMove(key == Qt::Key_Down ? 1 : -1);
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (shared->showMenu()) {
            shared->requestChoice();
        }
        return true;
    case Qt::Key_Escape:
        if (effectiveValue().isEmpty()) {
            shared->setShowMenu(false);
        } else {
            shared->setInputValue(QString());
            value.set(QString());
        }
        return true;
    default:
        return false;
    }
}

bool AutocompleteInput::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == field) {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                if (event->type() == QEvent::KeyPress && shared) {
                    shared->setShowMenu(false);
                }
                break;
            }
            const bool ours = plain
                && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up
                    || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
                    || key->key() == Qt::Key_Escape);
            if (!ours) {
                break;
            }
            // The window's own shortcuts (Escape closing a dialog) stay quiet while we answer.
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            if (handleKey(key->key())) {
                return true;
            }
            break;
        }
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            update();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool AutocompleteInput::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        attach();
        if (event->type() == QEvent::Show) {
            attachedAutocompleteState(this);
        }
    }
    return QWidget::event(event);
}

TextInputMetrics AutocompleteInput::metrics() const
{
    return textInputMetrics(theme(), sizeCase);
}

Color AutocompleteInput::borderColor() const
{
    return textInputBorderColor(
        theme(), true, TextInputValidationStatus::default_, field->hasFocus(), true);
}

void AutocompleteInput::restyle()
{
    const TextInputMetrics m = metrics();
    const QFont font = m.font();
    field->setFont(font);
    field->setPalette(textEditorPalette(theme(), field->palette()));
    for (QWidget *visual : {leadingWidget, trailingWidget}) {
        if (visual) {
            styleInputVisual(visual, theme(), font, true);
        }
    }
    updateGeometry();
    resizeEvent(nullptr);
    update();
}

void AutocompleteInput::themeChanged()
{
    restyle();
}

QSize AutocompleteInput::sizeHint() const
{
    const TextInputMetrics m = metrics();
    // QLineEdit adds 2 px around its text even without a frame.
    const double line = std::ceil(QFontMetricsF(m.font()).height()) + 2;
    double width = 2 * m.horizontalPadding + 160;
    for (const QWidget *visual : {leadingWidget, trailingWidget}) {
        if (visual) {
            width += visual->sizeHint().width() + theme().spacing().xsmall;
        }
    }
    return {int(std::ceil(width)), int(std::ceil(line + 2 * m.verticalPadding))};
}

QSize AutocompleteInput::minimumSizeHint() const
{
    return {int(2 * metrics().horizontalPadding + 40), sizeHint().height()};
}

void AutocompleteInput::resizeEvent(QResizeEvent *)
{
    const auto [left, right] = placeInputVisuals(
        this, leadingWidget, trailingWidget, metrics().horizontalPadding, theme().spacing().xsmall);
    const int lineHeight = field->sizeHint().height();
    field->setGeometry(left, (height() - lineHeight) / 2, right - left, lineHeight);
}

void AutocompleteInput::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintTextInputBox(painter, QRectF(rect()), theme(), borderColor(), true);
}

} // namespace HUI
