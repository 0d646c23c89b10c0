#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

class QHBoxLayout;

namespace HUI {

// A single row of small items, vertically centred, theme.spacing.xsmall apart; it never wraps.
class LabelGroupSimple
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit LabelGroupSimple(QWidget *parent = nullptr);
    explicit LabelGroupSimple(const QList<QWidget *> &items, QWidget *parent = nullptr);

    void addItem(QWidget *item);

protected:
    void themeChanged() override;

private:
    QHBoxLayout *row;
};

} // namespace HUI
