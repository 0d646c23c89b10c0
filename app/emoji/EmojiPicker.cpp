#include "app/emoji/EmojiPicker.h"

#include "HaldenKit/Components/AccessibleRole.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/Pressable.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

class EmojiGridModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    void setEmojis(QList<const EmojiData::Emoji *> list)
    {
        beginResetModel();
        emojis = std::move(list);
        endResetModel();
    }
    const EmojiData::Emoji *emojiAt(const QModelIndex &index) const
    {
        return index.isValid() && index.row() < emojis.size() ? emojis.at(index.row()) : nullptr;
    }
    const QList<const EmojiData::Emoji *> &all() const { return emojis; }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(emojis.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const EmojiData::Emoji *emoji = emojiAt(index);
        if (!emoji) {
            return {};
        }
        switch (role) {
        case Qt::DisplayRole:
            return emoji->native();
        case Qt::ToolTipRole:
        case Qt::AccessibleTextRole:
            return emoji->name;
        default:
            return {};
        }
    }

private:
    QList<const EmojiData::Emoji *> emojis;
};

namespace {

const QString categoryIds[]
    = {QStringLiteral("people"), QStringLiteral("nature"), QStringLiteral("foods"),
        QStringLiteral("activity"), QStringLiteral("places"), QStringLiteral("objects"),
        QStringLiteral("symbols"), QStringLiteral("flags"), QStringLiteral("custom")};
const char32_t *const categoryGlyphs[]
    = {U"\U0001F600", U"\U0001F43B", U"\U0001F354", U"\u26BD\uFE0F", U"\u2708\uFE0F", U"\U0001F4A1",
        U"\u2764\uFE0F", U"\U0001F3C1", U"\u2B50\uFE0F"};

// Emoji drawn by the colour font itself: through the UI font's fallback, a character with a
// text form (U+2764 heart) would come out as a black outline despite its U+FE0F.
QFont emojiFont(int pixelSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("Noto Color Emoji")});
    font.setPixelSize(pixelSize);
    return font;
}

// The rounded, inset-filled, outlined box behind the search field and the selected category.
void paintInsetBox(QPainter &painter, const QRectF &rect, const Theme &theme)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme.borderColor.default_.toQColor(), 1));
    painter.setBrush(theme.bgColor.inset.toQColor());
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

class SearchBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintInsetBox(painter, rect(), HUI::themeFor(this));
    }
};

class CategoryButton : public HUI::Pressable
{
public:
    CategoryButton(const QString &icon, std::function<void()> action, QWidget *parent)
        : Pressable(std::move(action), parent), icon(icon)
    {
        setFixedSize(EmojiPicker::cellSide, EmojiPicker::cellSide);
        setProperty("isSelected", false);
    }
    void setSelected(bool selected)
    {
        setProperty("isSelected", selected);
        setAccessibleDescription(selected ? tr("Selected") : QString());
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const bool isSelected = property("isSelected").toBool();
        painter.setOpacity(isSelected ? 1.0 : 0.6);
        if (isSelected) {
            paintInsetBox(painter, rect(), HUI::themeFor(this));
        }
        painter.setFont(emojiFont(20));
        painter.drawText(rect(), Qt::AlignCenter, icon);
        painter.setOpacity(1.0);
        paintFocusRing(painter, rect(), 8);
    }

private:
    QString icon;
};

class ClearButton : public HUI::Pressable
{
public:
    using Pressable::Pressable;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const Theme &theme = HUI::themeFor(this);
        HUI::paintSymbol(painter, rect(), QStringLiteral("xmark.circle.fill"), 14,
            theme.fgColor.muted.toQColor());
        paintFocusRing(painter, rect(), height() / 2.0);
    }
};

class EmojiCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {EmojiPicker::cellSide + EmojiPicker::columnGap,
            EmojiPicker::cellSide + EmojiPicker::rowGap};
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        const QRect cell(
            option.rect.topLeft(), QSize(EmojiPicker::cellSide, EmojiPicker::cellSide));
        const auto *view = qobject_cast<const QListView *>(option.widget);
        const bool current = view && view->hasFocus() && view->currentIndex() == index;
        if (current || option.state & QStyle::State_MouseOver) {
            painter->save();
            paintInsetBox(*painter, cell, HUI::themeFor(option.widget));
            painter->restore();
        }
        painter->setFont(emojiFont(24));
        painter->drawText(cell, Qt::AlignCenter, index.data(Qt::DisplayRole).toString());
    }
};

class EmojiGridView : public QListView
{
public:
    EmojiGridView(std::function<void(const QModelIndex &)> choose, QWidget *parent)
        : QListView(parent), choose(std::move(choose))
    {
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && currentIndex().isValid()) {
            choose(currentIndex());
            return;
        }
        QListView::keyPressEvent(event);
    }

private:
    std::function<void(const QModelIndex &)> choose;
};

} // namespace

EmojiPicker::EmojiPicker(HUI::Binding<QString> selectedEmoji, HUI::Binding<bool> isPresented,
    const EmojiDataManager &emojiManager, QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , selected(std::move(selectedEmoji))
    , presented(std::move(isPresented))
    , manager(emojiManager)
    , searchBox(new SearchBox(this))
    , field(new QLineEdit(searchBox))
    , clear(new ClearButton([this] { setSearchText({}); }, searchBox))
    , bar(new QScrollArea(this))
    , model(new EmojiGridModel(this))
{
    setFixedWidth(pickerWidth);
    setAttribute(Qt::WA_TranslucentBackground);
    // It floats over the sheet and holds the focus while open: a dialog to a screen reader.
    HUI::setAccessibleRole(this, QAccessible::Dialog);
    setAccessibleName(tr("Emoji picker"));

    auto *searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(8, 8, 8, 8);
    searchRow->setSpacing(8);
    auto *glass = HUI::Icon::muted(QStringLiteral("magnifyingglass"), searchBox);
    glass->pixelSize(14);
    glass->setFixedSize(14, 14);
    searchRow->addWidget(glass);
    field->setFrame(false);
    field->setPlaceholderText(tr("Search emojis..."));
    field->setFont(HUI::uiFont(13));
    field->setAccessibleName(tr("Search emojis"));
    field->installEventFilter(this);
    searchRow->addWidget(field, 1);
    clear->setFixedSize(14, 14);
    clear->setAccessibleName(tr("Clear search"));
    clear->hide();
    searchRow->addWidget(clear);
    connect(field, &QLineEdit::textChanged, this, [this] { refresh(); });

    auto *barContent = new QWidget;
    auto *barRow = new QHBoxLayout(barContent);
    barRow->setContentsMargins(12, 8, 12, 8);
    barRow->setSpacing(8);
    if (manager.data()) {
        for (const EmojiData::EmojiCategory &c : manager.data()->categories) {
            auto *button = new CategoryButton(
                categoryIcon(c.id), [this, id = c.id] { setSelectedCategory(id); }, barContent);
            button->setObjectName(c.id);
            button->setAccessibleName(c.id);
            barRow->addWidget(button);
            buttons << button;
        }
    }
    barRow->addStretch(1);
    bar->setWidget(barContent);
    bar->setWidgetResizable(true);
    bar->setFrameShape(QFrame::NoFrame);
    bar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bar->setFixedHeight(categoryBarHeight);
    // The category buttons in it are the Tab stops; the strip itself is none.
    bar->setFocusPolicy(Qt::NoFocus);
    bar->viewport()->setAutoFillBackground(false);
    barContent->setAutoFillBackground(false);

    gridView = new EmojiGridView(
        [this](const QModelIndex &index) {
            if (const EmojiData::Emoji *emoji = model->emojiAt(index)) {
                selectEmoji(*emoji);
            }
        },
        this);
    gridView->setModel(model);
    gridView->setItemDelegate(new EmojiCellDelegate(gridView));
    gridView->setViewMode(QListView::IconMode);
    gridView->setFlow(QListView::LeftToRight);
    gridView->setWrapping(true);
    gridView->setResizeMode(QListView::Adjust);
    gridView->setMovement(QListView::Static);
    gridView->setUniformItemSizes(true);
    gridView->setSpacing(0);
    gridView->setFrameShape(QFrame::NoFrame);
    gridView->setSelectionMode(QAbstractItemView::NoSelection);
    gridView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gridView->setMouseTracking(true);
    gridView->setAccessibleName(tr("Emojis"));
    gridView->viewport()->setAutoFillBackground(false);
    connect(gridView, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (const EmojiData::Emoji *emoji = model->emojiAt(index)) {
            selectEmoji(*emoji);
        }
    });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *searchPadding = new QHBoxLayout;
    searchPadding->setContentsMargins(12, 12, 12, 8);
    searchPadding->addWidget(searchBox);
    column->addLayout(searchPadding);
    column->addWidget(bar);
    // The nine columns span 320 of the 340: centred, the last column's gap and the thin scroll
    // indicator in the right margin.
    const int gridSide
        = (pickerWidth - (columnCount * cellSide + (columnCount - 1) * columnGap)) / 2;
    auto *gridPadding = new QHBoxLayout;
    gridPadding->setContentsMargins(gridSide, 8, 0, 0);
    gridPadding->addWidget(gridView);
    column->addLayout(gridPadding);
    column->addStretch(1);
    gridView->setFixedHeight(gridHeight - 8);
    restyle();
    refresh();
}

QString EmojiPicker::categoryIcon(const QString &categoryId)
{
    for (size_t i = 0; i < std::size(categoryIds); ++i) {
        if (categoryIds[i] == categoryId) {
            return QString::fromUcs4(categoryGlyphs[i]);
        }
    }
    return QString::fromUcs4(U"\U0001F4C1");
}

void EmojiPicker::reset()
{
    category = QStringLiteral("people");
    if (field->text().isEmpty()) {
        refresh();
    } else {
        field->clear();
    }
    gridView->scrollToTop();
}

QString EmojiPicker::searchText() const
{
    return field->text();
}

void EmojiPicker::setSearchText(const QString &text)
{
    if (text != field->text()) {
        field->setText(text);
    }
}

void EmojiPicker::setSelectedCategory(const QString &categoryId)
{
    category = categoryId;
    refresh();
    gridView->scrollToTop();
}

QList<const EmojiData::Emoji *> EmojiPicker::filteredEmojis() const
{
    const QString query = field->text();
    return query.isEmpty() ? manager.emojisInCategory(category) : manager.search(query);
}

void EmojiPicker::selectEmoji(const EmojiData::Emoji &emoji)
{
    selected.set(emoji.native());
    presented.set(false);
}

void EmojiPicker::refresh()
{
    const bool searching = !field->text().isEmpty();
    clear->setVisible(searching);
    bar->setVisible(!searching);
    for (HUI::Pressable *button : std::as_const(buttons)) {
        static_cast<CategoryButton *>(button)->setSelected(button->objectName() == category);
    }
    model->setEmojis(filteredEmojis());
    // Never "as needed": the icon layout would then keep a full-width bar's room free and fit
    // only eight columns.
    const int rows = (int(model->rowCount()) + columnCount - 1) / columnCount;
    gridView->setVerticalScrollBarPolicy(rows * (cellSide + rowGap) > gridView->height()
            ? Qt::ScrollBarAlwaysOn
            : Qt::ScrollBarAlwaysOff);
}

void EmojiPicker::restyle()
{
    const Theme &t = theme();
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, t.fgColor.default_.toQColor());
    palette.setColor(QPalette::PlaceholderText, t.fgColor.muted.toQColor());
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    field->setPalette(palette);
    QColor thumb = t.fgColor.muted.toQColor();
    thumb.setAlphaF(0.5);
    gridView->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { width: 5px; background: transparent; margin: 0; }"
        "QScrollBar::handle:vertical { background: %1; border-radius: 2px; min-height: 24px;"
        " margin: 0 1px 0 0; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
                                                     .arg(thumb.name(QColor::HexArgb)));
}

void EmojiPicker::themeChanged()
{
    restyle();
}

QSize EmojiPicker::sizeHint() const
{
    return {pickerWidth, QWidget::sizeHint().height()};
}

void EmojiPicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(card, theme().bgColor.default_.toQColor());
}

bool EmojiPicker::eventFilter(QObject *watched, QEvent *event)
{
    // Down leaves the field for the grid, so the keyboard reaches every emoji.
    if (watched == field && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down && model->rowCount() > 0) {
        gridView->setFocus(Qt::TabFocusReason);
        gridView->setCurrentIndex(model->index(0));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QWidget *EmojiPicker::categoryBar() const
{
    return bar;
}
