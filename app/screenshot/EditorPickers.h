#pragma once

#include "HaldenKit/Components/Binding.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QColor>
#include <QWidget>

namespace HUI {
class SelectV2Core;
}

// The toolbar's colour and stroke-width pickers and their samples.

// Display name of a palette colour (exact QColor equality), "Color" for any other.
QString colorName(const QColor &color);

// A filled circle of typography.bodyMedium's size with a thin borderColor.default outline.
class ColorCircle
    : public QWidget
    , public HUI::ThemeClient
{
    Q_OBJECT
public:
    explicit ColorCircle(std::function<QColor()> color, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<QColor()> color;
};

// A bar with fully rounded ends, as thick as the stroke it stands for.
class StrokeWidthPreview
    : public QWidget
    , public HUI::ThemeClient
{
    Q_OBJECT
public:
    StrokeWidthPreview(std::function<qreal()> width, std::function<QColor()> color,
        qreal previewWidth, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<qreal()> width;
    std::function<QColor()> color;
    qreal previewWidth;
};

// A small select over the available colours, each row a circle and its name.
class ColorSelectDropdown : public QWidget
{
    Q_OBJECT
public:
    ColorSelectDropdown(HUI::Binding<QColor> selectedColor, const QList<QColor> &availableColors,
        QWidget *parent = nullptr);
    HUI::SelectV2Core *select() const { return core; }
    // The session changed the colour behind the binding.
    void refresh();

private:
    HUI::Binding<QColor> selected;
    HUI::SelectV2Core *core;
};

// A small select over fixed widths, 140 wide, each row a sample and "N pt".
class StrokeWidthSelectDropdown : public QWidget
{
    Q_OBJECT
public:
    StrokeWidthSelectDropdown(HUI::Binding<qreal> selectedWidth, std::function<QColor()> color,
        const QList<qreal> &availableWidths, QWidget *parent = nullptr);
    HUI::SelectV2Core *select() const { return core; }
    void refresh();

private:
    HUI::Binding<qreal> selected;
    HUI::SelectV2Core *core;
};
