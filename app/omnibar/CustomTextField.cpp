#include "app/omnibar/CustomTextField.h"

#include "platform/core/Log.h"

#include "HaldenKit/Components/Text.h"

#include <QKeyEvent>
#include <QKeySequence>

CustomTextField::CustomTextField(const QString &placeholder, HUI::Binding<QString> binding,
    std::function<void()> onSubmit, QWidget *parent)
    : QLineEdit(parent)
    , ThemeClient(this)
    , boundText(std::move(binding))
    , submit(std::move(onSubmit))
{
    setFrame(false);
    setPlaceholderText(placeholder);
    // The field has no visible label: a screen reader names it by what it asks for.
    setAccessibleName(placeholder);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setText(boundText.get());
    connect(
        this, &QLineEdit::textEdited, this, [this](const QString &value) { boundText.set(value); });
    connect(this, &QLineEdit::returnPressed, this, [this] {
        if (submit) {
            submit();
        }
    });
    boundText.observe(this, [this] {
        const QString value = boundText.get();
        // setText would move the caret to the end and drop an input-method composition.
        if (value != text()) {
            setText(value);
        }
    });
    restyle();
}

bool CustomTextField::isPassedOn(int key)
{
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Escape;
}

QString CustomTextField::keyName(const QKeyEvent &event)
{
    QString name;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers & Qt::ControlModifier) {
        name += QStringLiteral("Ctrl+");
    }
    if (modifiers & Qt::AltModifier) {
        name += QStringLiteral("Alt+");
    }
    if (modifiers & Qt::ShiftModifier) {
        name += QStringLiteral("Shift+");
    }
    if (modifiers & Qt::MetaModifier) {
        name += QStringLiteral("Super+");
    }
    switch (event.key()) {
    case Qt::Key_Escape:
        return name + QStringLiteral("Escape");
    case Qt::Key_Up:
        return name + QStringLiteral("Up");
    case Qt::Key_Down:
        return name + QStringLiteral("Down");
    default:
        return name + QKeySequence(event.key()).toString(QKeySequence::PortableText);
    }
}

bool CustomTextField::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (isPassedOn(key->key())) {
            // Not claimed: a window shortcut on the key (Escape closes the omnibar) may take it.
            Log::line(QStringLiteral(
                "🎹 TextField: Rejecting key %1 (scan code %2), left to the views around the field")
                          .arg(keyName(*key))
                          .arg(key->nativeScanCode()));
            event->ignore();
            return false;
        }
    }
    return QLineEdit::event(event);
}

void CustomTextField::keyPressEvent(QKeyEvent *event)
{
    if (isPassedOn(event->key())) {
        Log::line(QStringLiteral("🎹 TextField: Passing key %1 (scan code %2) to next responder")
                      .arg(keyName(*event))
                      .arg(event->nativeScanCode()));
        // Ignored: Qt hands the press on to the parent widgets.
        event->ignore();
        return;
    }
    QLineEdit::keyPressEvent(event);
    // QLineEdit leaves Return to a dialog's default button; here the submit was the answer.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
    }
}

void CustomTextField::keyReleaseEvent(QKeyEvent *event)
{
    // QLineEdit shows the caret again on every release, as the press already did: a second
    // repaint of the caret, and a second frame sent to the X server, for each key typed.
    QWidget::keyReleaseEvent(event);
}

void CustomTextField::themeChanged()
{
    restyle();
}

void CustomTextField::restyle()
{
    const Theme &t = theme();
    setFont(HUI::uiFont(t.typography().bodyLarge().size));
    QPalette p = palette();
    const QColor textColour = t.fgColor.default_.toQColor();
    QColor selection = textColour;
    selection.setAlphaF(0.2);
    p.setColor(QPalette::Text, textColour);
    p.setColor(QPalette::PlaceholderText, t.fgColor.muted.toQColor());
    p.setColor(QPalette::Highlight, selection);
    p.setColor(QPalette::HighlightedText, textColour);
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Window, Qt::transparent);
    setPalette(p);
}
