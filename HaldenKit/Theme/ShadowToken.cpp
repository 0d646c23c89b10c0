#include "HaldenKit/Theme/ShadowToken.h"

const ShadowToken &ShadowToken::none()
{
    static const ShadowToken token;
    return token;
}

double ShadowToken::totalBlur() const
{
    double total = 0;
    for (const ShadowLayer &layer : layers) {
        total += layer.blur;
    }
    return total;
}
