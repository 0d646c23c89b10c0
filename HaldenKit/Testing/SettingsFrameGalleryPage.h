#pragma once

#include "HaldenKit/Theme/ThemedWidget.h"

namespace HUI {

class NavList;
class NavListItem;
class SplitPageLayout;
class Heading;

// A frameless 900×800 window shaped like the settings window: window buttons, a title, a
// sidebar of eight sections and the current section's content. A click, Return or Space on a
// row switches sections; the arrows only move the focus, so focus and selection can be told
// apart. For trying the page layout by hand and in the desktop session.
class SettingsFrameGalleryPage : public ThemedWidget
{
    Q_OBJECT
public:
    explicit SettingsFrameGalleryPage(QWidget *parent = nullptr);

    NavList *sidebar() const { return list; }
    QList<NavListItem *> rows() const { return items; }
    int current() const { return currentIndex; }
    SplitPageLayout *page() const { return layout; }

private:
    void select(int index);

    NavList *list;
    QList<NavListItem *> items;
    Heading *heading;
    SplitPageLayout *layout;
    int currentIndex = 0;
};

} // namespace HUI
