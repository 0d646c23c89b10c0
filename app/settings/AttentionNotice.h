#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

// A notice without action on bgColor.attention.muted: the info symbol and a muted line.
class AttentionNotice
    : public QWidget
    , public HUI::ThemeClient
{
    Q_OBJECT
public:
    explicit AttentionNotice(const QString &message, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
