#include "app/services/ReduceMotionSetting.h"

#include "app/services/AppearancePortal.h"

#include "HaldenKit/Theme/ReduceMotion.h"

#include <QObject>

void installReduceMotionSetting(AppearancePortal &portal)
{
    HUI::setReduceMotionProvider([&portal] { return portal.reducesMotion(); });
    QObject::connect(&portal, &AppearancePortal::reducesMotionChanged, &portal,
        [](bool) { HUI::reduceMotionChanged(); });
}
