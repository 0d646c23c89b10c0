#include "app/notes/views/SafeAnswerFocus.h"

#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/ConfirmationDialog.h"
#include "HaldenKit/Components/Dialog.h"

#include <QApplication>

void focusCancelWhenShown(HUI::ConfirmationDialog &dialog)
{
    auto once = std::make_shared<QMetaObject::Connection>();
    HUI::Dialog *panel = dialog.dialog();
    *once = QObject::connect(
        qApp, &QApplication::focusChanged, panel, [panel, once](QWidget *, QWidget *now) {
            if (!now || !panel->isAncestorOf(now))
                return;
            QObject::disconnect(*once);
            for (HUI::Button *button : panel->findChildren<HUI::Button *>())
                if (button->label() == QLatin1String("Cancel"))
                    button->setFocus(Qt::OtherFocusReason);
        });
}
