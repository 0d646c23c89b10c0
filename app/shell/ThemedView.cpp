#include "app/shell/ThemedView.h"

#include "HaldenKit/Theme/ThemeEnvironment.h"
#include "app/shell/ThemeManager.h"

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
    HUI::withThemeColorScheme(this);
    applyTheme();
    connect(&manager, &ThemeManager::themeChanged, this, &ThemedView::applyTheme);
}

void ThemedView::applyTheme()
{
    // Setting the theme already in effect is no change, so the frequent announcements after
    // unrelated settings writes cost one name comparison.
    HUI::withTheme(this, manager.resolvedTheme());
}
