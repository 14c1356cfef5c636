#pragma once

// Parts of the terminal that pull in large libraries of their own (sounds: Qt Multimedia; Bluetooth printers: Qt
// Bluetooth) are built as modules beside the terminal and loaded at their first use, so that a start does not pay
// for loading them. A module exports one C function that makes its object; the object implements an interface that
// the core declares, and the module stays loaded for the rest of the process.

#include <QFunctionPointer>
#include <QString>

#include <memory>

namespace optionalmodule {

// The function `symbol` of the module `name` (its base name: "quendry_sound" for libquendry_sound.so or
// quendry_sound.dll), looked for in the folder of the executable, then in the build's own module folder, where
// tests started from elsewhere in the build find it. Null when the module or the function is missing: the reason is
// logged the first time only, later calls answer null at once.
QFunctionPointer resolve(const QString& name, const char* symbol);

// Starts loading the module `name` on a worker thread of the application's pool, so that its first use finds it
// loaded (or waits only for what is left of the load; a load the busy pool has not started yet is done by the first
// use itself). Nothing happens when the module is loaded, or being loaded, already.
void preload(const QString& name);

// The object the module's `factory` (a function without arguments) makes, owned by the caller; null as above.
template<typename Interface> std::unique_ptr<Interface> create(const QString& name, const char* factory)
{
    using Factory = Interface* (*)();
    const auto make = reinterpret_cast<Factory>(resolve(name, factory));
    return std::unique_ptr<Interface>(make ? make() : nullptr);
}

} // namespace optionalmodule
