/*
 * Keeps one program-wide pointer to the window service, without owning it.
 */
#include "document/WindowService.h"

namespace {

IWindows* installedWindows = nullptr;

} // namespace

IWindows* Windows() {
    return installedWindows;
}

void SetWindows(IWindows* windows) {
    installedWindows = windows;
}
