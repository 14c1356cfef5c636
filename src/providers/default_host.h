#pragma once

#include <QString>

// The server the terminal talks to while no base url is saved, and the one the merchant-key pages
// save when their base-url field is left empty. Set when the terminal is built (QUENDRY_DEFAULT_HOST).
QString builtInDefaultHost();
