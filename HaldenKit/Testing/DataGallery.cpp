/*
 * Builds a gallery page of data display samples in two sections, first avatars with their stacks
 * and a timeline, then tables. The constructor fills both sections once; samples are built, put in
 * a fixed-width holder where the width matters, given a name through named() and handed to row()
 * or place(). The avatar pictures are generated here and inserted into the shared
 * AvatarImageLoader before the avatars that ask for the same URL are created, so that order has to
 * stay. The tables are templates over small row structs, and their columns read those rows through
 * lambdas.
 */
#include "HaldenKit/Testing/DataGallery.h"

#include "HaldenKit/Components/Avatar.h"
#include "HaldenKit/Components/AvatarImageLoader.h"
#include "HaldenKit/Components/AvatarStack.h"
#include "HaldenKit/Components/DataTable.h"
#include "HaldenKit/Components/DataTableContainer.h"
#include "HaldenKit/Components/DataTableEmptyState.h"
#include "HaldenKit/Components/DataTableSkeleton.h"
#include "HaldenKit/Components/IconButton.h"
#include "HaldenKit/Components/Timeline.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace HUI {

namespace {

// A height of 0 leaves the height to the layout: holder(400, 0, timeline) is 400 wide and as tall
// as its content asks, while holder(320, 180, fruit) is fixed both ways. The layout makes content
// a child of the box; the box itself is returned without a parent, so the caller has to place it.
QWidget *holder(int width, int height, QWidget *content)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    // The style's default margins would make content narrower than the width asked for.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    box->setFixedWidth(width);
    if (height > 0) {
        box->setFixedHeight(height);
    }
    return box;
}

// The gradient runs from the top left corner to the bottom right. Filling the whole rectangle
// matters, because a QImage created from a size starts with undefined pixels.
QImage sampleImage(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, side, side);
    gradient.setColorAt(0, QColor(0x2f, 0x81, 0xf7));
    gradient.setColorAt(1, QColor(0x8a, 0x3f, 0xfc));
    painter.fillRect(image.rect(), gradient);
    return image;
}

// A plain aggregate, so that table rows can be written as brace lists.
struct AiShortcut
{
    QString name;
};

// The count stays an int so that the column can format it for display and still sort it as a
// number.
struct Fruit
{
    QString name;
    int count;
};

} // namespace

// Names under the reserved .invalid domain never resolve, so the URL works purely as a key for the
// inserted pictures.
QString DataGallery::sampleImageUrl()
{
    return QStringLiteral("https://gallery.invalid/avatar.png");
}

DataGallery::DataGallery(QWidget *parent) : GalleryPage(QStringLiteral("Data display"), parent)
{
    addAvatars();
    addTables();
}

void DataGallery::addAvatars()
{
    QWidget *box = section(QStringLiteral("Avatars"));
    QList<QWidget *> items;
    for (AvatarSize::Case size : AvatarSize::allCases) {
        // The loader is given device pixels, not logical ones. Rounding up keeps the picture from
        // falling short at fractional ratios: a side of 30 at a ratio of 1.25 is 37.5 and becomes
        // 38.
        const int side = int(std::ceil(double(size) * devicePixelRatioF()));
        // An entry is stored under the URL together with a pixel size, so each avatar size gets a
        // picture of its own, inserted before the avatar that shows it exists.
        AvatarImageLoader::shared().insert(
            QUrl(sampleImageUrl()), QSize(side, side), sampleImage(side));
        Avatar *avatar = Avatar::image(sampleImageUrl());
        avatar->size(size);
        items << named(QStringLiteral("avatar.image.%1").arg(int(size)), avatar);
    }
    row(box, items);
    // The list is reused for the second row; without clearing it the avatars already placed would
    // be handed over again.
    items.clear();
    Avatar *initials = Avatar::initials(QStringLiteral("Ada Lovelace"));
    initials->size(AvatarSize::s40);
    Avatar *squareInitials = Avatar::initials(QStringLiteral("Grace Hopper"));
    squareInitials->size(AvatarSize::s40).square();
    Avatar *icon = Avatar::icon(QStringLiteral("person"));
    icon->size(AvatarSize::s40);
    // An empty address leaves the avatar no picture to load, which is the case this sample shows.
    Avatar *error = Avatar::image(QString());
    error->size(AvatarSize::s40);
    // Uses the same URL as the loop above and depends on it having inserted the picture for this
    // size.
    Avatar *squareImage = Avatar::image(sampleImageUrl());
    squareImage->size(AvatarSize::s64).square();
    items << named(QStringLiteral("avatar.initials"), initials)
          << named(QStringLiteral("avatar.initials.square"), squareInitials)
          << named(QStringLiteral("avatar.icon"), icon)
          << named(QStringLiteral("avatar.error"), error)
          << named(QStringLiteral("avatar.image.square"), squareImage);
    row(box, items);

    // Makes avatars with one letter each, counted up from A: people(3) gives A, B and C. A count
    // above 26 would run past Z into other characters.
    auto people = [](int count) {
        QList<QWidget *> list;
        for (int i = 0; i < count; ++i) {
            list << Avatar::initials(QString(QChar('A' + i)));
        }
        return list;
    };
    auto *cascade = new AvatarStack(people(6));
    auto *stack = new AvatarStack(people(3));
    stack->variant(AvatarStackVariant::stack).alignRight();
    row(box,
        {named(QStringLiteral("avatarStack.cascade"), cascade),
            named(QStringLiteral("avatarStack.stackRight"), stack)});

    auto *opened = new TimelineItem(QStringLiteral("Opened the note"));
    opened->icon(QStringLiteral("pencil"));
    auto *merged = new TimelineItem(QStringLiteral("Shared with the team"));
    merged->variant(TimelineVariant::success).icon(QStringLiteral("checkmark"));
    auto *quiet = new TimelineItem(QStringLiteral("Condensed entry"));
    quiet->condensed();
    auto *timeline = new Timeline({opened, new TimelineBreak, merged, quiet});
    place(box, named(QStringLiteral("timeline"), holder(400, 0, timeline)));
    // The entry already belongs to the timeline, so it only gets a name and the returned widget is
    // not placed again.
    named(QStringLiteral("timeline.badge"), opened);
}

void DataGallery::addTables()
{
    QWidget *box = section(QStringLiteral("Data tables"));
    // In the 480-wide holder the actions column takes a fixed 100 and the growing shortcut column
    // gets what is left, at most 380.
    std::vector<DataTableColumn<AiShortcut>> shortcutColumns {
        {.id = QStringLiteral("shortcut"),
            .header = QStringLiteral("Shortcut"),
            .width = ColumnWidth::grow(),
            .text = [](const AiShortcut &s) { return s.name; }},
        {.id = QStringLiteral("actions"),
            .header = QStringLiteral("Actions"),
            .width = ColumnWidth::fixed(100),
            .alignment = CellAlignment::center,
            .widget = [](const AiShortcut &) {
                // Every call builds a new widget, since a widget can sit in one cell only. The
                // buttons have empty handlers, so pressing them changes no data.
                auto *buttons = new QWidget;
                auto *layout = new QHBoxLayout(buttons);
                layout->setContentsMargins(0, 0, 0, 0);
                layout->setSpacing(4);
                auto *edit
                    = new IconButton(QStringLiteral("pencil"), QStringLiteral("Edit"), [] {});
                edit->size(ButtonSize::small).variant(ButtonVariant::invisible);
                auto *remove
                    = new IconButton(QStringLiteral("trash"), QStringLiteral("Delete"), [] {});
                remove->size(ButtonSize::small).variant(ButtonVariant::invisible);
                layout->addWidget(edit);
                layout->addWidget(remove);
                return buttons;
            }}};
    auto *shortcuts
        = new DataTable<AiShortcut>({{QStringLiteral("Fix grammar")}, {QStringLiteral("Summarise")},
                                        {QStringLiteral("Translate to French")}},
            shortcutColumns, CellPadding::condensed);
    // A vertical bar would take its width from the columns.
    shortcuts->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The container receives the holder rather than the table, so the width of 480 applies to the
    // table area.
    auto *container = new DataTableContainer(QStringLiteral("AI shortcuts"),
        QStringLiteral("Shortcuts you can run on selected text."), holder(480, 0, shortcuts));
    place(box, named(QStringLiteral("table.shortcuts"), container));
    // The table gets a name besides that of its container, so either can be found on its own.
    named(QStringLiteral("table.shortcuts.grid"), shortcuts);

    // What a cell shows and what it sorts by are separate. For the count column the key is the
    // number itself; compared as strings, "10" and "100" would both come before "9".
    std::vector<DataTableColumn<Fruit>> fruitColumns {
        {.id = QStringLiteral("name"),
            .header = QStringLiteral("Fruit"),
            .sortable = true,
            .text = [](const Fruit &f) { return f.name; },
            .sortKey = [](const Fruit &f) { return SortValue(f.name); }},
        {.id = QStringLiteral("count"),
            .header = QStringLiteral("Count"),
            .alignment = CellAlignment::trailing,
            .sortable = true,
            .text = [](const Fruit &f) { return QString::number(f.count); },
            .sortKey = [](const Fruit &f) { return SortValue(f.count); }}};
    // The rows are in order by neither column (banana, Apple, cherry and 10, 9, 100), so a sort by
    // either one visibly moves them.
    auto *fruit
        = new DataTable<Fruit>({{QStringLiteral("banana"), 10}, {QStringLiteral("Apple"), 9},
                                   {QStringLiteral("cherry"), 100}},
            fruitColumns);
    // The argument is a column id and has to match one in fruitColumns. Calling it here makes the
    // sample start out sorted.
    fruit->handleSort(QStringLiteral("name"));
    fruit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    row(box,
        {named(QStringLiteral("table.sorted"), holder(320, 180, fruit)),
            named(QStringLiteral("table.empty"), holder(320, 0, new DataTableEmptyState)),
            named(QStringLiteral("table.skeleton"), holder(320, 0, new DataTableSkeleton))});
}

} // namespace HUI
