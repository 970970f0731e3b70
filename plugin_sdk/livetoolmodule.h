#pragma once

// What a module exports for the host: one factory under two names, CreateInstance and DllCreateInstance
// (hosts look up either), which the host finds by name in the loaded module and calls to get the plugin
// object. A module includes this header and defines CreateInstance (see LIVETOOL_MODULE_EXPORT); a host
// needs only LiveToolFactory.
//
// The factory has C linkage, for a name without C++ mangling, yet returns a C++ type, std::shared_ptr,
// which C has no notion of. That is sound here because the host and its modules are built with the same
// compiler and the same C++ runtime, a condition of this SDK: the shared_ptr is laid out, and its object
// released, alike on both sides. Compilers warn about such a declaration (clang's -Wreturn-type-c-linkage,
// MSVC's C4190); the warning is answered here and silenced for these two declarations alone.
#include "ilivetoolobject.h"

#include <memory>

// Exported from the module: __declspec(dllexport) in a Windows DLL, default visibility in an ELF module
// built with hidden visibility. On Windows the second name comes from the module's .def file, on ELF from
// an alias: one function at one address either way.
#ifdef _WIN32
#define LIVETOOL_MODULE_EXPORT __declspec(dllexport)
#else
#define LIVETOOL_MODULE_EXPORT __attribute__((visibility("default")))
#endif

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#elif defined(_MSC_VER)
#pragma warning(push)
#pragma warning(disable : 4190)
#endif
extern "C" {
LIVETOOL_MODULE_EXPORT std::shared_ptr<ILiveToolObject> CreateInstance();
LIVETOOL_MODULE_EXPORT std::shared_ptr<ILiveToolObject> DllCreateInstance();
}
#if defined(__clang__)
#pragma clang diagnostic pop
#elif defined(_MSC_VER)
#pragma warning(pop)
#endif

// The factory's type, as the host calls it.
using LiveToolFactory = std::shared_ptr<ILiveToolObject> (*)();
