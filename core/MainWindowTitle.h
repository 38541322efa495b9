#pragma once
// The main window's title, as the brand file asks for it.

#include "core/BrandInfo.h"
#include "core/BrandLists.h"

#include <optional>

// In this order of preference: the brand's title for the language; its display
// name when it asks for that on the main window and gives one; the maker and the
// product name ("%s %s") when it asks for the maker and a maker name exists; the
// product name. Nothing when there is no product name.
std::optional<QString> MainWindowTitle(const BrandInfo& brand, const TextsByLanguage& titles,
                                       const QString& language);
