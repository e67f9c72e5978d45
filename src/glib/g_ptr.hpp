#pragma once

// Owners of GLib references: whoever holds one gives it back once, on every path.

#include <glib-object.h>

#include <memory>

namespace vantorelle::glib {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

/// Owns one reference of a GObject (`T` is its instance type: GFile, GtkWidget, ...).
template <class T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

/// Takes a reference of `object` besides those others hold; `object` must not be null.
template <class T>
GPtr<T> new_ref(T* object) {
  return GPtr<T>(static_cast<T*>((g_object_ref)(object)));
}

struct GBytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};

/// Owns one reference of a GBytes.
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

}  // namespace vantorelle::glib
