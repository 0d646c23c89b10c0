/*
 * Hands the widget itself to ThemeClient once its QWidget base is built.
 */
#include "HaldenKit/Theme/ThemedWidget.h"

HUI::ThemedWidget::ThemedWidget(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), ThemeClient(this)
{
}
