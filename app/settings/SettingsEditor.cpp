#include "app/settings/SettingsEditor.h"

#include "platform/core/Log.h"

#include "HaldenKit/Components/PortalContainerView.h"

#include <QKeyEvent>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

SettingsEditor::SettingsEditor(
    std::function<void()> onCancel, QString escapeLogLine, QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , onCancel(std::move(onCancel))
    , escapeLogLine(std::move(escapeLogLine))
{
    setFocusPolicy(Qt::StrongFocus);
    for (const QKeySequence keys : {QKeySequence(Qt::CTRL | Qt::Key_Return),
             QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { save(); });
    }
}

void SettingsEditor::cancel()
{
    if (onCancel) {
        onCancel();
    }
}

void SettingsEditor::setContent(QWidget *content)
{
    auto *portal = new HUI::PortalContainerView(content);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(portal);
}

void SettingsEditor::spanSheet(QWidget *control, int sheetWidth) const
{
    control->setMinimumWidth(sheetWidth - 2 * int(theme().spacing().large));
}

void SettingsEditor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme().bgColor.default_.toQColor());
}

void SettingsEditor::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (!escapeLogLine.isEmpty()) {
            Log::line(escapeLogLine);
        }
        cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}
