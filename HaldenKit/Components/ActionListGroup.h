#pragma once

#include "HaldenKit/Components/ActionListRow.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

class QVBoxLayout;

namespace HUI {

// A block of rows under an optional heading strip; it may set its own selection variant for
// its rows (none: the list's passes through).
class ActionListGroup
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    enum class GroupVariant { filled, muted };

    // heading (usually an ActionListGroupHeading) is owned by the group; nullptr: no strip.
    explicit ActionListGroup(QWidget *heading = nullptr, QWidget *parent = nullptr);

    ActionListGroup &variant(GroupVariant variant);
    ActionListGroup &selectionVariant(std::optional<ActionListSelectionVariant> variant);
    ActionListGroup &addItem(QWidget *item);

    std::optional<ActionListSelectionVariant> ownSelectionVariant() const { return selection; }
    GroupVariant groupVariant() const { return variantCase; }
    QWidget *heading() const { return headingWidget; }
    // The heading strip with its padding, or an empty rectangle.
    QRect headingStrip() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override;

private:
    void relayout();

    QWidget *headingWidget;
    QWidget *strip = nullptr;
    QVBoxLayout *rows;
    GroupVariant variantCase = GroupVariant::muted;
    std::optional<ActionListSelectionVariant> selection;
};

} // namespace HUI
