#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

// The 100 × 100 circle at the top of a consent page: the success colours whatever the state,
// with the page's symbol in white.
class ConsentBadge
    : public QWidget
    , public HUI::ThemeClient
{
    Q_OBJECT
public:
    static constexpr int diameter = 100;
    static constexpr int symbolSize = 50;

    explicit ConsentBadge(const QString &symbolName, QWidget *parent = nullptr);
    QString symbolName() const { return symbol; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString symbol;
};
