#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

namespace HUI {

// A QWidget that follows the theme in effect: paint with theme() in paintEvent and, where
// needed, override themeChanged().
class ThemedWidget
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit ThemedWidget(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
};

} // namespace HUI
