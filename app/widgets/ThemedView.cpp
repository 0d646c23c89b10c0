#include "app/widgets/ThemedView.h"

#include "HaldenKit/Theme/ThemeEnvironment.h"
#include "app/services/ThemeManager.h"

#include <QEvent>
#include <QVBoxLayout>

ThemedView::ThemedView(ThemeManager &themeManager, QWidget *content, QWidget *parent)
    : QWidget(parent), manager(themeManager), contentWidget(content)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (content) {
        layout->addWidget(content);
    }
    connect(&manager, &ThemeManager::themeChanged, this, &ThemedView::applyTheme);
    if (parent) {
        attach();
    }
}

bool ThemedView::event(QEvent *event)
{
    // The colour-scheme scope paints the background of a parentless (window) widget itself, so
    // it is attached only once the view sits where it will stay: in its window, or polished as
    // a window of its own. Attached earlier, a view later put into a clear panel would fill it.
    if (!attached && (event->type() == QEvent::ParentChange || event->type() == QEvent::Polish)) {
        attach();
    }
    return QWidget::event(event);
}

void ThemedView::attach()
{
    attached = true;
    HUI::withThemeColorScheme(this);
    applyTheme();
}

void ThemedView::applyTheme()
{
    if (!attached) {
        return;
    }
    // Setting the theme already in effect is no change, so the frequent announcements after
    // unrelated settings writes cost one name comparison.
    HUI::withTheme(this, manager.resolvedTheme());
}
