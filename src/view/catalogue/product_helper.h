#pragma once

// What a tap on a product does: resets the item being configured, starts the fetch of its details
// and opens them, as the dialog over the window or, phone-wide, as a page.

#include "model/catalogue_records.h"
#include "providers/ui.h"

struct CatalogueScreens;

namespace ProductHelper {

// Opens the product details dialog over the window; its handle closes it.
PopupHandle productDetailsPopup(const CatalogueScreens& screens);

// A tap on item in the grid or the one-tap list. On the phone form the focus and the typed variable
// quantity are left as they are.
void openProduct(const CatalogueScreens& screens, const ItemModel& item, bool phone);

} // namespace ProductHelper
