#pragma once

#include "HaldenKit/Components/AutocompleteState.h"
#include "HaldenKit/Components/OverlaySize.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace HUI {

// The floating panel of an autocomplete, in place where the caller lays it out. Closed it is
// hidden and takes no space; open it is raised and expanding, its panel at the top inside a
// spacing.xsmall margin (bgColor.default, a thin border, shadow.floating.small), and a click
// anywhere else in it closes the panel.
class AutocompleteOverlay
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit AutocompleteOverlay(QWidget *content, QWidget *parent = nullptr);

    AutocompleteOverlay &width(OverlayWidth width);
    AutocompleteOverlay &maxHeight(OverlayHeight height);

    std::optional<double> panelWidth() const;
    std::optional<double> panelMaxHeight() const;
    QWidget *panel() const { return panelWidget; }
    QWidget *content() const { return contentWidget; }
    QRect panelRect() const;
    AutocompleteState *state() const { return shared; }

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void themeChanged() override;

private:
    void attach();
    void follow();
    void relayout();

    QWidget *panelWidget;
    QWidget *contentWidget;
    OverlayWidth widthCase = OverlayWidth::auto_;
    OverlayHeight heightCase = OverlayHeight::medium;
    QPointer<AutocompleteState> shared;
    QMetaObject::Connection connection;
    // The panel's shadow, blurred once per panel size: drawn by this widget beneath the panel
    // rather than by an effect on it, so a row repainting repaints that row alone.
    QImage shadow;
};

} // namespace HUI
