/*
 * Claims the CLIPBOARD selection for one text and then answers paste requests from a
 * single-threaded event loop. take must succeed before serve runs, because it records the
 * ownership time that answer compares requests against. answer replies to each request at once,
 * but a text above chunk_ is only announced by send_text. Its pieces then leave from
 * continue_transfer, driven by the requestor's property deletions, with transfers_ remembering how
 * far each one has got.
 */
#include "clipboard_owner.hpp"

#include <algorithm>
#include <utility>

#include "x_connection.hpp"

namespace vantorelle::tools {

// XMaxRequestSize counts four-byte units, hence the factor 4. A server that allows 65535 units
// gives 262140 bytes, so chunk_ is 261116.
ClipboardOwner::ClipboardOwner(Display* display, std::string text)
    : display_(display),
      text_(std::move(text)),
      window_(make_property_window(display)),
      // Room for one request's header beside the data.
      chunk_(static_cast<std::size_t>(XMaxRequestSize(display)) * 4 - 1024),
      clipboard_(atom(display, "CLIPBOARD")),
      targets_(atom(display, "TARGETS")),
      timestamp_(atom(display, "TIMESTAMP")),
      incr_(atom(display, "INCR")),
      utf8_(atom(display, "UTF8_STRING")),
      text_plain_(atom(display, "text/plain;charset=utf-8")),
      text_atom_(atom(display, "TEXT")) {}

Result<ClipboardOwner> ClipboardOwner::take(Display* display, std::string text) {
  ClipboardOwner owner(display, std::move(text));
  // Ownership is claimed with a real server time, not CurrentTime, so that answer can tell
  // requests made before it from later ones.
  owner.owned_since_ = server_time(display, owner.window_);
  XSetSelectionOwner(display, owner.clipboard_, owner.window_, owner.owned_since_);
  // XSetSelectionOwner returns no verdict, and the server ignores a claim older than the current
  // owner's, so asking for the owner is the only check.
  if (XGetSelectionOwner(display, owner.clipboard_) != owner.window_)
    return make_error("the X server did not hand over the clipboard");
  return owner;
}

void ClipboardOwner::serve() {
  XEvent event;
  for (;;) {
    XNextEvent(display_, &event);
    switch (event.type) {
      case SelectionClear:
        if (event.xselectionclear.selection == clipboard_)
          return;
        break;
      case SelectionRequest:
        answer(event.xselectionrequest);
        break;
      case PropertyNotify:
        continue_transfer(event.xproperty);
        break;
      case DestroyNotify:
        // These events arrive because send_text selects StructureNotifyMask on the requestor. A
        // window that is gone deletes no more properties, so its transfers would otherwise stay in
        // the list.
        std::erase_if(transfers_, [&](const Transfer& transfer) {
          return transfer.requestor == event.xdestroywindow.window;
        });
        break;
      default:
        break;
    }
  }
}

void ClipboardOwner::answer(const XSelectionRequestEvent& request) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = display_;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  // Obsolete clients name no property: the target's name serves.
  const Atom property = request.property == None ? request.target : request.property;
  reply.property = property;

  const bool in_time = request.time == CurrentTime || request.time >= owned_since_;
  if (request.selection != clipboard_ || !in_time) {
    reply.property = None;
  } else if (request.target == targets_) {
    // Xlib takes format 32 data as an array of long, even where long has 64 bits, so the atoms are
    // widened first.
    const long targets[] = {static_cast<long>(targets_), static_cast<long>(timestamp_),
                            static_cast<long>(utf8_), static_cast<long>(text_plain_),
                            static_cast<long>(text_atom_)};
    XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(targets), std::size(targets));
  } else if (request.target == timestamp_) {
    const long time = static_cast<long>(owned_since_);
    XChangeProperty(display_, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&time), 1);
  } else if (request.target == utf8_ || request.target == text_plain_ ||
             request.target == text_atom_) {
    // TEXT lets the owner choose the encoding: UTF-8.
    const Atom type = request.target == text_atom_ ? utf8_ : request.target;
    if (!send_text(request.requestor, property, type))
      reply.property = None;
  } else {
    reply.property = None;
  }
  // Sent after the property is written, since the requestor reads it on this notice. A property of
  // None tells it that the request was refused.
  XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  XFlush(display_);
}

bool ClipboardOwner::send_text(Window requestor, Atom property, Atom type) {
  if (text_.size() <= chunk_) {
    XChangeProperty(display_, requestor, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text_.data()),
                    static_cast<int>(text_.size()));
    return true;
  }
  // Too large for one request: announce the size, then write a piece each time the requestor
  // has deleted the last one.
  if (std::any_of(transfers_.begin(), transfers_.end(), [&](const Transfer& transfer) {
        return transfer.requestor == requestor && transfer.property == property;
      }))
    return false;
  // Selected before the announcement is written, so that the deletion that asks for the first
  // piece cannot be missed.
  XSelectInput(display_, requestor, PropertyChangeMask | StructureNotifyMask);
  const long size = static_cast<long>(text_.size());
  XChangeProperty(display_, requestor, property, incr_, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&size), 1);
  transfers_.push_back({requestor, property, type, 0});
  return true;
}

void ClipboardOwner::continue_transfer(const XPropertyEvent& event) {
  if (event.state != PropertyDelete)
    return;
  auto transfer = std::find_if(transfers_.begin(), transfers_.end(), [&](const Transfer& t) {
    return t.requestor == event.window && t.property == event.atom;
  });
  if (transfer == transfers_.end())
    return;
  // With chunk_ at 261116, a text of 600000 bytes goes out as 261116, 261116 and 77768 bytes. The
  // next deletion finds nothing left, and the empty piece written then marks the end.
  const std::size_t size = std::min(chunk_, text_.size() - transfer->sent);
  XChangeProperty(display_, transfer->requestor, transfer->property, transfer->type, 8,
                  PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text_.data() + transfer->sent),
                  static_cast<int>(size));
  transfer->sent += size;
  // The empty piece that ends the transfer has been written.
  if (size == 0) {
    const Window requestor = transfer->requestor;
    transfers_.erase(transfer);
    // The event mask belongs to the window, not to one transfer, so it is cleared only when no
    // other transfer to this requestor still needs its deletions.
    if (std::none_of(transfers_.begin(), transfers_.end(),
                     [&](const Transfer& t) { return t.requestor == requestor; }))
      XSelectInput(display_, requestor, NoEventMask);
  }
  XFlush(display_);
}

}  // namespace vantorelle::tools
