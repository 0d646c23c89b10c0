#pragma once

#include <QString>

#include <functional>

// The stored size variant ("sizeVariant") that picks the size, spacing and typography tables.
// HaldenKit depends on nothing but Qt, so the app installs a provider that reads its settings;
// without one the variant is "normal". The provider is called on every table read, from any
// thread: it must be cheap and thread-safe, and return a null QString when nothing is stored.
namespace HUI {

using SizeVariantProvider = std::function<QString()>;

void setSizeVariantProvider(SizeVariantProvider provider);
// The provider's answer, or "normal" without a provider or when it returns a null string.
// Names that no table has (the empty string included) fall back to the first table.
QString sizeVariant();

} // namespace HUI
