#pragma once

#include "HaldenKit/Theme/Theme.h"

#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QPainter;

namespace HUI {

enum class ActionListVariant { inset, full };
enum class ActionListSelectionVariant { single, multiple };
enum class ActionListItemSize { small, medium, large };
enum class ActionListItemVariant { default_, danger };
enum class ActionListDescriptionVariant { inline_, block };

// What a list hands down to its rows (and a group rewrites for its own).
struct ActionListEnvironment
{
    ActionListVariant variant = ActionListVariant::inset;
    std::optional<ActionListSelectionVariant> selectionVariant;
    bool showDividers = false;
};

// A row's leading or trailing visual as a value, so a list of 10 000 rows needs no widgets:
// a symbol name, a short text, or a paint function given the visual's square and colour.
struct ActionListVisual
{
    QString symbol;
    QString text;
    std::function<void(QPainter &, const QRectF &, const Color &)> paint;

    static ActionListVisual symbolNamed(const QString &name) { return {name, {}, {}}; }
    static ActionListVisual shortText(const QString &text) { return {{}, text, {}}; }
};

// Everything a row shows; the widget row and the long list's delegate both paint from it.
struct ActionListRowItem
{
    QString label {};
    ActionListItemSize size = ActionListItemSize::medium;
    ActionListItemVariant variant = ActionListItemVariant::default_;
    bool disabled = false;
    bool active = false;
    std::optional<bool> selected {};
    std::optional<ActionListVisual> leadingVisual {};
    std::optional<ActionListVisual> trailingVisual {};
    std::optional<QString> description {};
    ActionListDescriptionVariant descriptionVariant = ActionListDescriptionVariant::inline_;
};

// Pointer and keyboard state; a focused (current) row looks hovered.
struct ActionListRowState
{
    bool hovered = false;
    bool pressed = false;
};

struct ActionListRowMetrics
{
    double controlHeight;
    double paddingBlock;
    // The control gap (4/8/8), not the inline padding.
    double itemHorizontalPadding;
    TypographyToken textFont;
};
ActionListRowMetrics actionListRowMetrics(const Theme &theme, ActionListItemSize size);

struct ActionListRowColors
{
    Color label;
    Color visual;
    Color description;
    // The pressable layer (hover, press, active) and the row's own active layer: an active row
    // shows both, compounded.
    Color styleBackground;
    Color rowBackground;
};
ActionListRowColors actionListRowColors(
    const Theme &theme, const ActionListRowItem &item, ActionListRowState state);

// Where the parts of a row go inside rect.
struct ActionListRowLayout
{
    std::optional<QRectF> indicator;
    std::optional<QRectF> leading;
    QRectF label;
    std::optional<QRectF> description;
    std::optional<QRectF> trailing;
    std::optional<QRectF> divider;
};
ActionListRowLayout layoutActionListRow(const Theme &theme, const ActionListRowItem &item,
    const ActionListEnvironment &environment, const QRectF &rect);

// The dot of the single-selection ring.
inline constexpr double selectionDotSize = 8;

QFont actionListLabelFont(const Theme &theme, const ActionListRowItem &item);
QFont actionListDescriptionFont(const Theme &theme);
double actionListRowHeight(const Theme &theme, const ActionListRowItem &item);
// The width the row needs to show its label whole.
double actionListRowWidth(
    const Theme &theme, const ActionListRowItem &item, const ActionListEnvironment &environment);

void paintActionListRow(QPainter &painter, const Theme &theme, const ActionListRowItem &item,
    const ActionListEnvironment &environment, ActionListRowState state, const QRectF &rect);

} // namespace HUI
