/*
 * Builds a frameless window with a sidebar of sections beside a heading and a note. The sections
 * table supplies both the rows and their order, and a row's index is what ties table, items and
 * currentIndex together. A row's action calls select(), which marks the row and puts its label in
 * the heading. The constructor has to create the rows and the heading before its own select(0).
 */
#include "HaldenKit/Testing/SettingsFrameGalleryPage.h"

#include "HaldenKit/Components/Heading.h"
#include "HaldenKit/Components/NavList.h"
#include "HaldenKit/Components/NavListItem.h"
#include "HaldenKit/Components/SplitPageLayout.h"
#include "HaldenKit/Components/Stack.h"
#include "HaldenKit/Components/Text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace HUI {

namespace {

struct Section
{
    const char *label;
    const char *icon;
};

const Section sections[] = {
    {"General", "gearshape"},
    {"Dictation", "mic"},
    {"AI Shortcuts", "sparkles"},
    {"Snippets", "doc.on.clipboard"},
    {"Hot Keys", "keyboard"},
    {"Appearance", "paintbrush"},
    {"History", "clock.arrow.circlepath"},
    {"About", "info.circle"},
};

} // namespace

SettingsFrameGalleryPage::SettingsFrameGalleryPage(QWidget *parent)
    : ThemedWidget(parent, Qt::Window | Qt::FramelessWindowHint), list(new NavList)
{
    setObjectName(QStringLiteral("settings-frame"));
    setWindowTitle(QStringLiteral("Settings"));
    list->setAccessibleName(QStringLiteral("Settings sections"));
    for (int i = 0; i < int(std::size(sections)); ++i) {
        auto *row = new NavListItem(QString::fromUtf8(sections[i].label));
        // i is captured by value, as each row must keep its own index after the loop has moved on.
        row->leadingIcon(QString::fromUtf8(sections[i].icon)).action([this, i] { select(i); });
        items << row;
        list->addItem(row);
    }
    auto *pane = new SplitPageLayoutPane(list);
    pane->width(SplitPaneWidth::small)
        .minWidth(144)
        .position(SplitPanePosition::start)
        .padding(SplitLayoutPadding::none)
        .divider(SplitDivider::line);

    auto *body = new Stack;
    heading = new Heading;
    heading->variant(HeadingVariant::medium);
    auto *note = new Text(QStringLiteral("Choose a section in the sidebar. Tab enters the list at "
                                         "the current section; the arrow keys move through it."));
    note->variant(TextVariant::muted).multiline();
    body->gap(StackGap::normal).align(StackAlign::start);
    body->addWidget(heading).addWidget(note);
    auto *content = new SplitPageLayoutContent(body);

    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    rowLayout->addWidget(pane);
    rowLayout->addWidget(content, 1);

    layout = new SplitPageLayout(row);
    // A frameless window has no buttons from the window manager, so these callbacks stand in for
    // close, minimise and the maximise toggle.
    layout
        ->withTrafficLights([this] { close(); }, [this] { showMinimized(); },
            [this] { isMaximized() ? showNormal() : showMaximized(); })
        .withTitleBar(QStringLiteral("Settings"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(layout);
    resize(900, 800);
    select(0);
    // The window itself holds the focus at first, so Tab enters the list like a user expects.
    setFocusPolicy(Qt::ClickFocus);
    setFocus();
}

// index must be a valid position in items, 0 to 7 for the eight table entries. Every row is set,
// not just the new one, so the former selection is cleared and one row stays selected.
void SettingsFrameGalleryPage::select(int index)
{
    currentIndex = index;
    for (int i = 0; i < items.size(); ++i) {
        items[i]->selected(i == index);
    }
    heading->setText(items[index]->label());
}

} // namespace HUI
