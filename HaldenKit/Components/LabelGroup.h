#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

namespace HUI {

class FlowLayout;

// A flowing run of small items (labels and the like) with theme.spacing.xsmall between them;
// it takes the full width offered and wraps onto further lines from the top-leading corner.
class LabelGroup
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit LabelGroup(QWidget *parent = nullptr);
    explicit LabelGroup(const QList<QWidget *> &items, QWidget *parent = nullptr);

    void addItem(QWidget *item);
    FlowLayout *flow() const { return flowLayout; }

protected:
    void themeChanged() override;

private:
    FlowLayout *flowLayout;
};

} // namespace HUI
