#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

namespace HUI {
class Text;
}

// A notice without action on bgColor.attention.muted: the info symbol and a muted line.
class AttentionNotice
    : public QWidget
    , public HUI::ThemeClient
{
    Q_OBJECT
public:
    explicit AttentionNotice(const QString &message, QWidget *parent = nullptr);

    void setMessage(const QString &message);
    QString message() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    HUI::Text *label = nullptr;
};
