// Colours from hexadecimal text, as stored themes and tokens give them.
#include "FuzzSupport.h"

#include "HaldenKit/Theme/Color.h"

TAVRIN_FUZZ_TARGET(color_hex)
{
    const QString text = QString::fromUtf8(input);
    const Color color = Color::fromHex(text);
    // The parse never fails, so what it gives must be a colour Qt can paint.
    if (!color.toQColor().isValid() || color.alpha() < 0 || color.alpha() > 1) {
        qFatal("fromHex gave an invalid colour");
    }
    (void)color.opacity(0.5);
}
