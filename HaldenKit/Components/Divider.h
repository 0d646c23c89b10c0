#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

namespace HUI {

// The thin rule between views, in borderColor.default: size.borderWidth.thin across its axis,
// as long as its layout offers along it.
//
//     layout->addWidget(new HUI::Divider);
//     row->addWidget(new HUI::Divider(HUI::Divider::Orientation::vertical));
class Divider
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    enum class Orientation { horizontal, vertical };

    explicit Divider(Orientation orientation = Orientation::horizontal, QWidget *parent = nullptr);

    Orientation orientation() const { return axis; }
    double thickness() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override;

private:
    void applyPolicy();

    Orientation axis;
};

} // namespace HUI
