// The omnibar's calculator row over whatever the user types, in a few locales.
#include "FuzzSupport.h"

#include "app/omnibar/OmnibarCalculator.h"

TAVRIN_FUZZ_TARGET(calculator)
{
    static const QLocale locales[] = {QLocale::c(), QLocale(QLocale::German, QLocale::Germany),
        QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Hindi, QLocale::India),
        QLocale(QLocale::Arabic, QLocale::Egypt)};
    fuzz::Reader reader(input);
    const QLocale &locale = locales[reader.number(std::size(locales))];
    const QString query = QString::fromUtf8(reader.rest());
    (void)OmnibarCalculator::calculate(query, locale);
}
