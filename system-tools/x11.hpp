#pragma once

// The X11 headers the tools use, in one place: Xlib's `Status` macro would otherwise replace
// the project's `Status` type in every file that includes both.

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#undef Status
