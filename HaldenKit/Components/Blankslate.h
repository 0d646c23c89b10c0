#pragma once

#include "HaldenKit/Components/ButtonStyle.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Theme/ThemedWidget.h"

#include <QMargins>

#include <functional>

class QVBoxLayout;

namespace HUI {

class Button;
class Link;

enum class BlankslateSize { small, medium, large };

// Top, leading, bottom, trailing of the panel.
QMargins blankslatePadding(BlankslateSize size, bool spacious);

struct BlankslatePartMetrics
{
    int visualMaxWidth; // 0: as wide as the column
    TextSize headingFont;
    int headingAbove;
    TextSize descriptionFont;
    int descriptionBelow;
    ButtonSize buttonSize;
    int buttonBelow;
};
BlankslatePartMetrics blankslatePartMetrics(BlankslateSize size);

// The empty-state panel: a centred column of the parts in the caller's order, padded by size,
// on bgColor.default, optionally capped at 485 wide and bordered.
//
//     auto *empty = new HUI::Blankslate;
//     empty->addPart(new HUI::BlankslateVisual(new HUI::Icon(QStringLiteral("doc.text"))))
//         .addPart(new HUI::BlankslateHeading(tr("No notes yet")))
//         .addPart(new HUI::BlankslateDescription(tr("Create a note to get started.")));
class Blankslate : public ThemedWidget
{
    Q_OBJECT
public:
    explicit Blankslate(QWidget *parent = nullptr);

    using QWidget::size;
    Blankslate &size(BlankslateSize size);
    Blankslate &narrow(bool on);
    Blankslate &spacious(bool on);
    Blankslate &border(bool on);
    Blankslate &addPart(QWidget *part);

    BlankslateSize blankslateSize() const { return sizeCase; }
    QWidget *panel() const { return panelWidget; }
    static constexpr int narrowMaxWidth = 485;

    // The size of the nearest blank slate around widget; medium outside one.
    static BlankslateSize sizeFor(const QWidget *widget);

protected:
    void themeChanged() override;

private:
    void relayout();

    QWidget *panelWidget;
    QVBoxLayout *column;
    BlankslateSize sizeCase = BlankslateSize::medium;
    bool isNarrow = false;
    bool isSpacious = false;
    bool hasBorder = false;
};

// A part reads the size of the blank slate it sits in, again whenever it moves.
class BlankslatePart : public QWidget
{
    Q_OBJECT
public:
    explicit BlankslatePart(QWidget *parent = nullptr);
    // Restyles for the blank slate around it (or medium).
    void refreshSize();

protected:
    virtual void applySize(const BlankslatePartMetrics &metrics) = 0;
    bool event(QEvent *event) override;
    QVBoxLayout *box;
};

class BlankslateVisual : public BlankslatePart
{
    Q_OBJECT
public:
    explicit BlankslateVisual(QWidget *content, QWidget *parent = nullptr);
    QWidget *content() const { return child; }

protected:
    void applySize(const BlankslatePartMetrics &metrics) override;
    bool event(QEvent *event) override;

private:
    QWidget *child;
};

class BlankslateHeading : public BlankslatePart
{
    Q_OBJECT
public:
    explicit BlankslateHeading(const QString &text, QWidget *parent = nullptr);
    Text *text() const { return label; }

protected:
    void applySize(const BlankslatePartMetrics &metrics) override;

private:
    Text *label;
};

class BlankslateDescription : public BlankslatePart
{
    Q_OBJECT
public:
    explicit BlankslateDescription(const QString &text, QWidget *parent = nullptr);
    Text *text() const { return label; }

protected:
    void applySize(const BlankslatePartMetrics &metrics) override;

private:
    Text *label;
};

class BlankslatePrimaryAction : public BlankslatePart
{
    Q_OBJECT
public:
    BlankslatePrimaryAction(
        const QString &label, std::function<void()> action, QWidget *parent = nullptr);
    Button *button() const { return pushButton; }

protected:
    void applySize(const BlankslatePartMetrics &metrics) override;

private:
    Button *pushButton;
};

class BlankslateSecondaryAction : public BlankslatePart
{
    Q_OBJECT
public:
    BlankslateSecondaryAction(
        const QString &label, std::function<void()> action, QWidget *parent = nullptr);
    Link *link() const { return linkWidget; }

protected:
    void applySize(const BlankslatePartMetrics &) override { }

private:
    Link *linkWidget;
};

} // namespace HUI
