/*
 * Hands out the installed service object, or else one LinuxServices, built on first need and
 * shared by later calls.
 */
#include "PlatformServices.hpp"

#include "LinuxServices.hpp"

namespace {
PlatformServices* installed = nullptr;
}

PlatformServices& Services()
{
    if (installed != nullptr) return *installed;
    static LinuxServices own;
    return own;
}

PlatformServices* SetServices(PlatformServices* services)
{
    PlatformServices* previous = installed;
    installed = services;
    return previous;
}
