#pragma once

#include "HaldenKit/Components/Pressable.h"

namespace HUI {

// The small cross of a token. It takes no focus (the token itself answers Delete and
// Backspace), so a token input stays one Tab stop.
class TokenRemoveButton : public Pressable
{
    Q_OBJECT
public:
    TokenRemoveButton(std::function<void()> action, QWidget *parent = nullptr);

    // The square's side and the cross's font size and colour.
    void setLook(double side, double iconPixelSize, const Color &color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double side = 16;
    double iconSize = 12;
    Color color;
};

} // namespace HUI
