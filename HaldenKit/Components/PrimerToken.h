#pragma once

#include "HaldenKit/Components/AccessibleControl.h"
#include "HaldenKit/Components/Pressable.h"

#include <functional>

namespace HUI {

class TokenRemoveButton;

enum class PrimerTokenSize { small, medium, large, xlarge };

struct PrimerTokenMetrics
{
    double height;
    double horizontalPadding;
    double contentSpacing;
    TypographyToken typography; // text and visuals semibold, the cross regular
    bool showsLeadingVisual;
    QFont textFont() const;
};

PrimerTokenMetrics primerTokenMetrics(const Theme &theme, PrimerTokenSize size);

struct PrimerTokenColors
{
    Color foreground;
    Color background;
    Color border;
};

PrimerTokenColors primerTokenColors(
    const Theme &theme, bool isHovered, bool isInteractive, bool isSelected);

// What assistive technology reads: the text, ", removable" and ", selected"; the hint only
// for a removable token.
QString primerTokenAccessibleName(const QString &text, bool removable, bool selected);
QString primerTokenAccessibleHint(bool removable);

// A compact pill holding one line of text, optionally a leading or a trailing visual and a
// remove cross.
//
//     auto *token = new HUI::PrimerToken(tr("design"), [=] { removeLabel("design"); });
//     token->size(HUI::PrimerTokenSize::large).isSelected(true);
//
// A removable or clickable token is a Tab stop: Delete and Backspace remove it (its
// description promises so), Space and Return click it. disabled() only dims it and stops
// clicks; the cross keeps removing.
class PrimerToken
    : public Pressable
    , public AccessibleControl
{
    Q_OBJECT
public:
    explicit PrimerToken(const QString &text, QWidget *parent = nullptr);
    PrimerToken(const QString &text, std::function<void()> onRemove, QWidget *parent = nullptr);

    using QWidget::size;
    PrimerToken &size(PrimerTokenSize size);
    PrimerToken &isSelected(bool selected);
    PrimerToken &hideRemoveButton(bool hide);
    PrimerToken &disabled(bool disabled);
    PrimerToken &onClick(std::function<void()> action);
    // At most one visual: setting one drops the other. The token owns it.
    PrimerToken &leadingVisual(QWidget *visual);
    PrimerToken &trailingVisual(QWidget *visual);

    QString text() const { return label; }
    PrimerTokenSize tokenSize() const { return sizeCase; }
    bool isRemovable() const { return bool(removeAction) && !hideRemove; }
    bool isInteractive() const { return bool(clickAction); }
    bool isTokenDisabled() const { return tokenDisabled; }
    bool isTokenSelected() const { return selected; }
    // The hover the colours follow: it stands still while the token is disabled.
    bool showsHover() const { return hoverShown; }
    PrimerTokenMetrics metrics() const;
    PrimerTokenColors colors() const;
    TokenRemoveButton *removeButton() const { return cross; }
    QWidget *visual() const { return visualWidget; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessibleRole() const override;
    QAccessible::State accessibleState() const override;

protected:
    void refreshStyle() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void click();
    void rebuild();
    QRectF textRect() const;

    QString label;
    std::function<void()> removeAction;
    std::function<void()> clickAction;
    PrimerTokenSize sizeCase = PrimerTokenSize::medium;
    bool hideRemove = false;
    bool selected = false;
    bool tokenDisabled = false;
    bool hoverShown = false;
    QWidget *visualWidget = nullptr;
    bool visualLeads = true;
    TokenRemoveButton *cross = nullptr;
};

} // namespace HUI
