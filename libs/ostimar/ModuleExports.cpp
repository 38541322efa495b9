// The module's own file: it names every call the module exports, the list's
// (Calls.h) and the two whose stubs do more, so that the linker takes each one's
// definition from the library and the module lacks none. ModuleExports.map then
// exports these names and keeps everything else inside.

#include "libs/ostimar/Calls.h"

#include <type_traits>

namespace {

using AnyCall = void (*)();

// The list's parameters are the headers' (the stubs compile against both).
#define OSTIMAR_SAME_SIGNATURE(result, name, parameters, arguments, failure) \
    static_assert(std::is_same_v<decltype(&name), result(*) parameters>, #name);
OSTIMAR_CALLS(OSTIMAR_SAME_SIGNATURE)
#undef OSTIMAR_SAME_SIGNATURE

#define OSTIMAR_EXPORT(result, name, parameters, arguments, failure) reinterpret_cast<AnyCall>(&name),
[[gnu::used]] const AnyCall kExports[] = {
    OSTIMAR_CALLS(OSTIMAR_EXPORT) reinterpret_cast<AnyCall>(&olvo_init), reinterpret_cast<AnyCall>(&olvo_preload)};
#undef OSTIMAR_EXPORT

} // namespace
