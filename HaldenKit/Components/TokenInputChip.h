#pragma once

#include "HaldenKit/Components/AccessibleControl.h"
#include "HaldenKit/Components/Token.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

namespace HUI {

class TokenRemoveButton;

// One chip of a token input. It is reached with the arrow keys from the input's field (never
// by Tab or a click) and answers Delete and Backspace by asking to be removed.
class TokenInputChip
    : public QWidget
    , public ThemeClient
    , public AccessibleControl
{
    Q_OBJECT
public:
    TokenInputChip(Token token, QWidget *parent = nullptr);

    const Token &token() const { return value; }
    void setLook(const TokenInputMetrics &metrics, bool removable);
    TokenRemoveButton *removeButton() const { return cross; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }

signals:
    void removeRequested();
    // -1 towards the start, +1 towards the field.
    void stepRequested(int direction);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void themeChanged() override;

private:
    double textWidth() const;

    Token value;
    TokenInputMetrics m;
    bool removable = true;
    TokenRemoveButton *cross;
};

} // namespace HUI
