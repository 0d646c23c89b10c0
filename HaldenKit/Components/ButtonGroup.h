#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

namespace HUI {

enum class ButtonGroupPosition { first, middle, last, single };

// Buttons in one row whose neighbours overlap by one border width, so adjacent borders meet;
// children of different heights are centred against each other and keep their own look.
class ButtonGroup
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit ButtonGroup(QWidget *parent = nullptr);
    explicit ButtonGroup(const QList<QWidget *> &buttons, QWidget *parent = nullptr);

    void addButton(QWidget *button);
    const QList<QWidget *> &buttons() const { return children; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    void themeChanged() override;

private:
    int overlap() const;
    void relayout();

    QList<QWidget *> children;
};

} // namespace HUI
