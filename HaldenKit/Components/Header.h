#pragma once

#include "HaldenKit/Components/Pressable.h"
#include "HaldenKit/Theme/ThemedWidget.h"

class QHBoxLayout;

namespace HUI {

// A full-width bar in components.header.bgColor, padded spacing.medium, holding a row of items.
// Text inside that sets nothing of its own is bodyMedium in components.header.fgColor.default.
//
//     auto *bar = new HUI::Header;
//     bar->addItem(new HUI::HeaderItem(new HUI::HeaderLink(logo, goHome)))
//         .addItem(new HUI::HeaderItem(search, true))
//         .addItem(new HUI::HeaderItem(avatar));
class Header : public ThemedWidget
{
    Q_OBJECT
public:
    explicit Header(QWidget *parent = nullptr);

    Header &addItem(QWidget *item);

protected:
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override;

private:
    void restyle();

    QHBoxLayout *row;
};

// One item of a header with spacing.medium after it; a full item takes the free width and
// pushes the items after it to the trailing edge.
class HeaderItem : public QWidget
{
    Q_OBJECT
public:
    explicit HeaderItem(QWidget *content, bool full = false, QWidget *parent = nullptr);

    bool isFull() const { return fullWidth; }
    QWidget *content() const { return child; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *child;
    QHBoxLayout *row;
    bool fullWidth;
};

// Semibold content in components.header.fgColor.logo, components.header.fgColor.default while
// hovered. Without an action it changes colour but takes no clicks, no focus and keeps the arrow.
class HeaderLink : public Pressable
{
    Q_OBJECT
public:
    explicit HeaderLink(
        QWidget *content, std::function<void()> action = {}, QWidget *parent = nullptr);
    explicit HeaderLink(
        const QString &label, std::function<void()> action = {}, QWidget *parent = nullptr);

    bool isClickable() const { return clickable; }
    Color foregroundColor() const;
    QWidget *content() const { return child; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void refreshStyle() override;

private:
    QWidget *child;
    bool clickable;
};

} // namespace HUI
