#include "app/settings/SettingsEditor.h"

#include "platform/core/Log.h"

#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/Heading.h"
#include "HaldenKit/Components/PortalContainerView.h"

#include <QHBoxLayout>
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
    for (const QKeySequence &keys :
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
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

QVBoxLayout *SettingsEditor::buildSheet(const QString &title, const QString &name, int sheetWidth)
{
    width = sheetWidth;
    const auto &spacing = theme().spacing();
    const int large = int(spacing.large);
    auto *content = new QWidget;
    content->setObjectName(name);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, large, 0, large);
    column->setSpacing(large);

    heading = new HUI::Heading(title);
    heading->variant(HUI::HeadingVariant::medium);
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(large, 0, large, 0);
    titleRow->addWidget(heading);
    titleRow->addStretch(1);
    column->addLayout(titleRow);

    auto *form = new QVBoxLayout;
    form->setContentsMargins(large, 0, large, 0);
    form->setSpacing(int(spacing.medium));
    column->addLayout(form);
    column->addStretch(1);

    canceller = new HUI::Button(QStringLiteral("Cancel"), [this] { cancel(); });
    saver = new HUI::Button(QStringLiteral("Save"), [this] { save(); });
    saver->variant(HUI::ButtonVariant::primary);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(large, 0, large, 0);
    buttons->setSpacing(int(spacing.small));
    buttons->addWidget(canceller);
    buttons->addStretch(1);
    buttons->addWidget(saver);
    column->addLayout(buttons);

    auto *portal = new HUI::PortalContainerView(content);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(portal);
    return form;
}

void SettingsEditor::spanSheet(QWidget *control) const
{
    control->setMinimumWidth(width - 2 * int(theme().spacing().large));
}

bool SettingsEditor::event(QEvent *event)
{
    // Once the subclass has filled the form: Cancel and Save were made before it, and Tab
    // would reach them first. They come after the form, as they are read.
    if (event->type() == QEvent::Polish && canceller && saver) {
        QWidget *last = nullptr;
        for (QWidget *w = nextInFocusChain(); w != this && isAncestorOf(w);
             w = w->nextInFocusChain()) {
            if (w != canceller && w != saver && !canceller->isAncestorOf(w)
                && !saver->isAncestorOf(w)) {
                last = w;
            }
        }
        if (last) {
            setTabOrder(last, canceller);
            setTabOrder(canceller, saver);
        }
    }
    return QWidget::event(event);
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
